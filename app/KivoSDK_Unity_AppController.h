#pragma once

#include "core/tools/ClassRegistry.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/ViewHierarchy.h"

// The application delegate: starts the engine and the SDK at launch, forwards the lifecycle to
// the engine's own controller and the URL, activity and token callbacks to the SDK.
class KivoSDK_Unity_AppController : public kivo::UIApplicationDelegate, public virtual kivo::Object {
    KIVO_DECLARE_CLASS(KivoSDK_Unity_AppController, kivo::Object)

    bool application_didFinishLaunchingWithOptions(kivo::UIApplication& application,
                                                   const kivo::UIApplicationLaunchOptions& options) override;
    bool application_openURL_options(kivo::UIApplication& application, const std::string& url,
                                     const kivo::UIApplicationOpenURLOptions& options) override;
    bool application_continueUserActivity_restorationHandler(
        kivo::UIApplication& application, const kivo::NSUserActivity& activity,
        const kivo::UserActivityRestorationHandler& restorationHandler) override;
    void application_didRegisterForRemoteNotificationsWithDeviceToken(kivo::UIApplication& application,
                                                                      const kivo::NSData& token) override;
    unsigned application_supportedInterfaceOrientationsForWindow(kivo::UIApplication& application,
                                                                 kivo::UIWindow* window) override;
    void applicationWillResignActive(kivo::UIApplication& application) override;
    void applicationDidEnterBackground(kivo::UIApplication& application) override;
    void applicationWillEnterForeground(kivo::UIApplication& application) override;
    void applicationDidBecomeActive(kivo::UIApplication& application) override;
    void applicationWillTerminate(kivo::UIApplication& application) override;

    // The process's argument count and vector, which the engine is run with.
    static void setProcessArguments(int argc, char** argv);

    std::shared_ptr<kivo::UIWindow> window() const { return window_; }

private:
    std::shared_ptr<kivo::UIWindow> window_;
};
