/*
 * Keeps a process-wide list of reset functions, never destroyed, and runs them in the order they
 * were added.
 */
#include "platform/foundation/InstalledService.h"

namespace kivo {
namespace {

struct Resets {
    std::mutex mutex;
    std::vector<std::function<void()>> all;
};

Resets& resets() {
    static auto* r = new Resets();
    return *r;
}

}  // namespace

void addInstalledServiceReset(std::function<void()> reset) {
    std::lock_guard lock(resets().mutex);
    resets().all.push_back(std::move(reset));
}

void resetInstalledServicesForTesting() {
    std::vector<std::function<void()>> all;
    {
        std::lock_guard lock(resets().mutex);
        // Copied so the resets run without the lock: one may add another, which then waits for the
        // next run.
        all = resets().all;
    }
    for (const auto& reset : all) reset();
}

}  // namespace kivo
