#pragma once

#include <atomic>
#include <cstdint>

#include "core/listeners/KivoSDK_AppDelegate_Protocol.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Protocol.h"

// The SDK's own lifecycle bookkeeping: the idle timer and status bar at launch, and the notice
// that the user cancelled a switch to another application.
class KivoSDK_AppController : public KivoSDK_AppLifeCycle_Protocol::DidFinishLaunching,
                              public KivoSDK_AppLifeCycle_Protocol::WillResignActive,
                              public KivoSDK_AppLifeCycle_Protocol::DidEnterBackground,
                              public KivoSDK_AppLifeCycle_Protocol::WillEnterForeground,
                              public KivoSDK_AppLifeCycle_Protocol::DidBecomeActive,
                              public virtual KivoSDK_AppDelegate_Protocol {
public:
    static KivoSDK_AppController& ShareInstance();
    ~KivoSDK_AppController() override;

    // Subscribes the controller to the lifecycle; a second call subscribes nothing more.
    void initData();

    void didFinishLaunching(const kivo::Notification& notification) override;
    void willResignActive(const kivo::Notification& notification) override;
    void didEnterBackground(const kivo::Notification& notification) override;
    void willEnterForeground(const kivo::Notification& notification) override;
    void didBecomeActive(const kivo::Notification& notification) override;

    // Lifecycle steps since the application last resigned active (5 after launch).
    int32_t o_appLifeCycle() const { return appLifeCycle_.load(); }

    // Off the lifecycle and back to its first count, as in a new process; only between tests.
    void resetForTesting();

private:
    KivoSDK_AppController() = default;
    void unsubscribe();

    std::atomic<bool> subscribed_{false};
    std::atomic<int32_t> appLifeCycle_{0};
};
