#pragma once

#include <optional>

#include "core/listeners/KivoSDK_AppDelegate_Protocol.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Protocol.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"

// Subscriptions to the lifecycle and to the delegate's callbacks, and the posts of the latter.
class KivoSDK_AppLifeCycle_Listener {
public:
    // Subscribes object to the platform notification of each lifecycle operation it implements.
    static void registerAppLifeCycleListener(kivo::Object* object);
    static void unregisterLifeCycleListener(kivo::Object* object);
    // The same for the delegate operations and their SDK notifications.
    static void registerAppDelegateListener(kivo::Object* object);
    static void unregisterAppDelegateListener(kivo::Object* object);

    // Each posts its notification with the map as user information.
    static void sendOnOpenUrlNotification(std::optional<kivo::UserInfo> info);
    static void sendContinueUserActivityNotification(std::optional<kivo::UserInfo> info);
    static void sendOtherAppBackUnusualNotification(std::optional<kivo::UserInfo> info);
    static void sendUserCancleOpenOtherAppNotification(std::optional<kivo::UserInfo> info);
    // The token travels as the notification's object.
    static void sendDeviceTokenNotification(const kivo::NSData& deviceToken);
};
