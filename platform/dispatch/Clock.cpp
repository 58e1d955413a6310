/*
 * Keeps one process-wide clock behind an atomic pointer and supplies two kinds: one reading the
 * system's clocks, one moved by hand. Reads take no lock; installs go through a mutex and a list
 * that keeps every installed clock alive. Advancing the manual clock drives the main queue,
 * stepping from one due time to the next and running what has fallen due.
 */
#include "platform/dispatch/Clock.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "platform/dispatch/MainQueue.h"

namespace kivo {
namespace {

std::atomic<Clock*> g_clock{nullptr};

std::mutex& keepMutex() {
    static std::mutex m;
    return m;
}

// Installed clocks are never destroyed: another thread may still be reading one.
std::vector<std::shared_ptr<Clock>>& keptClocks() {
    static auto* clocks = new std::vector<std::shared_ptr<Clock>>();
    return *clocks;
}

}  // namespace

Clock& Clock::current() {
    Clock* c = g_clock.load(std::memory_order_acquire);
    if (c) return *c;
    install(std::make_shared<SystemClock>());
    return *g_clock.load(std::memory_order_acquire);
}

void Clock::install(std::shared_ptr<Clock> clock) {
    std::lock_guard lock(keepMutex());
    // Kept before it is published, so the raw pointer in g_clock has an owner by the time a reader
    // can load it.
    keptClocks().push_back(clock);
    g_clock.store(clock.get(), std::memory_order_release);
}

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

double SystemClock::uptime() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

ManualClock::ManualClock(double startUnixTime) : wallOffset_(startUnixTime) {}

std::shared_ptr<ManualClock> ManualClock::install(double startUnixTime) {
    auto clock = std::make_shared<ManualClock>(startUnixTime);
    Clock::install(clock);
    return clock;
}

double ManualClock::now() const {
    return wallOffset_.load() + uptime_.load();
}

double ManualClock::uptime() const {
    return uptime_.load();
}

void ManualClock::setNow(double unixTime) {
    // Only the offset changes, so timers don't shift: with uptime 30, setNow(1000) stores 970 and
    // now() gives 1000.
    wallOffset_ = unixTime - uptime_.load();
}

void ManualClock::moveTo(double uptime) {
    // An item already overdue has a due time behind uptime; ignoring it keeps uptime from running
    // backwards.
    if (uptime > uptime_.load()) uptime_ = uptime;
}

void ManualClock::runUntilIdle() {
    MainQueue::shared().runUntilIdle();
}

void ManualClock::advance(double seconds) {
    advance(seconds, nullptr);
}

bool ManualClock::advance(double seconds, const std::function<bool()>& stop) {
    const double target = uptime_.load() + seconds;
    MainQueue& queue = MainQueue::shared();
    for (;;) {
        queue.runUntilIdle();
        if (stop && stop()) return false;
        auto next = queue.nextDueTime();
        if (!next || *next > target) break;
        // From uptime 10, advance(5) with a 2-second timer due at 12 stops at 12 and 14, then ends
        // at 15.
        moveTo(*next);
    }
    moveTo(target);
    queue.runUntilIdle();
    return true;
}

}  // namespace kivo
