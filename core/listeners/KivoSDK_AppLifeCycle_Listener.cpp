#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"

#include "core/KivoNotifications.h"
#include "core/listeners/ListenerSubscription.h"

using kivo::subscribeIfImplemented;
using LifeCycle = KivoSDK_AppLifeCycle_Protocol;
using Delegate = KivoSDK_AppDelegate_Protocol;

namespace {

const std::string* const kLifeCycleNames[] = {
    &kivo::UIApplicationDidFinishLaunchingNotification,  &kivo::UIApplicationDidBecomeActiveNotification,
    &kivo::UIApplicationWillResignActiveNotification,    &kivo::UIApplicationDidEnterBackgroundNotification,
    &kivo::UIApplicationWillEnterForegroundNotification, &kivo::UIApplicationWillTerminateNotification,
};

const std::string* const kDelegateNames[] = {
    &KivoNotification_LifeCyleDidDeviceToken, &KivoNotification_LifeContiueUserActivity,
    &KivoNotification_LifeCyleOnOpenUrl,      &KivoNotification_OtherAppBackUnusual,
    &KivoNotification_UserCancleOpenOtherApp,
};

}  // namespace

void KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(kivo::Object* object) {
    if (!object) return;
    subscribeIfImplemented<LifeCycle::DidFinishLaunching, &LifeCycle::DidFinishLaunching::didFinishLaunching>(
        object, kivo::UIApplicationDidFinishLaunchingNotification);
    subscribeIfImplemented<LifeCycle::DidBecomeActive, &LifeCycle::DidBecomeActive::didBecomeActive>(
        object, kivo::UIApplicationDidBecomeActiveNotification);
    subscribeIfImplemented<LifeCycle::WillResignActive, &LifeCycle::WillResignActive::willResignActive>(
        object, kivo::UIApplicationWillResignActiveNotification);
    subscribeIfImplemented<LifeCycle::DidEnterBackground, &LifeCycle::DidEnterBackground::didEnterBackground>(
        object, kivo::UIApplicationDidEnterBackgroundNotification);
    subscribeIfImplemented<LifeCycle::WillEnterForeground,
                           &LifeCycle::WillEnterForeground::willEnterForeground>(
        object, kivo::UIApplicationWillEnterForegroundNotification);
    subscribeIfImplemented<LifeCycle::WillTerminate, &LifeCycle::WillTerminate::willTerminate>(
        object, kivo::UIApplicationWillTerminateNotification);
}

void KivoSDK_AppLifeCycle_Listener::unregisterLifeCycleListener(kivo::Object* object) {
    for (const std::string* name : kLifeCycleNames)
        kivo::NotificationCenter::defaultCenter().removeObserver(object, *name);
}

void KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(kivo::Object* object) {
    if (!object) return;
    subscribeIfImplemented<Delegate::DidRegisterForRemoteNotificationsWithDeviceToken,
                           &Delegate::DidRegisterForRemoteNotificationsWithDeviceToken::
                               didRegisterForRemoteNotificationsWithDeviceToken>(
        object, KivoNotification_LifeCyleDidDeviceToken);
    subscribeIfImplemented<Delegate::ContinueUserActivity,
                           &Delegate::ContinueUserActivity::continueUserActivity>(
        object, KivoNotification_LifeContiueUserActivity);
    subscribeIfImplemented<Delegate::OnOpenURL, &Delegate::OnOpenURL::onOpenURL>(
        object, KivoNotification_LifeCyleOnOpenUrl);
    subscribeIfImplemented<Delegate::OtherAppBackUnusual,
                           &Delegate::OtherAppBackUnusual::otherAppBackUnusual>(
        object, KivoNotification_OtherAppBackUnusual);
    subscribeIfImplemented<Delegate::UserCancleOpenOtherApp,
                           &Delegate::UserCancleOpenOtherApp::userCancleOpenOtherApp>(
        object, KivoNotification_UserCancleOpenOtherApp);
}

void KivoSDK_AppLifeCycle_Listener::unregisterAppDelegateListener(kivo::Object* object) {
    for (const std::string* name : kDelegateNames)
        kivo::NotificationCenter::defaultCenter().removeObserver(object, *name);
}

void KivoSDK_AppLifeCycle_Listener::sendOnOpenUrlNotification(std::optional<kivo::UserInfo> info) {
    kivo::NotificationCenter::defaultCenter().post(KivoNotification_LifeCyleOnOpenUrl, {}, std::move(info));
}

void KivoSDK_AppLifeCycle_Listener::sendContinueUserActivityNotification(std::optional<kivo::UserInfo> info) {
    kivo::NotificationCenter::defaultCenter().post(KivoNotification_LifeContiueUserActivity, {},
                                                   std::move(info));
}

void KivoSDK_AppLifeCycle_Listener::sendOtherAppBackUnusualNotification(std::optional<kivo::UserInfo> info) {
    kivo::NotificationCenter::defaultCenter().post(KivoNotification_OtherAppBackUnusual, {}, std::move(info));
}

void KivoSDK_AppLifeCycle_Listener::sendUserCancleOpenOtherAppNotification(
    std::optional<kivo::UserInfo> info) {
    kivo::NotificationCenter::defaultCenter().post(KivoNotification_UserCancleOpenOtherApp, {},
                                                   std::move(info));
}

void KivoSDK_AppLifeCycle_Listener::sendDeviceTokenNotification(const kivo::NSData& deviceToken) {
    kivo::NotificationCenter::defaultCenter().post(KivoNotification_LifeCyleDidDeviceToken, deviceToken);
}
