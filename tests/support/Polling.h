#pragma once

#include <chrono>
#include <thread>

#include "platform/dispatch/WorkQueue.h"

namespace kivo::test {

// Waits in real time for what arrives from other threads or over loopback, never for a timer:
// checks done() (after step(), which may run a queue) until it holds or the time-out passes, then
// lets the backend's completion queue finish what it is running. False on time-out.
template <class Done, class Step>
bool eventually(Done done, Step step, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        step();
        if (done()) break;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    WorkQueue::httpCompletion().waitUntilIdle();
    return true;
}

template <class Done>
bool eventually(Done done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
    return eventually(
        done, [] {}, timeout);
}

}  // namespace kivo::test
