/*
 * Checks where, when and in what order tasks run when handed to the main queue, to the global work
 * queue, or to the main queue after a delay. Tasks made by Steps note their name and whether they
 * ran in the right place, and the tests compare the list. Nothing on the main queue runs until the
 * test clock is driven, and background work is waited for explicitly, so the checks need no
 * sleeping.
 */
#include "core/tools/KivoSDK_Tool_GCD.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/WorkQueue.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Steps taken by tasks, with whether each ran where it should.
class Steps {
public:
    // The task keeps a pointer to this object, so Steps must outlive the queues' work. A task that
    // runs in the wrong place gets a suffix on its name, which makes the comparison of the lists
    // fail.
    KivoSDK_Tool_GCD::Task onMain(std::string name) {
        return [this, name] { add(name + (kivo::MainQueue::isMainThread() ? "" : " off main")); };
    }
    KivoSDK_Tool_GCD::Task onWorker(std::string name) {
        return [this, name] { add(name + (kivo::WorkQueue::global().isCurrent() ? "" : " off worker")); };
    }
    std::vector<std::string> taken() const {
        // Returns a copy made under the lock, since a worker may be adding a step at the same
        // time.
        std::lock_guard lock(mutex_);
        return steps_;
    }

private:
    void add(std::string step) {
        std::lock_guard lock(mutex_);
        steps_.push_back(std::move(step));
    }
    mutable std::mutex mutex_;
    std::vector<std::string> steps_;
};

using Taken = std::vector<std::string>;

TEST(AddDelayTask, RunsOnTheMainQueueOnceTheDelayHasPassed) {
    Steps steps;
    KivoSDK_Tool_GCD::addDelayTask(1.5f, steps.onMain("late"));
    KivoSDK_Tool_GCD::addDelayTask(0.0f, steps.onMain("zero"));
    // A negative delay counts as none, and the task keeps its place behind the one queued before
    // it.
    KivoSDK_Tool_GCD::addDelayTask(-2.0f, steps.onMain("negative"));
    EXPECT_EQ(steps.taken(), Taken{});  // never inside the call, even for no delay

    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(steps.taken(), (Taken{"zero", "negative"}));
    // 1.25 seconds is short of 1.5, so nothing more runs. The next 0.25 reaches the delay exactly,
    // and that is enough.
    kivo::test::clock().advance(1.25);
    EXPECT_EQ(steps.taken(), (Taken{"zero", "negative"}));
    kivo::test::clock().advance(0.25);
    EXPECT_EQ(steps.taken(), (Taken{"zero", "negative", "late"}));
}

TEST(AddTaskToMainQueue, IsAsynchronousAlsoOnTheMainThread) {
    Steps steps;
    // Without this, the empty list below would not show that a call from the main thread itself is
    // put off.
    ASSERT_TRUE(kivo::MainQueue::isMainThread());
    KivoSDK_Tool_GCD::addTaskToMainQueue(steps.onMain("first"));
    KivoSDK_Tool_GCD::addTaskToMainQueue(steps.onMain("second"));
    EXPECT_EQ(steps.taken(), Taken{});
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(steps.taken(), (Taken{"first", "second"}));
}

TEST(AddAsyncTaskToGlobalQueue, RunsInTheBackgroundThenQueuesTheMainTask) {
    Steps steps;
    KivoSDK_Tool_GCD::addAsyncTaskToGlobalQueue(steps.onWorker("background"), steps.onMain("main"));
    // Finishes the background task without driving the main queue, so the state between the two
    // tasks can be seen.
    kivo::WorkQueue::global().waitUntilIdle();
    EXPECT_EQ(steps.taken(), Taken{"background"});  // the main task waits for the main queue
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(steps.taken(), (Taken{"background", "main"}));
}

TEST(AddAsyncTaskToGlobalQueue, EitherTaskMayBeMissing) {
    Steps steps;
    KivoSDK_Tool_GCD::addAsyncTaskToGlobalQueue(nullptr, steps.onMain("main only"));
    KivoSDK_Tool_GCD::addAsyncTaskToGlobalQueue(steps.onWorker("background only"), nullptr);
    // Missing tasks are skipped, alone or both together, and the calls below take none either.
    KivoSDK_Tool_GCD::addAsyncTaskToGlobalQueue(nullptr, nullptr);
    KivoSDK_Tool_GCD::addDelayTask(0.0f, nullptr);
    KivoSDK_Tool_GCD::addTaskToMainQueue(nullptr);
    kivo::WorkQueue::global().waitUntilIdle();
    kivo::test::clock().runUntilIdle();
    auto taken = steps.taken();
    // Sorted because only which tasks ran matters here, not their order.
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (Taken{"background only", "main only"}));
}

}  // namespace
