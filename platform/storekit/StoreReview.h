#pragma once

#include <memory>
#include <mutex>

namespace kivo {

// The store's review prompt. The app only asks; whether and when the prompt shows is the store's
// decision, and nobody learns of it.
class StoreReview {
public:
    virtual ~StoreReview() = default;

    // The installed one; by default a SimulatedStoreReview.
    static StoreReview& shared();
    // Makes review the shared one; the previous one stays alive.
    static void install(std::shared_ptr<StoreReview> review);

    virtual void requestReview() = 0;
};

// Shows no prompt: counts the requests and writes a console line for each. Any thread.
class SimulatedStoreReview : public StoreReview {
public:
    void requestReview() override;
    int requestCount() const;

private:
    mutable std::mutex mutex_;
    int requests_ = 0;
};

}  // namespace kivo
