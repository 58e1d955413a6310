/*
 * Hands callers one shared review prompt from the installed-service registry, falling back to a
 * simulated one that turns each request into a counter step and a console line.
 */
#include "platform/storekit/StoreReview.h"

#include <vector>

#include "platform/foundation/Console.h"
#include "platform/foundation/InstalledService.h"

namespace kivo {
StoreReview& StoreReview::shared() {
    return InstalledService<StoreReview>::global().getOr(
        [] { return std::make_shared<SimulatedStoreReview>(); });
}

void StoreReview::install(std::shared_ptr<StoreReview> review) {
    InstalledService<StoreReview>::global().install(std::move(review));
}

void SimulatedStoreReview::requestReview() {
    {
        // The lock covers only the counter, so console output never delays requestCount().
        std::lock_guard lock(mutex_);
        ++requests_;
    }
    Console::log("StoreReview: would ask for the review prompt");
}

int SimulatedStoreReview::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

}  // namespace kivo
