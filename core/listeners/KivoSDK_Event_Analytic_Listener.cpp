#include "core/listeners/KivoSDK_Event_Analytic_Listener.h"

#include "core/KivoNotifications.h"
#include "core/tools/TraceScrub.h"

void KivoSDK_Event_Analytic_Listener::registerKivoSDKEventAnalyticListener(kivo::Object* object) {
    auto* listener = dynamic_cast<KivoSDK_Event_Analytic_Protocol*>(object);
    if (!listener) return;
    kivo::NotificationCenter::defaultCenter().addObserver(
        object, KivoNotification_KivoSDK_Event_Analytic,
        [listener](const kivo::Notification& n) { listener->kivosdkEventAnalytic(n); });
}

void KivoSDK_Event_Analytic_Listener::unregisterKivoSDKEventAnalyticListener(kivo::Object* object) {
    kivo::NotificationCenter::defaultCenter().removeObserver(object, KivoNotification_KivoSDK_Event_Analytic);
}

// Every SDK event is posted here, so this is where its text is scrubbed: no source has to remember.
void KivoSDK_Event_Analytic_Listener::sendKivoSDKEventAnalyticNotification(int code,
                                                                           const kivo::OptText& extend) {
    if (!hasObservers()) return;
    sendScrubbedEventNotification(code, kivo::scrubForTrace(extend).value_or(""));
}

void KivoSDK_Event_Analytic_Listener::sendScrubbedEventNotification(int code, std::string scrubbedExtend) {
    auto& center = kivo::NotificationCenter::defaultCenter();
    if (center.observerCount(KivoNotification_KivoSDK_Event_Analytic) == 0) return;
    center.post(KivoNotification_KivoSDK_Event_Analytic, {},
                kivo::UserInfo{{"KivoSDK_Event_Node", kivo::decimal(code)},
                               {"KivoSDK_Event_Extend", std::move(scrubbedExtend)}});
}

bool KivoSDK_Event_Analytic_Listener::hasObservers() {
    return kivo::NotificationCenter::defaultCenter().observerCount(KivoNotification_KivoSDK_Event_Analytic) !=
           0;
}
