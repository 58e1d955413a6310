#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/WorkQueue.h"
#include "tests/support/TestEnvironment.h"

namespace kivo {
namespace {

class MainQueueTest : public ::testing::Test {
protected:
    void SetUp() override { start = clock.uptime(); }
    // Every test leaves the shared queue empty, invalidated timers included.
    void TearDown() override {
        clock.runUntilIdle();
        EXPECT_EQ(queue.pendingCount(), 0u);
        EXPECT_FALSE(queue.nextDueTime().has_value());
    }
    double since() const { return clock.uptime() - start; }

    MainQueue& queue = MainQueue::shared();
    ManualClock& clock = test::clock();
    double start = 0;
    std::vector<std::string> log;
};

TEST_F(MainQueueTest, AsyncRunsLaterInOrderWithTasksQueuedForNow) {
    queue.async([&] {
        log.push_back("a");
        queue.async([&] { log.push_back("a2"); });
        queue.after(0, [&] { log.push_back("a3"); });
        log.push_back("a-end");
    });
    queue.after(0, [&] { log.push_back("b"); });
    queue.after(-1, [&] { log.push_back("c"); });
    queue.after(NAN, [&] { log.push_back("d"); });
    queue.async([&] { log.push_back("e"); });
    EXPECT_TRUE(log.empty()) << "never inside the call";

    EXPECT_EQ(queue.runUntilIdle(), 7u);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a-end", "b", "c", "d", "e", "a2", "a3"}));
    EXPECT_EQ(since(), 0.0);
}

TEST_F(MainQueueTest, AfterFiresAtItsOwnDueTimeAndNotBefore) {
    std::vector<double> ranAt;
    queue.after(8, [&] { ranAt.push_back(since()); });
    queue.after(3, [&] { ranAt.push_back(since()); });
    ASSERT_TRUE(queue.nextDueTime().has_value());
    EXPECT_DOUBLE_EQ(*queue.nextDueTime(), start + 3);

    clock.advance(2.5);
    EXPECT_TRUE(ranAt.empty());
    clock.advance(20);  // both fall due on the way; each sees the clock at its due time
    EXPECT_EQ(ranAt, (std::vector<double>{3, 8}));
    EXPECT_DOUBLE_EQ(since(), 22.5);

    queue.after(8, [&] { ranAt.push_back(since()); });
    clock.advance(7.75);
    EXPECT_EQ(ranAt.size(), 2u);
    clock.advance(0.25);
    EXPECT_EQ(ranAt.size(), 3u);
}

TEST_F(MainQueueTest, RepeatingTimerFiresOncePerInterval) {
    std::vector<double> beats;
    auto timer = queue.scheduleRepeating(5, [&] { beats.push_back(since()); });
    clock.advance(15);
    EXPECT_EQ(beats, (std::vector<double>{5, 10, 15}));
    clock.advance(4.5);
    EXPECT_EQ(beats.size(), 3u);
    clock.advance(0.5);
    EXPECT_EQ(beats.size(), 4u);

    timer->invalidate();
    EXPECT_FALSE(timer->isValid());
    clock.advance(60);
    EXPECT_EQ(beats.size(), 4u);
}

TEST_F(MainQueueTest, AdvanceStopsBetweenTasksOnceAskedTo) {
    std::vector<double> beats;
    auto timer = queue.scheduleRepeating(5, [&] { beats.push_back(since()); });
    std::atomic<bool> stop{false};
    queue.after(12, [&] { stop = true; });  // as a shutdown request arriving mid-way
    EXPECT_FALSE(clock.advance(3600, [&] { return stop.load(); }));
    EXPECT_EQ(beats, (std::vector<double>{5, 10}));
    EXPECT_DOUBLE_EQ(since(), 12) << "time stays where the advance stopped";

    stop = false;
    EXPECT_TRUE(clock.advance(8, [&] { return stop.load(); }));
    EXPECT_EQ(beats, (std::vector<double>{5, 10, 15, 20}));
    EXPECT_DOUBLE_EQ(since(), 20);
    timer->invalidate();
}

TEST_F(MainQueueTest, TimerInvalidatedFromItsOwnTaskOrAnotherThread) {
    int ownBeats = 0;
    std::shared_ptr<RepeatingTimer> own;
    own = queue.scheduleRepeating(1, [&] {
        if (++ownBeats == 2) own->invalidate();
    });
    int otherBeats = 0;
    auto other = queue.scheduleRepeating(1, [&] { ++otherBeats; });

    clock.advance(1);
    std::thread([&] { other->invalidate(); }).join();
    clock.advance(10);

    EXPECT_EQ(ownBeats, 2);
    EXPECT_EQ(otherBeats, 1);
    own.reset();  // the task holds a reference to its own timer
}

// A clock that jumps, standing for a main thread that was blocked for a while.
class JumpingClock : public Clock {
public:
    double now() const override { return 1767225600.0 + t; }
    double uptime() const override { return t; }
    std::atomic<double> t{100.0};
};

TEST_F(MainQueueTest, LateTimerFiresOnceAndSkipsTheBeatsItMissed) {
    auto jumping = std::make_shared<JumpingClock>();
    Clock::install(jumping);
    int beats = 0;
    auto late = queue.scheduleRepeating(1, [&] { ++beats; });
    jumping->t = 110.5;
    EXPECT_EQ(queue.runUntilIdle(), 1u);
    ASSERT_TRUE(queue.nextDueTime().has_value());
    EXPECT_DOUBLE_EQ(*queue.nextDueTime(), 111);

    // A task slower than its interval does not keep the pass going (bounded, should it regress).
    int slowBeats = 0;
    std::shared_ptr<RepeatingTimer> slow;
    slow = queue.scheduleRepeating(0.5, [&] {
        jumping->t = jumping->t + 2;
        if (++slowBeats == 10) slow->invalidate();
    });
    jumping->t = 112;
    EXPECT_EQ(queue.runUntilIdle(), 2u);
    EXPECT_EQ(slowBeats, 1);

    late->invalidate();
    slow->invalidate();
    slow.reset();
    Clock::install(std::shared_ptr<Clock>(&test::clock(), [](Clock*) {}));
    EXPECT_EQ(beats, 2);
}

TEST_F(MainQueueTest, RunReturnsAfterAQueuedStopAndWakesForTasksFromOtherThreads) {
    std::vector<std::thread::id> ranOn;
    std::thread poster([&] {
        queue.async([&] { ranOn.push_back(std::this_thread::get_id()); });
        queue.async([&] {
            ranOn.push_back(std::this_thread::get_id());
            queue.stop();
        });
    });
    queue.run();
    poster.join();

    ASSERT_EQ(ranOn.size(), 2u);
    EXPECT_EQ(ranOn[0], std::this_thread::get_id());
    EXPECT_EQ(ranOn[1], std::this_thread::get_id());
    EXPECT_TRUE(MainQueue::isMainThread());
    bool otherIsMain = true;
    std::thread([&] { otherIsMain = MainQueue::isMainThread(); }).join();
    EXPECT_FALSE(otherIsMain);
}

// An outside loop (as the GLib one) that waits on its own and runs the queue's due tasks.
class RecordingLoop : public MainQueueLoop {
public:
    explicit RecordingLoop(MainQueue& owner) : queue(owner) {}
    void wake() override {
        std::lock_guard lock(mutex);
        ++wakes;
        cv.notify_all();
    }
    void run() override {
        ++runs;
        if (onRun) onRun();
        std::unique_lock lock(mutex);
        while (!quitting) {
            lock.unlock();
            queue.runUntilIdle();
            lock.lock();
            if (!quitting) cv.wait_for(lock, std::chrono::milliseconds(50));
        }
        quitting = false;
    }
    void quit() override {
        std::lock_guard lock(mutex);
        quitting = true;
        cv.notify_all();
    }
    MainQueue& queue;
    std::mutex mutex;
    std::condition_variable cv;
    int wakes = 0;
    bool quitting = false;
    std::atomic<int> runs{0};
    std::function<void()> onRun;
};

TEST_F(MainQueueTest, AnAdoptedLoopIsWokenByEveryTaskAndEndsWithStop) {
    // A queue of its own: an adopted loop stays for the queue's life.
    MainQueue own;
    auto loop = std::make_shared<RecordingLoop>(own);
    own.async([&] { log.push_back("before"); });
    own.adoptLoop(loop);
    // A second loop is refused: the first one owns the main thread for good.
    own.adoptLoop(std::make_shared<RecordingLoop>(own));
    // Once the loop waits in place of the queue, tasks from other threads reach it.
    loop->onRun = [&] {
        std::thread([&] {
            own.async([&] { log.push_back("from another thread"); });
            own.async([&] { own.stop(); });
        }).join();
    };
    own.run();
    EXPECT_EQ(log, (std::vector<std::string>{"before", "from another thread"}));
    EXPECT_EQ(loop->runs, 1);
    std::lock_guard lock(loop->mutex);
    EXPECT_EQ(loop->wakes, 2);
}

TEST(WorkQueueTest, SerialQueueRunsInOrderOnOneBackgroundThread) {
    WorkQueue& serial = WorkQueue::httpCompletion();
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::mutex m;
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    std::atomic<int> offQueueOrMain{0};
    constexpr int kTasks = 100;
    for (int i = 0; i < kTasks; ++i) {
        serial.async([&, i] {
            if (i == 0) opened.wait();  // hold the queue so waitUntilIdle has work to wait for
            if (!serial.isCurrent() || MainQueue::isMainThread()) ++offQueueOrMain;
            std::lock_guard lock(m);
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    }
    serial.async([&] {
        serial.async([&] {
            std::lock_guard lock(m);
            order.push_back(kTasks);
        });
    });
    gate.set_value();
    serial.waitUntilIdle();

    std::lock_guard lock(m);
    ASSERT_EQ(order.size(), size_t(kTasks + 1)) << "waitUntilIdle also waits for tasks queued by tasks";
    for (int i = 0; i <= kTasks; ++i) EXPECT_EQ(order[i], i);
    for (auto id : threads) EXPECT_EQ(id, threads[0]);
    EXPECT_NE(threads[0], std::this_thread::get_id());
    EXPECT_EQ(offQueueOrMain, 0);
    EXPECT_FALSE(serial.isCurrent());
}

TEST(WorkQueueTest, GlobalPoolRunsEveryTaskOffTheMainThread) {
    WorkQueue& pool = WorkQueue::global();
    std::atomic<int> ran{0}, onMain{0};
    for (int i = 0; i < 64; ++i) {
        pool.async([&] {
            if (MainQueue::isMainThread()) ++onMain;
            ++ran;
        });
    }
    pool.async(nullptr);
    pool.waitUntilIdle();
    EXPECT_EQ(ran, 64);
    EXPECT_EQ(onMain, 0);
}

TEST(WorkQueueTest, DestroyingAQueueFinishesItsTasks) {
    std::atomic<int> ran{0};
    {
        WorkQueue local("local", 3);
        for (int i = 0; i < 50; ++i) local.async([&] { ++ran; });
    }
    EXPECT_EQ(ran, 50);
}

std::set<std::string> processThreads() {
    std::set<std::string> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(entry.path().filename());
    return ids;
}

// Threads started since `before`: one that an earlier test left ending meanwhile changes nothing.
size_t threadsStartedSince(const std::set<std::string>& before) {
    size_t n = 0;
    for (const auto& id : processThreads()) n += before.count(id) == 0;
    return n;
}

// Threads start as tasks need them: a pool that runs one task at a time holds one thread, and it
// grows to its size only when that many tasks run at once. No worker takes the process's signals.
TEST(WorkQueueTest, APoolStartsThreadsOnlyAsTasksNeedThemAndTheyBlockSignals) {
    WorkQueue pool("lazy", 4);
    // A thread started and ended first, so that a sanitizer's own helper thread, started with the
    // first thread, is not counted as the pool's.
    std::thread([] {}).join();
    const std::set<std::string> before = processThreads();
    std::atomic<bool> termBlocked{true};
    for (int i = 0; i < 10; ++i) {
        pool.async([&] {
            sigset_t mask;
            pthread_sigmask(SIG_BLOCK, nullptr, &mask);
            if (!sigismember(&mask, SIGTERM)) termBlocked = false;
        });
        pool.waitUntilIdle();
    }
    EXPECT_EQ(threadsStartedSince(before), 1u);
    EXPECT_TRUE(termBlocked);

    // Four tasks that each wait until all four run: only a pool of four threads ends them.
    std::mutex m;
    std::condition_variable all;
    int running = 0;
    for (int i = 0; i < 4; ++i) {
        pool.async([&] {
            std::unique_lock lock(m);
            ++running;
            all.notify_all();
            all.wait(lock, [&] { return running == 4; });
        });
    }
    pool.waitUntilIdle();
    EXPECT_EQ(running, 4);
    EXPECT_EQ(threadsStartedSince(before), 4u);
}

}  // namespace
}  // namespace kivo
