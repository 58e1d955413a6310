/*
 * Turns "trace" messages into game reports, or into a change of one process-wide switch. The four
 * game handlers share a single method that parses the argument object and passes it on with the
 * sub order, while the reReportEnable handler stores its flag in an atomic that the static getter
 * reads.
 */
#include "server/trace/KivoSDK_Event_Msgs.h"

#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/BoolValue.h"
#include "platform/foundation/ResetForTesting.h"
#include "server/BackendRequest.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace.h"

using kivo::CommiterPtr;
using kivo::OptText;

// Handlers are created by class name, so a new one needs its own line here.
KIVO_REGISTER_CLASS(KivoSDK_Event_Msg_trace_gameActivate)
KIVO_REGISTER_CLASS(KivoSDK_Event_Msg_trace_gameStep)
KIVO_REGISTER_CLASS(KivoSDK_Event_Msg_trace_gameErr)
KIVO_REGISTER_CLASS(KivoSDK_Event_Msg_trace_gameAd)
KIVO_REGISTER_CLASS(KivoSDK_Event_Msg_trace_reReportEnable)

namespace {

std::atomic<bool> g_reReportEnable{true};

}  // namespace

namespace kivo {

void GameTraceDealer::p_dealMsgWithSubOrder(const OptText& subOrder, const OptText& msg,
                                            const CommiterPtr& commiter) {
    std::optional<Json> args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    // The sub order is what tells the four inheriting handlers apart here.
    KivoSDK_Event_Msg_game_trace::shareInstance().trace_game_report(subOrder, *args, commiter);
}

}  // namespace kivo

void KivoSDK_Event_Msg_trace_reReportEnable::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                   const CommiterPtr& commiter) {
    std::optional<kivo::Json> args = kivo::argumentObject(msg, commiter);
    // Arguments that yield no object leave the switch as it was.
    if (!args) return;
    const kivo::Json* isEnable = kivo::member(*args, "isEnable");
    // A missing member counts as false: {} switches re-reporting off, just as a false "isEnable"
    // does.
    setKivoSDK_ReReportEnable(isEnable && kivo::boolValue(*isEnable));
}

bool KivoSDK_Event_Msg_trace_reReportEnable::getKivoSDK_ReReportEnable() {
    return g_reReportEnable.load();
}

void KivoSDK_Event_Msg_trace_reReportEnable::setKivoSDK_ReReportEnable(bool enable) {
    g_reReportEnable.store(enable);
}

// Restores the same value as the initialiser of g_reReportEnable; change both together.
KIVO_RESET_FOR_TESTING(kivo::ResetStage::Server,
                       [] { KivoSDK_Event_Msg_trace_reReportEnable::setKivoSDK_ReReportEnable(true); });
