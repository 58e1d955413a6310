#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kivo {

class MainQueue;

// A repeating main-queue timer; invalidate() stops it from any thread.
class RepeatingTimer {
public:
    void invalidate() { valid_ = false; }
    bool isValid() const { return valid_; }
    double interval() const { return interval_; }

private:
    friend class MainQueue;
    explicit RepeatingTimer(double interval) : interval_(interval) {}
    const double interval_;
    std::atomic<bool> valid_{true};
};

// An event loop of another library that takes over the main thread's waiting (the GLib main loop
// once a real web view is shown). It runs the queue's due tasks itself (runUntilIdle), waking for
// every task queued and for the next due time.
class MainQueueLoop {
public:
    virtual ~MainQueueLoop() = default;
    // Any thread: a task was queued.
    virtual void wake() = 0;
    // Main thread: runs until quit().
    virtual void run() = 0;
    // Any thread.
    virtual void quit() = 0;
};

// The main thread's queue: tasks, delayed tasks and repeating timers, all run on the thread that
// runs the queue. Time comes from Clock::current().uptime().
class MainQueue {
public:
    using Task = std::function<void()>;

    static MainQueue& shared();

    // Always asynchronous, also from the main thread.
    void async(Task task);
    void after(double seconds, Task task);
    std::shared_ptr<RepeatingTimer> scheduleRepeating(double interval, Task task);

    // The application's run loop: runs tasks on the calling thread until stop().
    void run();
    void stop();
    // From now on run() waits in loop instead of on its own; main thread. Once adopted a loop
    // stays for the process's life.
    void adoptLoop(std::shared_ptr<MainQueueLoop> loop);

    // Runs every task due now (and those they queue for now) on the calling thread; returns how
    // many ran. A repeating timer fires at most once per call, and beats it fell behind on are
    // skipped rather than fired in a burst.
    size_t runUntilIdle();
    // Invalidated timers count for neither.
    std::optional<double> nextDueTime() const;
    size_t pendingCount() const;
    // Drops every task and timer still queued, without running them. For test runners, so that one
    // test's leftovers never run inside the next.
    void discardAll();

    static bool isMainThread();
    // The thread that counts as main: the thread that started the process unless run() says
    // otherwise.
    static void setMainThread(std::thread::id id);

private:
    struct Item {
        double due;
        uint64_t seq;
        Task task;
        std::shared_ptr<RepeatingTimer> timer;
    };
    struct Later {
        bool operator()(const Item& a, const Item& b) const {
            return a.due != b.due ? a.due > b.due : a.seq > b.seq;
        }
    };

    void push(double due, Task task, std::shared_ptr<RepeatingTimer> timer);
    bool popDue(double now, Item& out);
    void dropInvalidTopLocked() const;

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    // A heap ordered by Later; mutable so the const queries can drop invalidated timers on top.
    mutable std::vector<Item> items_;
    uint64_t seq_ = 0;
    bool stopped_ = false;
    std::shared_ptr<MainQueueLoop> loop_;
};

}  // namespace kivo
