#pragma once

#include "core/tools/Object.h"
#include "platform/foundation/NotificationCenter.h"

// The application delegate's callbacks as SDK notifications. Every operation is optional: a
// listener derives from the operations it implements and is subscribed to those alone.
class KivoSDK_AppDelegate_Protocol : public virtual kivo::Object {
public:
    class DidRegisterForRemoteNotificationsWithDeviceToken;
    class ContinueUserActivity;
    class OnOpenURL;
    class OtherAppBackUnusual;
    class UserCancleOpenOtherApp;
};

class KivoSDK_AppDelegate_Protocol::DidRegisterForRemoteNotificationsWithDeviceToken
    : public virtual KivoSDK_AppDelegate_Protocol {
public:
    // The token (kivo::NSData) is the notification's object.
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const kivo::Notification& notification) = 0;
};

class KivoSDK_AppDelegate_Protocol::ContinueUserActivity : public virtual KivoSDK_AppDelegate_Protocol {
public:
    // User information: "userActivity" (kivo::NSUserActivity), "restorationHandler".
    virtual void continueUserActivity(const kivo::Notification& notification) = 0;
};

class KivoSDK_AppDelegate_Protocol::OnOpenURL : public virtual KivoSDK_AppDelegate_Protocol {
public:
    // User information: "url" (text), "options" (kivo::UIApplicationOpenURLOptions).
    virtual void onOpenURL(const kivo::Notification& notification) = 0;
};

class KivoSDK_AppDelegate_Protocol::OtherAppBackUnusual : public virtual KivoSDK_AppDelegate_Protocol {
public:
    virtual void otherAppBackUnusual(const kivo::Notification& notification) = 0;
};

class KivoSDK_AppDelegate_Protocol::UserCancleOpenOtherApp : public virtual KivoSDK_AppDelegate_Protocol {
public:
    virtual void userCancleOpenOtherApp(const kivo::Notification& notification) = 0;
};
