#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace kivo {

// Where time comes from. now() is wall time (Unix seconds); uptime() is monotonic and drives
// every timer and delayed task.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;
    virtual double uptime() const = 0;

    static Clock& current();
    // Makes clock the process's clock; the previous one stays alive.
    static void install(std::shared_ptr<Clock> clock);
};

class SystemClock : public Clock {
public:
    double now() const override;
    double uptime() const override;
};

// Test time: moves only when told. advance() runs every main-queue task that falls due on the
// way, each at its own due time, so a repeating timer fires once per interval passed.
class ManualClock : public Clock {
public:
    explicit ManualClock(double startUnixTime = 1767225600.0);  // 2026-01-01T00:00:00Z

    // Creates a manual clock and installs it as the process clock.
    static std::shared_ptr<ManualClock> install(double startUnixTime = 1767225600.0);

    double now() const override;
    double uptime() const override;

    void advance(double seconds);
    // As advance(), but checks stop() before each task falling due and leaves time where it is
    // once stop() is true; false when it stopped early.
    bool advance(double seconds, const std::function<bool()>& stop);
    // Runs the main-queue tasks that are due now, without moving time.
    void runUntilIdle();
    void setNow(double unixTime);

private:
    void moveTo(double uptime);

    mutable std::atomic<double> wallOffset_;
    std::atomic<double> uptime_{0.0};
};

}  // namespace kivo
