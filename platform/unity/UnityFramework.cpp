#include "platform/unity/UnityFramework.h"

#include <mutex>

namespace kivo {
namespace {

std::mutex g_mutex;
std::shared_ptr<UnityFramework> g_framework;

}  // namespace

std::shared_ptr<UnityFramework> UnityFrameworkSlot::get() {
    std::lock_guard lock(g_mutex);
    return g_framework;
}

void UnityFrameworkSlot::set(std::shared_ptr<UnityFramework> framework) {
    std::lock_guard lock(g_mutex);
    g_framework = std::move(framework);
}

}  // namespace kivo
