/*
 * Connects push messages and local notifications to the app's life cycle. b_InitData subscribes to
 * app events and registers the jgPush handlers. The push client itself is started later, from
 * didFinishLaunching, because it needs the launch options; the same options then go to the local
 * notifications. The device token arrives in its own callback and is passed to the push processor.
 */
#include "adapters/push/KivoSDK_JGPush_Cp.h"

#include "adapters/push/KivoSDK_JGPush_Msgs.h"
#include "adapters/push/KivoSDK_JGPush_Processor.h"
#include "adapters/push/KivoSDK_Notification.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_CommonVersion.h"
#include "core/components/KivoSDK_Res_Cp.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "platform/usernotifications/UserNotifications.h"

KIVO_REGISTER_CLASS(KivoSDK_JGPush_Cp)

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_JGPush_Cp::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 1, 5, 0, KivoSDK_JGPush_Tag);
}

bool KivoSDK_JGPush_Cp::b_adapterDependenceLibVersion() {
    return comAdapterDependenceLibVersion(
        {{KivoSDK_Common_Tag, "0.1.19.0"}, {KivoSDK_Resource_Tag, "0.6.18.0"}}, KivoSDK_JGPush_Tag);
}

bool KivoSDK_JGPush_Cp::b_InitData() {
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
    KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(this);
    // Each handler type listed here becomes reachable as a message; a new jgPush handler has to be
    // added to this list.
    registerDealers<KivoSDK_JGPush_Msg_jgPush_local, KivoSDK_JGPush_Msg_jgPush_removeLocal,
                    KivoSDK_JGPush_Msg_jgPush_addTags, KivoSDK_JGPush_Msg_jgPush_deleteTags,
                    KivoSDK_JGPush_Msg_jgPush_getTags, KivoSDK_JGPush_Msg_jgPush_setUserLan,
                    KivoSDK_JGPush_Msg_jgPush_regid, KivoSDK_JGPush_Msg_jgPush_cleanTags,
                    KivoSDK_JGPush_Msg_jgPush_checkPermission>();
    return KivoSDK_ComponentBase::b_InitData();
}

void KivoSDK_JGPush_Cp::didFinishLaunching(const kivo::Notification& notification) {
    // Stays an empty object when the launch carried no user information, so both set-ups below
    // still run.
    kivo::Json options = kivo::Json::object();
    if (notification.userInfo) {
        for (const auto& [key, value] : *notification.userInfo) {
            // The pointer form of any_cast gives null on another type instead of throwing, so
            // entries that are not Json are skipped: {"a": Json 1, "b": a plain int} gives {"a":
            // 1}.
            if (const auto* json = std::any_cast<kivo::Json>(&value)) options[key] = *json;
        }
    }
    // No success callback is passed; only a failure is reported, through onSDKError.
    KivoSDK_JGPush_Processor::ShareInstance().initJGPushSDKWithOption(
        options, nullptr,
        [](int code, const kivo::OptText& msg) { KivoSDK::ShareInstance().onSDKError(code, msg); });
    KivoSDK_Notification::shareInstance().initLocalNotificationWithOption(options);
}

void KivoSDK_JGPush_Cp::didBecomeActive(const kivo::Notification&) {
    // Clears the icon's badge each time the app becomes active, not only at launch.
    kivo::ApplicationNotifications::shared().setApplicationIconBadgeNumber(0);
}

void KivoSDK_JGPush_Cp::didRegisterForRemoteNotificationsWithDeviceToken(
    const kivo::Notification& notification) {
    // The token must be stored as NSData itself; an object of another type is ignored and nothing
    // is registered.
    if (const auto* token = std::any_cast<kivo::NSData>(&notification.object))
        KivoSDK_JGPush_Processor::ShareInstance().registerDeviceToken(*token);
}
