/*
 * Holds the main thread's work in a heap ordered by due time, then by order of queueing, guarded
 * by one mutex. Tasks are moved out of the heap and run with the mutex released, so they may queue
 * more work, cancel timers or stop the loop. run() alternates passes of runUntilIdle() with
 * waiting, either on its own condition variable or inside an adopted loop.
 */
#include "platform/dispatch/MainQueue.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/dispatch/Clock.h"

namespace kivo {
namespace {

// Read from every thread, changed by run(): atomic.
std::atomic<std::thread::id>& mainThreadId() {
    static std::atomic<std::thread::id> id{std::this_thread::get_id()};
    return id;
}

// Captured during static initialisation, which runs on the process's first thread.
[[maybe_unused]] const std::thread::id g_initialThread = mainThreadId().load();

bool isDeadTimer(const std::shared_ptr<RepeatingTimer>& timer) {
    return timer && !timer->isValid();
}

}  // namespace

MainQueue& MainQueue::shared() {
    static MainQueue* queue = new MainQueue();
    return *queue;
}

bool MainQueue::isMainThread() {
    return std::this_thread::get_id() == mainThreadId().load();
}

void MainQueue::setMainThread(std::thread::id id) {
    mainThreadId().store(id);
}

void MainQueue::push(double due, Task task, std::shared_ptr<RepeatingTimer> timer) {
    std::shared_ptr<MainQueueLoop> loop;
    {
        std::lock_guard lock(mutex_);
        items_.push_back(Item{due, seq_++, std::move(task), std::move(timer)});
        std::push_heap(items_.begin(), items_.end(), Later{});
        loop = loop_;
    }
    wake_.notify_all();
    // Called on a copy taken under the lock, so the loop may call back into the queue without
    // deadlock.
    if (loop) loop->wake();
}

void MainQueue::adoptLoop(std::shared_ptr<MainQueueLoop> loop) {
    std::lock_guard lock(mutex_);
    if (!loop_) loop_ = std::move(loop);
}

void MainQueue::async(Task task) {
    if (!task) return;
    push(Clock::current().uptime(), std::move(task), nullptr);
}

void MainQueue::after(double seconds, Task task) {
    if (!task) return;
    // Written as a negation so that NaN also becomes 0, not just negative delays.
    if (!(seconds > 0)) seconds = 0;
    push(Clock::current().uptime() + seconds, std::move(task), nullptr);
}

std::shared_ptr<RepeatingTimer> MainQueue::scheduleRepeating(double interval, Task task) {
    // A positive interval is required: runUntilIdle() divides by it when it skips missed beats.
    auto timer = std::shared_ptr<RepeatingTimer>(new RepeatingTimer(interval > 0 ? interval : 0.0001));
    if (task) push(Clock::current().uptime() + timer->interval(), std::move(task), timer);
    return timer;
}

void MainQueue::dropInvalidTopLocked() const {
    // Only the top is cleared. Dead timers deeper in the heap stay until they surface, which is
    // why pendingCount() filters them itself.
    while (!items_.empty() && isDeadTimer(items_.front().timer)) {
        std::pop_heap(items_.begin(), items_.end(), Later{});
        items_.pop_back();
    }
}

bool MainQueue::popDue(double now, Item& out) {
    std::lock_guard lock(mutex_);
    dropInvalidTopLocked();
    if (items_.empty() || items_.front().due > now) return false;
    std::pop_heap(items_.begin(), items_.end(), Later{});
    out = std::move(items_.back());
    items_.pop_back();
    return true;
}

size_t MainQueue::runUntilIdle() {
    size_t ran = 0;
    // Timers go back on the queue only once this pass is over: a timer that is due again before
    // its task returns must not keep the pass running.
    std::vector<Item> beats;
    Item item;
    double now = Clock::current().uptime();
    while (popDue(now, item)) {
        if (item.timer) {
            // The next beat is kept only if the timer is still valid after this pass, so the task
            // may invalidate its own timer.
            double interval = item.timer->interval();
            double next = item.due + interval;
            // Skips missed beats but keeps the timer's phase: due 10, interval 2 and now 15 give
            // floor(5 / 2) + 1 = 3 intervals, so the next beat is at 16.
            if (next <= now) next = item.due + (std::floor((now - item.due) / interval) + 1) * interval;
            // Rounding can still leave the result at or before now; this forces it ahead.
            if (next <= now) next = now + interval;
            beats.push_back(Item{next, 0, item.task, item.timer});
        }
        item.task();
        // Releases the task's captures before the next task runs, while the mutex is free.
        item = Item{};
        ++ran;
        // Read again so that work the task queued for now is due within this same pass.
        now = Clock::current().uptime();
    }
    if (!beats.empty()) {
        std::lock_guard lock(mutex_);
        for (auto& beat : beats) {
            if (!beat.timer->isValid()) continue;
            // A fresh number puts the beat behind tasks already queued for the same due time.
            beat.seq = seq_++;
            items_.push_back(std::move(beat));
            std::push_heap(items_.begin(), items_.end(), Later{});
        }
    }
    return ran;
}

std::optional<double> MainQueue::nextDueTime() const {
    std::lock_guard lock(mutex_);
    dropInvalidTopLocked();
    if (items_.empty()) return std::nullopt;
    return items_.front().due;
}

size_t MainQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return static_cast<size_t>(
        std::count_if(items_.begin(), items_.end(), [](const Item& i) { return !isDeadTimer(i.timer); }));
}

void MainQueue::run() {
    setMainThread(std::this_thread::get_id());
    for (;;) {
        runUntilIdle();
        std::unique_lock lock(mutex_);
        if (stopped_) {
            // Consumed on return, so run() can be called again. A stop() made before run() still
            // lets one pass of due tasks through.
            stopped_ = false;
            return;
        }
        if (auto loop = loop_) {
            // The loop runs the queue's tasks itself, and popping them needs this mutex.
            lock.unlock();
            loop->run();
            continue;
        }
        dropInvalidTopLocked();
        if (items_.empty()) {
            wake_.wait(lock);
        } else {
            double wait = items_.front().due - Clock::current().uptime();
            // Waits at most a second at a time, then compares due times with the current clock
            // again, as that clock need not advance with real time.
            if (wait > 0) wake_.wait_for(lock, std::chrono::duration<double>(std::min(wait, 1.0)));
        }
    }
}

void MainQueue::discardAll() {
    std::vector<Item> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(items_);
    }
    // Destroyed here, outside the lock: a task's captures may queue or cancel work as they go.
}

void MainQueue::stop() {
    std::shared_ptr<MainQueueLoop> loop;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        loop = loop_;
    }
    wake_.notify_all();
    if (loop) loop->quit();
}

}  // namespace kivo
