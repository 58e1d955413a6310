#pragma once

#include "core/tools/Object.h"
#include "core/tools/Values.h"
#include "platform/foundation/NotificationCenter.h"

// Observer of the SDK event bus.
class KivoSDK_Event_Analytic_Protocol : public virtual kivo::Object {
public:
    virtual void kivosdkEventAnalytic(const kivo::Notification& notification) = 0;
};

// The SDK event bus: every step and failure of the SDK as (code, text).
class KivoSDK_Event_Analytic_Listener {
public:
    // Subscribes object when it is a KivoSDK_Event_Analytic_Protocol.
    static void registerKivoSDKEventAnalyticListener(kivo::Object* object);
    static void unregisterKivoSDKEventAnalyticListener(kivo::Object* object);
    // Posts {"KivoSDK_Event_Node": code in decimal, "KivoSDK_Event_Extend": text or ""}.
    static void sendKivoSDKEventAnalyticNotification(int code, const kivo::OptText& extend);
    // The same for a text its sender has scrubbed already (the answer traces, built of scrubbed
    // parts): it is not scrubbed a second time.
    static void sendScrubbedEventNotification(int code, std::string scrubbedExtend);
    // The same for a text its sender wrote as a JSON object whose "protocol" entry is protocol, so
    // that an observer need not read the text again to learn it.
    static void sendScrubbedEventNotification(int code, std::string scrubbedExtend,
                                              const std::string& protocol);
    // The "protocol" entry its sender gave for the event being posted; nothing for any other
    // notification, a copy of the event included.
    static const std::string* postedProtocol(const kivo::Notification& notification);
    // Whether anybody observes the bus: an event nobody observes need not be written.
    static bool hasObservers();
};
