/*
 * Sends the game's reports to the trace service and ties the fate of each one to the failed-report
 * queue. The public methods pick a row of kReports and meet in send, which builds the parameters,
 * has the queue store a copy, and only then posts. A reply deletes that copy and goes on to the
 * commiter; a transport failure or a failing server queues the report for a later heartbeat before
 * the commiter hears of it. The class holds no state of its own: what outlives a call is in the
 * queue and its store.
 */
#include "server/trace/KivoSDK_Event_Msg_game_trace.h"

#include <array>

#include "core/tools/KivoSDK_Tool.h"
#include "server/BackendRequest.h"
#include "server/KivoSDK_PhpApi_Network_Monitor.h"
#include "server/KivoSDK_Server_IP.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_Expand.h"
#include "server/trace/KivoSDK_Event_internal_processor.h"
#include "server/trace/TraceTransport.h"

using kivo::Json;
using kivo::OptText;
using Report = KivoSDK_Event_Msg_game_trace::Report;

namespace {

// The order matters: the four named methods take rows 0 to 3 by position, and reportParams
// recognises a step report by the api of row 1. A row moved or inserted here changes what they
// send.
constexpr std::array<Report, 4> kReports = {{
    {"gameActivate", 23, "游戏激活上报-统计成功", "游戏激活上报-统计失败",
     "【游戏激活事件上报】请求服务端异常。 error_msg:"},
    {"gameStep", 24, "游戏节点上报-统计成功", "游戏节点上报-统计失败",
     "【游戏节点事件上报】请求服务端异常。 error_msg:"},
    {"gameErr", 25, "游戏异常上报-统计成功", "游戏异常上报-统计失败",
     "【游戏异常事件上报】请求服务端异常。 error_msg:"},
    {"gameAd", 26, "广告变现数据上报-统计成功", "广告变现数据上报-统计失败",
     "【广告变现数据上报】请求服务端异常。 error_msg:"},
}};

// The network of the moment, over the caller's "step_info" (an object; anything else is dropped).
std::string stepInfoText(const Json& reportDic) {
    Json stepInfo =
        KivoSDK_Tool::getMutDicWithDic(KivoSDK_Tool::getValueFromDicWithDic(reportDic, "step_info"));
    // Written over the caller's copy, so a nettype or netcode passed in is replaced.
    stepInfo["nettype"] = KivoSDK_PhpApi_Network_Monitor::shareInstance().currentNetworkType();
    stepInfo["netcode"] = KivoSDK_PhpApi_Network_Monitor::getCarrierInfo();
    // Reading the record also starts a fetch while the IP is unknown.
    auto record = KivoSDK_Server_IP::shareInstance().getHttpIPObj();
    // A nation given by the caller survives as long as the region is unknown.
    if (record && record->region) stepInfo["nation"] = *record->region;
    return KivoSDK_Tool::getJsonStrWithDic(stepInfo);
}

}  // namespace

KivoSDK_Event_Msg_game_trace& KivoSDK_Event_Msg_game_trace::shareInstance() {
    static auto* trace = new KivoSDK_Event_Msg_game_trace();
    return *trace;
}

// The result points into kReports, so it stays valid for the life of the process and must not be
// freed.
const Report* KivoSDK_Event_Msg_game_trace::reportFor(const OptText& subOrder) {
    if (!subOrder) return nullptr;
    for (const Report& report : kReports) {
        if (*subOrder == report.subOrder) return &report;
    }
    return nullptr;
}

// For an unknown or absent sub order the commiter gets no answer either.
void KivoSDK_Event_Msg_game_trace::trace_game_report(const OptText& subOrder, const Json& reportDic,
                                                     const kivo::CommiterPtr& commiter) {
    if (const Report* report = reportFor(subOrder)) send(*report, reportDic, commiter);
}

void KivoSDK_Event_Msg_game_trace::gameTraceActivateReport(const Json& reportDic,
                                                           const kivo::CommiterPtr& commiter) {
    send(kReports[0], reportDic, commiter);
}

void KivoSDK_Event_Msg_game_trace::gameTraceStepReport(const Json& reportDic,
                                                       const kivo::CommiterPtr& commiter) {
    send(kReports[1], reportDic, commiter);
}

void KivoSDK_Event_Msg_game_trace::gameTraceErrReport(const Json& reportDic,
                                                      const kivo::CommiterPtr& commiter) {
    send(kReports[2], reportDic, commiter);
}

void KivoSDK_Event_Msg_game_trace::gameTraceAdReport(const Json& reportDic,
                                                     const kivo::CommiterPtr& commiter) {
    send(kReports[3], reportDic, commiter);
}

Json KivoSDK_Event_Msg_game_trace::reportParams(const Report& report, const Json& reportDic) {
    // The device information goes in first, so an argument of the same name wins over it. A
    // reportDic that is not an object adds nothing.
    Json params = KivoSDK_Event_internal_processor::shareInstance().getSysInfoDic();
    if (reportDic.is_object()) {
        for (const auto& [key, value] : reportDic.items()) params[key] = value;
    }
    // Comes last because the loop has just copied the caller's "step_info" as it was. An object
    // such as {"level":3} is replaced here by its JSON text with the network fields added; without
    // a "step_info" the text holds those fields alone.
    if (report.api == kReports[1].api) params["step_info"] = stepInfoText(reportDic);
    return params;
}

void KivoSDK_Event_Msg_game_trace::send(const Report& report, const Json& reportDic,
                                        const kivo::CommiterPtr& commiter) {
    // Built once for both the stored copy and the post, so a report sent again later still carries
    // the network of its first attempt.
    Json params = reportParams(report, reportDic);

    auto request = std::make_shared<kivo::BackendRequest>();
    request->service = ESeviceType::traceUrl;
    request->api = report.api;
    request->successCode = kSuccessCode;
    request->refusedCode = kRefusedCode;
    request->statusPrefix = report.failPrefix;
    request->transportPrefix = report.transportPrefix;
    const std::string successText = report.successText;
    request->answer = [successText](const KivoSDK_PhpApi_Reponse&) -> OptText { return successText; };
    // Kept before it is sent, so that a kill while it travels loses nothing; only a report lost on
    // the way stays for later, a refusal is final. It is queued before the answer, so no report
    // answered as lost can be lost.
    auto* queue = &KivoSDK_Event_Msg_game_trace_Expand::shareInstance();
    auto kept = queue->keepBeforeFirstSend(report.api, params);
    auto lost = [request, commiter, queue, kept, api = report.api, params](const std::string& failMsg) {
        if (kept) {
            queue->firstSendLost(*kept);
        } else {
            // Nothing was stored before the send, because re-reporting was off then. The queue
            // asks the switch again, so the report is kept if it was turned on meanwhile.
            queue->addFailTraceToQueue(api, params);
        }
        request->answerTransportFailure(failMsg, commiter);
    };
    kivo::TraceTransport::post(
        report.api, params,
        [request, commiter, queue, kept, lost](const KivoSDK_PhpApi_ReponsePtr& reponse) {
            if (!reponse) return;
            // A failing server counts as a loss, although a reply came. This has to be decided
            // before firstSendDelivered, which would delete the stored copy.
            if (auto failure = kivo::TraceTransport::serverFailure(*reponse)) {
                lost(*failure);
                return;
            }
            if (kept) queue->firstSendDelivered(*kept);
            request->answerReply(*reponse, commiter);
        },
        lost);
}
