#pragma once

#include <memory>
#include <string>

#include "platform/uikit/UIApplicationDelegate.h"

namespace kivo {

// Plays the platform's part in the application's lifecycle: each step calls the delegate first
// and then, where the platform has one, posts the lifecycle notification on the default centre
// (object: the application). Call it on the main thread, as the platform would.
class LifecycleDriver {
public:
    explicit LifecycleDriver(std::shared_ptr<UIApplicationDelegate> delegate,
                             UIApplication& application = UIApplication::sharedApplication());

    bool launch(const UIApplicationLaunchOptions& launchOptions = Json::object());
    void resignActive();
    void enterBackground();
    void enterForeground();
    void becomeActive();
    void terminate();
    // URLs, user activities and device tokens have no platform notification: the delegate alone
    // hears of them.
    bool openURL(const std::string& url, const UIApplicationOpenURLOptions& options = Json::object());
    bool continueUserActivity(const NSUserActivity& activity, UserActivityRestorationHandler handler = {});
    void registerDeviceToken(const NSData& token);

    // Common sequences.
    // Leaves the app for another one and comes back: resign, background, foreground, active.
    void switchAwayAndBack();
    // A system prompt shown and dismissed: resign, active.
    void interruptAndResume();

    UIApplicationDelegate& delegate() { return *delegate_; }

private:
    void post(const std::string& name, const UIApplicationLaunchOptions* launchOptions = nullptr);

    std::shared_ptr<UIApplicationDelegate> delegate_;
    UIApplication& application_;
};

}  // namespace kivo
