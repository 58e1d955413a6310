#pragma once

#include <optional>
#include <string>

#include "platform/uikit/UIApplication.h"

// Turns the application delegate's URL, user-activity and device-token callbacks into SDK
// notifications. The application argument is not used.
class KivoSDK_AppLifeCycle_Handle {
public:
    // Posts {"url", "options"}, each only when present.
    static void application_openURL_options(kivo::UIApplication* application,
                                            const std::optional<std::string>& url,
                                            const std::optional<kivo::UIApplicationOpenURLOptions>& options);
    // Posts {"userActivity", "restorationHandler"}, each only when present.
    static void application_continueUserActivity_restorationHandler(
        kivo::UIApplication* application, const std::optional<kivo::NSUserActivity>& userActivity,
        const kivo::UserActivityRestorationHandler& restorationHandler);
    static void application_didRegisterForRemoteNotificationsWithDeviceToken(kivo::UIApplication* application,
                                                                             const kivo::NSData& deviceToken);
};
