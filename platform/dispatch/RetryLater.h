#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/dispatch/MainQueue.h"

namespace kivo {

// One attempt at a time, later on the main queue: for writers that keep in memory what a failed
// write (a full disk) could not store. With a longest delay, each attempt waits twice as long as the
// one before, up to it, until succeeded(). An attempt never runs once its owner is gone. Any thread.
class RetryLater {
public:
    explicit RetryLater(double delay, double longestDelay = 0)
        : firstDelay_(delay), longestDelay_(std::max(delay, longestDelay)), delay_(delay) {}

    // Schedules attempt after the delay, unless one is already waiting.
    void schedule(std::function<void()> attempt) {
        double delay;
        std::weak_ptr<int> alive;
        {
            std::lock_guard lock(mutex_);
            if (scheduled_) return;
            scheduled_ = true;
            delay = delay_;
            delay_ = std::min(delay_ * 2, longestDelay_);
            alive = alive_;
        }
        MainQueue::shared().after(delay, [this, alive, attempt = std::move(attempt)] {
            if (!alive.lock()) return;
            {
                std::lock_guard lock(mutex_);
                scheduled_ = false;
            }
            attempt();
        });
    }

    // The writes went through: the next failure waits the first delay again.
    void succeeded() {
        std::lock_guard lock(mutex_);
        delay_ = firstDelay_;
    }

    // Forgets the attempt waiting, if any (a test's reset).
    void cancel() {
        std::lock_guard lock(mutex_);
        alive_ = std::make_shared<int>(0);
        scheduled_ = false;
        delay_ = firstDelay_;
    }

private:
    const double firstDelay_;
    const double longestDelay_;
    std::mutex mutex_;
    double delay_;
    bool scheduled_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace kivo
