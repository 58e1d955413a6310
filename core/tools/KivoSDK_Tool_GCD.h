#pragma once

#include <functional>

// Main-thread and background task scheduling. A missing callback does nothing.
class KivoSDK_Tool_GCD {
public:
    using Task = std::function<void()>;

    // Runs task on the main thread once the delay has passed; never inside the call, even for 0.
    static void addDelayTask(float seconds, Task task);
    // Queues task onto the main thread; always asynchronous.
    static void addTaskToMainQueue(Task task);
    // Runs backgroundTask on the global worker pool, then queues mainTask onto the main thread.
    static void addAsyncTaskToGlobalQueue(Task backgroundTask, Task mainTask);
};
