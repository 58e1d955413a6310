#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "core/listeners/KivoSDK_AppLifeCycle_Protocol.h"
#include "platform/dispatch/MainQueue.h"
#include "server/KivoSDK_PhpApi_HttpTool_Protocol.h"

// The backend's clock in whole seconds: fetched on every activation of the app and after a sign
// time-out, then ticking once a second on the main queue. Any thread.
class KivoSDK_Server_TimeStamp : public KivoSDK_AppLifeCycle_Protocol::DidBecomeActive,
                                 public KivoSDK_PhpApi_HttpTool_Protocol::ResponseSignTimeOutError {
public:
    static KivoSDK_Server_TimeStamp& shareInstance();

    // Once: listens for activations and sign time-outs.
    void initData();

    // Fetches the time unless a fetch is in flight: a plain GET of the login service's heartbeat.
    // A 200 reply with a plausible time stamp sets the clock, on the completion queue.
    void getTimeStampForServer();
    // Sets the time and restarts the tick (first beat one second later). A value before 2001 or
    // after 2100 is no time: it changes nothing (said on the console unless it is 0).
    void set_ServerTime(int64_t seconds);
    void startAutoServerTime();
    // One beat: adds a second.
    void autoPlusTime();
    void closeTimer();

    // The server time as decimal text; before it is known, the time stamp of the last reply,
    // else the device's clock. Never empty.
    std::string getServerTime() const;
    bool o_loading() const { return loading_.load(); }
    bool isTicking() const;
    // Unknown time, no tick and not initialised, off the lifecycle and the backend client's
    // notifications until the next initData, as in a new process.
    void resetForTesting();

    void didBecomeActive(const kivo::Notification& notification) override;
    // Takes the reply's time stamp at once (starting the tick if none runs) and fetches again.
    // Runs on the completion queue before the rejected request's own callback.
    void responseSignTimeOutError(const kivo::Notification& notification) override;

    KivoSDK_Server_TimeStamp(const KivoSDK_Server_TimeStamp&) = delete;
    KivoSDK_Server_TimeStamp& operator=(const KivoSDK_Server_TimeStamp&) = delete;

private:
    KivoSDK_Server_TimeStamp() = default;
    void restartTimerLocked();
    void beat(uint64_t generation);

    std::atomic<bool> isInit_{false};
    std::atomic<bool> loading_{false};
    // 0 while unknown; read by every request without the lock. Written under mutex_ so that a
    // beat of a stopped timer cannot add to a newly set time.
    std::atomic<int64_t> serverTime{0};
    mutable std::mutex mutex_;
    std::shared_ptr<kivo::RepeatingTimer> o_timer;
    uint64_t timerGeneration_ = 0;
};
