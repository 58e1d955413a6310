#include "core/heartbeat/KivoSDK_AppHeartbeat.h"

#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "platform/foundation/ResetForTesting.h"

KivoSDK_AppHeartbeat& KivoSDK_AppHeartbeat::shareInstance() {
    static KivoSDK_AppHeartbeat* heartbeat =
        kivo::withResetForTesting(kivo::ResetStage::Core, new KivoSDK_AppHeartbeat());
    heartbeat->subscribeOnce();
    return *heartbeat;
}

KivoSDK_AppHeartbeat::~KivoSDK_AppHeartbeat() {
    if (subscribed_) KivoSDK_AppLifeCycle_Listener::unregisterLifeCycleListener(this);
    if (timer_) timer_->invalidate();
}

void KivoSDK_AppHeartbeat::subscribeOnce() {
    if (subscribed_.load(std::memory_order_acquire)) return;
    // Whoever returns from here finds the heartbeat subscribed, even when two first calls meet.
    std::lock_guard lock(subscribeMutex_);
    if (subscribed_.load(std::memory_order_relaxed)) return;
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
    subscribed_.store(true, std::memory_order_release);
}

void KivoSDK_AppHeartbeat::startTimer() {
    {
        std::lock_guard lock(mutex_);
        if (!timer_)
            timer_ = kivo::MainQueue::shared().scheduleRepeating(kInterval, [this] { timerFired(); });
        timeIsRunning_ = true;
    }
    // The immediate beat leaves the 5-second schedule where it is.
    timerFired();
}

void KivoSDK_AppHeartbeat::timerFired() {
    KivoSDK_Common_Listener::sendCommonAppHearbeat("");
}

void KivoSDK_AppHeartbeat::didEnterBackground(const kivo::Notification&) {
    std::lock_guard lock(mutex_);
    if (!timer_) return;
    timeIsRunning_ = false;
    timer_->invalidate();
    timer_.reset();
}

void KivoSDK_AppHeartbeat::didBecomeActive(const kivo::Notification&) {
    bool running;
    {
        std::lock_guard lock(mutex_);
        running = timeIsRunning_;
    }
    if (!running) startTimer();
}

void KivoSDK_AppHeartbeat::resetForTesting() {
    {
        std::lock_guard lock(subscribeMutex_);
        if (subscribed_.exchange(false)) KivoSDK_AppLifeCycle_Listener::unregisterLifeCycleListener(this);
    }
    std::lock_guard lock(mutex_);
    timeIsRunning_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
}

bool KivoSDK_AppHeartbeat::o_timeIsRunning() const {
    std::lock_guard lock(mutex_);
    return timeIsRunning_;
}
