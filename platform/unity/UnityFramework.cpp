#include "platform/unity/UnityFramework.h"

#include <mutex>
#include "platform/foundation/ResetForTesting.h"

namespace kivo {
namespace {

// Never destroyed: any thread may send to the engine while the process exits.
struct Slot {
    std::mutex mutex;
    std::shared_ptr<UnityFramework> framework;
};

Slot& slot() {
    static auto* s = new Slot();
    return *s;
}

}  // namespace

std::shared_ptr<UnityFramework> UnityFrameworkSlot::get() {
    Slot& s = slot();
    std::lock_guard lock(s.mutex);
    return s.framework;
}

void UnityFrameworkSlot::set(std::shared_ptr<UnityFramework> framework) {
    Slot& s = slot();
    std::lock_guard lock(s.mutex);
    s.framework = std::move(framework);
}

KIVO_RESET_FOR_TESTING(ResetStage::Platform, [] { UnityFrameworkSlot::set(nullptr); });

}  // namespace kivo
