#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/routing/KivoSDK_MsgCommiter_Protocol.h"
#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// The game's trace reports: activation, steps, errors and ad revenue, each sent with the device
// information to the trace service. A report lost in transport goes to the failed-report queue.
// Answers on the HTTP completion queue.
class KivoSDK_Event_Msg_game_trace {
public:
    // One kind of report.
    struct Report {
        const char* subOrder;
        int32_t api;
        const char* successText;
        const char* failPrefix;
        const char* transportPrefix;  // followed by the transport's failure text
    };

    static constexpr int kRefusedCode = 30302;
    static constexpr int kSuccessCode = 1;

    static KivoSDK_Event_Msg_game_trace& shareInstance();

    // Sends the report of subOrder; any other sub order does nothing.
    void trace_game_report(const kivo::OptText& subOrder, const kivo::Json& reportDic,
                           const kivo::CommiterPtr& commiter);

    void gameTraceActivateReport(const kivo::Json& reportDic, const kivo::CommiterPtr& commiter);
    void gameTraceStepReport(const kivo::Json& reportDic, const kivo::CommiterPtr& commiter);
    void gameTraceErrReport(const kivo::Json& reportDic, const kivo::CommiterPtr& commiter);
    void gameTraceAdReport(const kivo::Json& reportDic, const kivo::CommiterPtr& commiter);

    // The report of a sub order; nothing for one that is not a report.
    static const Report* reportFor(const kivo::OptText& subOrder);
    // What a report sends besides the common trace parameters: the device information with the
    // arguments over it, and for gameStep the "step_info" text with the network of now.
    static kivo::Json reportParams(const Report& report, const kivo::Json& reportDic);

    KivoSDK_Event_Msg_game_trace(const KivoSDK_Event_Msg_game_trace&) = delete;
    KivoSDK_Event_Msg_game_trace& operator=(const KivoSDK_Event_Msg_game_trace&) = delete;

private:
    KivoSDK_Event_Msg_game_trace() = default;
    void send(const Report& report, const kivo::Json& reportDic, const kivo::CommiterPtr& commiter);
};
