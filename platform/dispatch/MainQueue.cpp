#include "platform/dispatch/MainQueue.h"

#include <chrono>

#include "platform/dispatch/Clock.h"

namespace kivo {
namespace {

std::thread::id& mainThreadId() {
    static std::thread::id id = std::this_thread::get_id();
    return id;
}

// Captured during static initialisation, which runs on the process's first thread.
[[maybe_unused]] const std::thread::id g_initialThread = mainThreadId();

}  // namespace

MainQueue& MainQueue::shared() {
    static MainQueue* queue = new MainQueue();
    return *queue;
}

bool MainQueue::isMainThread() { return std::this_thread::get_id() == mainThreadId(); }

void MainQueue::setMainThread(std::thread::id id) { mainThreadId() = id; }

void MainQueue::push(double due, Task task, std::shared_ptr<RepeatingTimer> timer) {
    {
        std::lock_guard lock(mutex_);
        items_.push(Item{due, seq_++, std::move(task), std::move(timer)});
    }
    wake_.notify_all();
}

void MainQueue::async(Task task) {
    if (!task) return;
    push(Clock::current().uptime(), std::move(task), nullptr);
}

void MainQueue::after(double seconds, Task task) {
    if (!task) return;
    if (!(seconds > 0)) seconds = 0;
    push(Clock::current().uptime() + seconds, std::move(task), nullptr);
}

std::shared_ptr<RepeatingTimer> MainQueue::scheduleRepeating(double interval, Task task) {
    auto timer = std::shared_ptr<RepeatingTimer>(new RepeatingTimer(interval > 0 ? interval : 0.0001));
    if (task) push(Clock::current().uptime() + timer->interval(), std::move(task), timer);
    return timer;
}

bool MainQueue::popDue(double now, Item& out) {
    std::lock_guard lock(mutex_);
    if (items_.empty() || items_.top().due > now) return false;
    out = items_.top();
    items_.pop();
    return true;
}

size_t MainQueue::runUntilIdle() {
    size_t ran = 0;
    Item item;
    while (popDue(Clock::current().uptime(), item)) {
        if (item.timer) {
            if (!item.timer->isValid()) continue;
            // Reschedule first, so the task may invalidate its own timer.
            push(item.due + item.timer->interval(), item.task, item.timer);
        }
        item.task();
        ++ran;
    }
    return ran;
}

std::optional<double> MainQueue::nextDueTime() const {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    return items_.top().due;
}

size_t MainQueue::pendingCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

void MainQueue::run() {
    setMainThread(std::this_thread::get_id());
    for (;;) {
        runUntilIdle();
        std::unique_lock lock(mutex_);
        if (stopped_) {
            stopped_ = false;
            return;
        }
        if (items_.empty()) {
            wake_.wait(lock);
        } else {
            double wait = items_.top().due - Clock::current().uptime();
            if (wait > 0) wake_.wait_for(lock, std::chrono::duration<double>(std::min(wait, 1.0)));
        }
    }
}

void MainQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
    }
    wake_.notify_all();
}

}  // namespace kivo
