#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"

// One trace report lost in transport, waiting to be sent again.
struct KivoSDK_Event_Fail_Trace_Model {
    // The API index of the report (23 to 26).
    int32_t traceType = 0;
    // JSON text of the report's own parameters (no common trace parameters, no "sign").
    std::string paramValue;
    // Failed re-sends so far in this launch.
    int32_t tryValve = 0;
    // Unix seconds of the first failure, as text.
    std::string timestamp;

    // The reports of the failed-report file (report key → parameter text), keyed alike. A key
    // without three "_"-separated parts is logged and left out.
    static std::map<std::string, KivoSDK_Event_Fail_Trace_Model> parsePlistData(
        const std::optional<kivo::Json>& dic);
};
