#include "core/tools/KivoSDK_Tool_GCD.h"

#include <cstdint>

#include "platform/dispatch/MainQueue.h"
#include "platform/dispatch/WorkQueue.h"

namespace {

// The delay becomes whole nanoseconds through a single-precision product, as on the device, so
// callers see the same rounding.
double delayInSeconds(float seconds) {
    const float nanoseconds = seconds * 1000000000.0f;
    if (!(nanoseconds > 0.0f)) return 0.0;
    constexpr float kLongest = 9.2e18f;  // below INT64_MAX: the conversion stays defined
    const int64_t whole = nanoseconds >= kLongest ? int64_t(kLongest) : static_cast<int64_t>(nanoseconds);
    return static_cast<double>(whole) / 1e9;
}

}  // namespace

void KivoSDK_Tool_GCD::addDelayTask(float seconds, Task task) {
    if (!task) return;
    kivo::MainQueue::shared().after(delayInSeconds(seconds), std::move(task));
}

void KivoSDK_Tool_GCD::addTaskToMainQueue(Task task) {
    if (!task) return;
    kivo::MainQueue::shared().async(std::move(task));
}

void KivoSDK_Tool_GCD::addAsyncTaskToGlobalQueue(Task backgroundTask, Task mainTask) {
    if (!backgroundTask && !mainTask) return;
    kivo::WorkQueue::global().async(
        [backgroundTask = std::move(backgroundTask), mainTask = std::move(mainTask)] {
            if (backgroundTask) backgroundTask();
            addTaskToMainQueue(mainTask);
        });
}
