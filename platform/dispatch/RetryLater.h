#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "platform/dispatch/MainQueue.h"

namespace kivo {

// One attempt at a time, later on the main queue: for writers that keep in memory what a failed
// write (a full disk) could not store. An attempt never runs once its owner is gone.
class RetryLater {
public:
    explicit RetryLater(double delay) : delay_(delay) {}

    // Schedules attempt after the delay, unless one is already waiting. Any thread.
    void schedule(std::function<void()> attempt) {
        if (scheduled_.exchange(true)) return;
        std::weak_ptr<int> alive = alive_;
        MainQueue::shared().after(delay_, [this, alive, attempt = std::move(attempt)] {
            if (!alive.lock()) return;
            scheduled_ = false;
            attempt();
        });
    }

private:
    const double delay_;
    std::atomic<bool> scheduled_{false};
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kivo
