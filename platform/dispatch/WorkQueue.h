#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kivo {

// Background threads taking tasks in order: one thread makes a serial queue. Threads start as
// tasks need them, up to the given number.
class WorkQueue {
public:
    using Task = std::function<void()>;

    WorkQueue(std::string name, unsigned threads);
    // Runs the tasks still queued, then joins the threads.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    // The global worker pool (default priority).
    static WorkQueue& global();
    // The serial queue on which backend replies arrive and flows continue.
    static WorkQueue& httpCompletion();

    void async(Task task);
    // Blocks until every queued task has finished; for tests and orderly shutdown.
    void waitUntilIdle();
    // True on one of this queue's threads.
    bool isCurrent() const;
    const std::string& name() const { return name_; }

private:
    void work();

    const std::string name_;
    const unsigned threadCount_;
    mutable std::mutex mutex_;
    std::condition_variable hasWork_;
    std::condition_variable idle_;
    std::deque<Task> tasks_;
    std::vector<std::thread> threads_;
    unsigned busy_ = 0;
    bool stopping_ = false;
};

}  // namespace kivo
