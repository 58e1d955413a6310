#pragma once

#include <string>

#include "platform/uikit/UIApplication.h"

namespace kivo {

// The application delegate: what the platform calls on the application's behalf. Every operation
// is optional; the defaults do what the platform does for a delegate without it.
class UIApplicationDelegate {
public:
    virtual ~UIApplicationDelegate() = default;

    virtual bool application_didFinishLaunchingWithOptions(UIApplication&,
                                                           const UIApplicationLaunchOptions&) {
        return true;
    }
    virtual bool application_openURL_options(UIApplication&, const std::string& /*url*/,
                                             const UIApplicationOpenURLOptions&) {
        return false;
    }
    virtual bool application_continueUserActivity_restorationHandler(UIApplication&, const NSUserActivity&,
                                                                     const UserActivityRestorationHandler&) {
        return false;
    }
    virtual void application_didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const NSData&) {
    }
    virtual void applicationWillResignActive(UIApplication&) {}
    virtual void applicationDidEnterBackground(UIApplication&) {}
    virtual void applicationWillEnterForeground(UIApplication&) {}
    virtual void applicationDidBecomeActive(UIApplication&) {}
    virtual void applicationWillTerminate(UIApplication&) {}
    virtual unsigned application_supportedInterfaceOrientationsForWindow(UIApplication&, UIWindow*) {
        return UIInterfaceOrientationMaskAll;
    }
};

}  // namespace kivo
