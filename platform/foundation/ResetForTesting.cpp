#include "platform/foundation/ResetForTesting.h"

#include <array>
#include <mutex>
#include <vector>

namespace kivo {
namespace {

constexpr size_t kStages = static_cast<size_t>(ResetStage::Platform) + 1;

struct Resets {
    std::mutex mutex;
    std::array<std::vector<std::function<void()>>, kStages> byStage;
};

// Never destroyed: singletons register from static initialisers and first uses in any order.
Resets& resets() {
    static auto* r = new Resets();
    return *r;
}

}  // namespace

bool addResetForTesting(ResetStage stage, std::function<void()> reset) {
    std::lock_guard lock(resets().mutex);
    resets().byStage[static_cast<size_t>(stage)].push_back(std::move(reset));
    return true;
}

void runResetsForTesting() {
    for (size_t stage = 0; stage < kStages; ++stage) {
        std::vector<std::function<void()>> all;
        {
            std::lock_guard lock(resets().mutex);
            all = resets().byStage[stage];
        }
        // Outside the lock: a reset may make another singleton, which registers.
        for (auto it = all.rbegin(); it != all.rend(); ++it) (*it)();
    }
}

}  // namespace kivo
