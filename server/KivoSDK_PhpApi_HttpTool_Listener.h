#pragma once

#include <cstdint>
#include <string>

#include "core/tools/Object.h"
#include "core/tools/Values.h"

// Subscriptions to the backend client's failure notifications, and their posts. Every user-info
// value is a text; a missing one travels as "". Posts have no sender object.
class KivoSDK_PhpApi_HttpTool_Listener {
public:
    // Subscribes object to the notification of each KivoSDK_PhpApi_HttpTool_Protocol operation
    // it implements, for the life of the process.
    static void registerKivoHttpToolListener(kivo::Object* object);

    static void sendResponseParseDataErrorNotification(const std::string& reqUrl);
    static void sendResponseStatusCodeErrorNotification(const std::string& reqUrl);
    // The time stamp as the reply held it: a number in decimal, a text as it is, nothing as "".
    static void sendResponseSignTimeOutErrorNotification(const std::string& reqUrl,
                                                         const std::optional<kivo::Json>& timeStamp);
    static void sendRequestAbnormalErrorNotification(const std::string& reqUrl);
    // "networkStatus" is the status in decimal.
    static void sendnetworkChangeNotification(int64_t networkStatus);
};
