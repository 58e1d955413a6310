#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include "core/listeners/KivoSDK_AppLifeCycle_Protocol.h"
#include "platform/dispatch/MainQueue.h"

// Posts KivoNotification_Common_AppHearbeat every 5 seconds while the application is in the
// foreground, for components with periodic work.
class KivoSDK_AppHeartbeat : public KivoSDK_AppLifeCycle_Protocol::DidBecomeActive,
                             public KivoSDK_AppLifeCycle_Protocol::DidEnterBackground {
public:
    static constexpr double kInterval = 5.0;

    // Subscribes to activation and background at the first call.
    static KivoSDK_AppHeartbeat& shareInstance();
    ~KivoSDK_AppHeartbeat() override;

    // Starts the 5-second timer unless it runs, and beats once at once.
    void startTimer();
    // One beat.
    void timerFired();

    void didBecomeActive(const kivo::Notification& notification) override;
    void didEnterBackground(const kivo::Notification& notification) override;

    bool o_timeIsRunning() const;
    // Stops the timer and leaves the lifecycle until the next shareInstance(), as in a process
    // that has not started it yet.
    void resetForTesting();

private:
    KivoSDK_AppHeartbeat() = default;
    void subscribeOnce();

    std::mutex subscribeMutex_;
    std::atomic<bool> subscribed_{false};

    mutable std::mutex mutex_;
    std::shared_ptr<kivo::RepeatingTimer> timer_;
    bool timeIsRunning_ = false;
};
