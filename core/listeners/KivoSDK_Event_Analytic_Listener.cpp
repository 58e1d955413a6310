#include "core/listeners/KivoSDK_Event_Analytic_Listener.h"

#include "core/KivoNotifications.h"
#include "core/tools/TraceScrub.h"

namespace {

// The event being posted on this thread, with the protocol its sender gave; observers run
// synchronously on the posting thread.
struct PostedEvent {
    const kivo::Notification* notification = nullptr;
    const std::string* protocol = nullptr;
};
thread_local PostedEvent t_posted;

void postEvent(int code, std::string scrubbedExtend, const std::string* protocol) {
    auto& center = kivo::NotificationCenter::defaultCenter();
    if (center.observerCount(KivoNotification_KivoSDK_Event_Analytic) == 0) return;
    kivo::UserInfo info;
    info.emplace("KivoSDK_Event_Node", kivo::decimal(code));
    info.emplace("KivoSDK_Event_Extend", std::move(scrubbedExtend));
    const kivo::Notification notification{KivoNotification_KivoSDK_Event_Analytic, {}, std::move(info)};
    // Put back however the post ends: an event posted from an observer has its own.
    struct Posting {
        PostedEvent outer = t_posted;
        ~Posting() { t_posted = outer; }
    } posting;
    t_posted = {&notification, protocol};
    center.post(notification);
}

}  // namespace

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
    postEvent(code, std::move(scrubbedExtend), nullptr);
}

void KivoSDK_Event_Analytic_Listener::sendScrubbedEventNotification(int code, std::string scrubbedExtend,
                                                                    const std::string& protocol) {
    postEvent(code, std::move(scrubbedExtend), &protocol);
}

const std::string* KivoSDK_Event_Analytic_Listener::postedProtocol(const kivo::Notification& notification) {
    return t_posted.notification == &notification ? t_posted.protocol : nullptr;
}

bool KivoSDK_Event_Analytic_Listener::hasObservers() {
    return kivo::NotificationCenter::defaultCenter().observerCount(KivoNotification_KivoSDK_Event_Analytic) !=
           0;
}
