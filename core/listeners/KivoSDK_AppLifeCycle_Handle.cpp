#include "core/listeners/KivoSDK_AppLifeCycle_Handle.h"

#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"

void KivoSDK_AppLifeCycle_Handle::application_openURL_options(
    kivo::UIApplication*, const std::optional<std::string>& url,
    const std::optional<kivo::UIApplicationOpenURLOptions>& options) {
    kivo::UserInfo info;
    if (url) info["url"] = *url;
    if (options) info["options"] = *options;
    KivoSDK_AppLifeCycle_Listener::sendOnOpenUrlNotification(std::move(info));
}

void KivoSDK_AppLifeCycle_Handle::application_continueUserActivity_restorationHandler(
    kivo::UIApplication*, const std::optional<kivo::NSUserActivity>& userActivity,
    const kivo::UserActivityRestorationHandler& restorationHandler) {
    kivo::UserInfo info;
    if (userActivity) info["userActivity"] = *userActivity;
    if (restorationHandler) info["restorationHandler"] = restorationHandler;
    KivoSDK_AppLifeCycle_Listener::sendContinueUserActivityNotification(std::move(info));
}

void KivoSDK_AppLifeCycle_Handle::application_didRegisterForRemoteNotificationsWithDeviceToken(
    kivo::UIApplication*, const kivo::NSData& deviceToken) {
    KivoSDK_AppLifeCycle_Listener::sendDeviceTokenNotification(deviceToken);
}
