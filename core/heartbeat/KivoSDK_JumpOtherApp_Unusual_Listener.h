#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "core/listeners/KivoSDK_AppDelegate_Protocol.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Protocol.h"

// The app-switch watch: armed just before the SDK sends the user to another application, it
// tells once, at the next activation, whether the user came back without that application
// answering through a URL (1) or cancelled the switch (0). A return through a URL tells nothing.
class KivoSDK_JumpOtherApp_Unusual_Listener : public KivoSDK_AppLifeCycle_Protocol::WillResignActive,
                                              public KivoSDK_AppLifeCycle_Protocol::DidEnterBackground,
                                              public KivoSDK_AppLifeCycle_Protocol::WillEnterForeground,
                                              public KivoSDK_AppLifeCycle_Protocol::DidBecomeActive,
                                              public KivoSDK_AppDelegate_Protocol::OnOpenURL {
public:
    using UnusualBlock = std::function<void(int outcome, const std::string& text)>;

    static KivoSDK_JumpOtherApp_Unusual_Listener& ShareInstance();
    ~KivoSDK_JumpOtherApp_Unusual_Listener() override;

    // Arms the watch with block, dropping a watch already armed; any thread.
    void startUnusualListenerWithUnusualBlock(UnusualBlock block);
    // Disarms the watch; any thread.
    void stopUnusualListener();

    void willResignActive(const kivo::Notification& notification) override;
    void didEnterBackground(const kivo::Notification& notification) override;
    void willEnterForeground(const kivo::Notification& notification) override;
    void onOpenURL(const kivo::Notification& notification) override;
    void didBecomeActive(const kivo::Notification& notification) override;

    int32_t o_appLifeCycle() const;
    int32_t o_appCallBacktype() const;

private:
    KivoSDK_JumpOtherApp_Unusual_Listener() = default;
    void disarmLocked();

    // Arming and disarming as a whole, so that two threads arming at once subscribe once.
    std::mutex armMutex_;
    mutable std::mutex mutex_;
    int32_t appLifeCycle_ = 5;
    int32_t appCallBacktype_ = 0;
    UnusualBlock block_;
};
