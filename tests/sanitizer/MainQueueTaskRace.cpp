// A deliberate data race between a thread and a main-queue task that the GLib main loop runs. Built
// only with the thread sanitizer: the test passes when the race is reported through the project's
// suppressions, which must cover the GLib loop's own races and never a task called from it.
#include <thread>

#include "platform/dispatch/MainQueue.h"
#include "platform/webkitgtk/WebKitGtk.h"

namespace {

// Volatile, so that the compiler keeps the stores nothing reads.
volatile int g_unguarded = 0;

[[gnu::noinline]] void writeFromThread() {
    g_unguarded = 1;
}

[[gnu::noinline]] void writeFromMainQueueTask() {
    g_unguarded = 2;
}

}  // namespace

int main() {
    kivo::WebEngineFactories engines;
    if (!kivo::startWebKitGtk(engines)) return 2;
    std::thread racer(writeFromThread);
    // Due later, so that the GLib loop, not run()'s first pass, runs it.
    kivo::MainQueue::shared().after(0.05, [] {
        writeFromMainQueueTask();
        kivo::MainQueue::shared().stop();
    });
    kivo::MainQueue::shared().run();
    racer.join();
    return 0;
}
