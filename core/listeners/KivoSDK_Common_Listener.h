#pragma once

#include "core/listeners/KivoSDK_Common_Protocol.h"
#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// The SDK's broadcasts: component start-up, common-protocol messages and the heartbeat.
class KivoSDK_Common_Listener {
public:
    // Subscribes object to the notification of each common operation it implements.
    static void registerCommonListener(kivo::Object* object);
    static void unregisterCommonListener(kivo::Object* object);

    // The info list (a JSON array) is the notification's object.
    static void sendComponentInit_Finish(const kivo::Json& componentInfoList);
    // The record {"status", "version", "tag"} is the user information, as texts.
    static void sendComponentInit_Process(const kivo::Json& record);
    // A broadcast with no handler and no answer; absent texts travel as "".
    static void sendCommon_Protocol_Msg(const kivo::OptText& mainOrder, const kivo::OptText& subOrder,
                                        const kivo::OptText& msg);
    // The value (a text) is the notification's object.
    static void sendCommonAppHearbeat(const std::string& value);
};
