#pragma once

#include "core/listeners/KivoSDK_AppLifeCycle_Handle.h"
#include "platform/uikit/UIApplicationDelegate.h"

namespace kivo::test {

// Answers the delegate's calls like the app's delegate does: opened URLs, user activities and
// the device token become SDK notifications.
class ForwardingDelegate : public UIApplicationDelegate {
public:
    bool application_openURL_options(UIApplication& app, const std::string& url,
                                     const UIApplicationOpenURLOptions& options) override {
        KivoSDK_AppLifeCycle_Handle::application_openURL_options(&app, url, options);
        return true;
    }
    bool application_continueUserActivity_restorationHandler(
        UIApplication& app, const NSUserActivity& activity,
        const UserActivityRestorationHandler& h) override {
        KivoSDK_AppLifeCycle_Handle::application_continueUserActivity_restorationHandler(&app, activity, h);
        return true;
    }
    void application_didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& app,
                                                                      const NSData& token) override {
        KivoSDK_AppLifeCycle_Handle::application_didRegisterForRemoteNotificationsWithDeviceToken(&app,
                                                                                                  token);
    }
};

}  // namespace kivo::test
