/*
 * Answers the engine under the request's call identifier, then traces the outcome, then lets the
 * base class complete the commit, for success and failure alike.
 */
#include "core/bridge/KivoSDK_Unity_MsgCommiter.h"

#include "core/bridge/KivoSDK_Component_Msg_Event_Tool.h"
#include "core/bridge/KivoSDK_Unity.h"

void KivoSDK_Unity_MsgCommiter::commitCallbackMsg(const kivo::OptText& msg) {
    // The engine gets the message unchanged; scrubbing applies to the trace alone.
    KivoSDK_Unity::unityCallBackDealer(o_callbackId(), msg);
    KivoSDK_Component_Msg_Event_Tool::sendDealSucMsg(msg, o_mainOrder(), o_subOrder(), o_arg(),
                                                     std::string("【EngineToSDK】"));
    // The base sends the commit notification, so an override that leaves this out would suppress
    // it.
    KivoSDK_MsgCommiter_Base::commitCallbackMsg(msg);
}

void KivoSDK_Unity_MsgCommiter::commitFail(int code, const kivo::OptText& failMsg) {
    KivoSDK_Unity::unityCallbackFail(o_callbackId(), failMsg, code);
    KivoSDK_Component_Msg_Event_Tool::sendDealFailMsg(code, failMsg, o_mainOrder(), o_subOrder(), o_arg(),
                                                      std::string("【SDKToEngine】"));
    KivoSDK_MsgCommiter_Base::commitFail(code, failMsg);
}
