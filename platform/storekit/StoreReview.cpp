#include "platform/storekit/StoreReview.h"

#include <vector>

#include "platform/foundation/Console.h"

namespace kivo {
namespace {

struct Installed {
    std::mutex mutex;
    std::shared_ptr<StoreReview> current;
    // shared() hands out references, so a replaced one is kept.
    std::vector<std::shared_ptr<StoreReview>> retired;
};

Installed& installed() {
    static Installed* s = new Installed();
    return *s;
}

}  // namespace

StoreReview& StoreReview::shared() {
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    if (!s.current) s.current = std::make_shared<SimulatedStoreReview>();
    return *s.current;
}

void StoreReview::install(std::shared_ptr<StoreReview> review) {
    if (!review) return;
    Installed& s = installed();
    std::lock_guard lock(s.mutex);
    if (s.current) s.retired.push_back(s.current);
    s.current = std::move(review);
}

void SimulatedStoreReview::requestReview() {
    {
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
