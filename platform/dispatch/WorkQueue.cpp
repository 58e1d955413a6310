#include "platform/dispatch/WorkQueue.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>

namespace kivo {

WorkQueue::WorkQueue(std::string name, unsigned threads)
    : name_(std::move(name)), threadCount_(std::max(1u, threads)) {}

WorkQueue::~WorkQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    hasWork_.notify_all();
    for (auto& t : threads_) {
        // A task that destroys its own queue cannot wait for itself.
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();
        } else {
            t.join();
        }
    }
}

WorkQueue& WorkQueue::global() {
    // Process-wide queues are never destroyed: their threads run until the process ends.
    static WorkQueue* queue =
        new WorkQueue("global", std::clamp(std::thread::hardware_concurrency(), 2u, 8u));
    return *queue;
}

WorkQueue& WorkQueue::httpCompletion() {
    static WorkQueue* queue = new WorkQueue("http-completion", 1);
    return *queue;
}

void WorkQueue::async(Task task) {
    if (!task) return;
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
    // A thread is started only when every one started is busy with a task: a pool that runs one
    // task at a time keeps one thread.
    const size_t free = threads_.size() - busy_;
    if (tasks_.size() > free && threads_.size() < threadCount_) {
        // A worker may start before the app sets its signal handling up (a user default written
        // first thing): it never takes the process's signals, whoever starts it.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        threads_.emplace_back([this] { work(); });
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    hasWork_.notify_one();
}

void WorkQueue::work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        hasWork_.wait(lock, [this] { return !tasks_.empty() || stopping_; });
        if (tasks_.empty()) return;
        Task task = std::move(tasks_.front());
        tasks_.pop_front();
        ++busy_;
        lock.unlock();
        task();
        task = nullptr;
        lock.lock();
        --busy_;
        if (busy_ == 0 && tasks_.empty()) idle_.notify_all();
    }
}

void WorkQueue::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return busy_ == 0 && tasks_.empty(); });
}

bool WorkQueue::isCurrent() const {
    auto self = std::this_thread::get_id();
    std::lock_guard lock(mutex_);
    return std::any_of(threads_.begin(), threads_.end(),
                       [&](const std::thread& t) { return t.get_id() == self; });
}

}  // namespace kivo
