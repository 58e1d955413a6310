#include "core/listeners/KivoSDK_Common_Listener.h"

#include "core/KivoNotifications.h"
#include "core/listeners/ListenerSubscription.h"

using Common = KivoSDK_Common_Protocol;
using kivo::subscribeIfImplemented;

void KivoSDK_Common_Listener::registerCommonListener(kivo::Object* object) {
    if (!object) return;
    subscribeIfImplemented<Common::ComponentInitFinish, &Common::ComponentInitFinish::ComponentInit_Finish>(
        object, KivoNotification_ComponentInit_Finish);
    subscribeIfImplemented<Common::ComponentInitProcess,
                           &Common::ComponentInitProcess::ComponentInit_Process>(
        object, KivoNotification_ComponentInit_Process);
    subscribeIfImplemented<Common::CommonProtocolMsg, &Common::CommonProtocolMsg::Common_Protocol_Msg>(
        object, KivoNotification_Common_Protocol_Msg);
    subscribeIfImplemented<Common::CommonAppHeartbeat, &Common::CommonAppHeartbeat::Common_AppHeartbeat>(
        object, KivoNotification_Common_AppHearbeat);
}

void KivoSDK_Common_Listener::unregisterCommonListener(kivo::Object* object) {
    auto& center = kivo::NotificationCenter::defaultCenter();
    for (const std::string* name :
         {&KivoNotification_ComponentInit_Finish, &KivoNotification_ComponentInit_Process,
          &KivoNotification_Common_Protocol_Msg, &KivoNotification_Common_AppHearbeat}) {
        center.removeObserver(object, *name);
    }
}

void KivoSDK_Common_Listener::sendComponentInit_Finish(const kivo::Json& componentInfoList) {
    kivo::NotificationCenter::defaultCenter().post(KivoNotification_ComponentInit_Finish, componentInfoList);
}

void KivoSDK_Common_Listener::sendComponentInit_Process(const kivo::Json& record) {
    kivo::UserInfo info;
    if (record.is_object()) {
        for (const auto& [key, value] : record.items()) {
            if (value.is_string()) info[key] = value.get<std::string>();
        }
    }
    kivo::NotificationCenter::defaultCenter().post(KivoNotification_ComponentInit_Process, {},
                                                   std::move(info));
}

void KivoSDK_Common_Listener::sendCommon_Protocol_Msg(const kivo::OptText& mainOrder,
                                                      const kivo::OptText& subOrder,
                                                      const kivo::OptText& msg) {
    kivo::NotificationCenter::defaultCenter().post(KivoNotification_Common_Protocol_Msg, {},
                                                   kivo::UserInfo{{"mainOrder", mainOrder.value_or("")},
                                                                  {"subOrder", subOrder.value_or("")},
                                                                  {"msg", msg.value_or("")}});
}

void KivoSDK_Common_Listener::sendCommonAppHearbeat(const std::string& value) {
    kivo::NotificationCenter::defaultCenter().post(KivoNotification_Common_AppHearbeat, value);
}
