#pragma once

#include <atomic>
#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The "trace" handlers; the server component creates them by class name.

namespace kivo {

// trace/gameActivate, gameStep, gameErr, gameAd: the argument object (10101 for text that is not
// a JSON object) goes to the report of the sub order.
class GameTraceDealer : public KivoSDK_MsgSubDealer_Protocol {
public:
    void p_dealMsgWithSubOrder(const OptText& subOrder, const OptText& msg,
                               const CommiterPtr& commiter) override;
};

}  // namespace kivo

class KivoSDK_Event_Msg_trace_gameActivate : public kivo::GameTraceDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Event_Msg_trace_gameActivate, kivo::GameTraceDealer)
    std::string p_getMainOrderStr() override { return "trace"; }
    std::string p_getSubOrderStr() override { return "gameActivate"; }
};

class KivoSDK_Event_Msg_trace_gameStep : public kivo::GameTraceDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Event_Msg_trace_gameStep, kivo::GameTraceDealer)
    std::string p_getMainOrderStr() override { return "trace"; }
    std::string p_getSubOrderStr() override { return "gameStep"; }
};

class KivoSDK_Event_Msg_trace_gameErr : public kivo::GameTraceDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Event_Msg_trace_gameErr, kivo::GameTraceDealer)
    std::string p_getMainOrderStr() override { return "trace"; }
    std::string p_getSubOrderStr() override { return "gameErr"; }
};

class KivoSDK_Event_Msg_trace_gameAd : public kivo::GameTraceDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Event_Msg_trace_gameAd, kivo::GameTraceDealer)
    std::string p_getMainOrderStr() override { return "trace"; }
    std::string p_getSubOrderStr() override { return "gameAd"; }
};

// trace/reReportEnable: {"isEnable"} switches the queueing of reports lost in transport for the
// rest of the launch (each launch starts with it on). Never answers on success.
class KivoSDK_Event_Msg_trace_reReportEnable : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Event_Msg_trace_reReportEnable, KivoSDK_MsgSubDealer_Protocol)
    std::string p_getMainOrderStr() override { return "trace"; }
    std::string p_getSubOrderStr() override { return "reReportEnable"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;

    // Any thread.
    static bool getKivoSDK_ReReportEnable();
    static void setKivoSDK_ReReportEnable(bool enable);
};
