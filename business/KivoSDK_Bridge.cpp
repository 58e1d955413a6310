/*
 * Sends messages from inside the SDK through the same facade that receives the engine's, and
 * returns each answer to a pair of callbacks. CallKivoSDK numbers the message, packs the callbacks
 * into a commiter and hands it over; the handler answers through that commiter, which turns to the
 * callback first, then traces the outcome and calls the base class. A separate helper builds a
 * dictionary from an earlier value plus one key.
 */
#include "business/KivoSDK_Bridge.h"

#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Component_Msg_Event_Tool.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::OptText;

std::atomic<int32_t> KivoSDK_Bridge::callbackId_{9000};

void KivoSDK_Bridge_MsgCommiter::setBackCallWithSucBlock(KivoSDK_SucBlock sucBlock,
                                                         KivoSDK_FailBlock failBlock) {
    sucBlock_ = std::move(sucBlock);
    failBlock_ = std::move(failBlock);
}

void KivoSDK_Bridge_MsgCommiter::commitCallbackMsg(const OptText& msg) {
    // The exchange sets the flag and reads its old value in one atomic step, so of two threads
    // answering at once only one gets past this line. commitFail tests the same flag, so a failure
    // after a success is dropped too.
    if (committed_.exchange(true)) return;
    // The next step of the flow goes first, so a chain's traces appear innermost first.
    if (o_subOrder() && sucBlock_) sucBlock_(msg);
    KivoSDK_Component_Msg_Event_Tool::sendDealSucMsg(msg, o_mainOrder(), o_subOrder(), o_arg(),
                                                     std::string("【Bus_EngineToSDK】"));
    KivoSDK_MsgCommiter_Base::commitCallbackMsg(msg);
}

void KivoSDK_Bridge_MsgCommiter::commitFail(int code, const OptText& failMsg) {
    if (committed_.exchange(true)) return;
    if (failBlock_) failBlock_(code, failMsg);
    KivoSDK_Component_Msg_Event_Tool::sendDealFailMsg(code, failMsg, o_mainOrder(), o_subOrder(), o_arg(),
                                                      std::string("【Bus_SDKToEngine】"));
    KivoSDK_MsgCommiter_Base::commitFail(code, failMsg);
}

KivoSDK_Bridge::Args::Args(const Json& value) {
    if (value.is_object()) {
        text_ = KivoSDK_Tool::getJsonStrWithDic(value);
    } else if (value.is_string()) {
        text_ = value.get<std::string>();
    } else if (!value.is_null()) {
        // Numbers, booleans and arrays end up here; a null leaves text_ unset, the same as passing
        // nothing.
        text_ = kivo::describe(value);
    }
}

void KivoSDK_Bridge::CallKivoSDK(const OptText& mainOrder, const OptText& subOrder, const Args& args,
                                 KivoSDK_SucBlock susBlock, KivoSDK_FailBlock failBlock) {
    // fetch_add returns the value before the increment, so the first message carries 9000 and the
    // next 9001, and concurrent senders get different numbers.
    const int32_t callbackId = callbackId_.fetch_add(1);
    auto commiter =
        std::make_shared<KivoSDK_Bridge_MsgCommiter>(callbackId, mainOrder, subOrder, args.text());
    // This has to precede receiveEngineMsg, because a handler may answer within that call.
    commiter->setBackCallWithSucBlock(std::move(susBlock), std::move(failBlock));
    KivoSDK::ShareInstance().receiveEngineMsg(mainOrder, subOrder, args.text(), commiter);
}

Json KivoSDK_Bridge::addNewParamWithOldValueInfo(const std::optional<Json>& oldValue, const OptText& newKey,
                                                 const std::optional<Json>& newValue) {
    std::optional<Json> parsed;
    if (!oldValue || oldValue->is_null()) {
        parsed = KivoSDK_Tool::getJsonWithStr(std::nullopt);
    } else if (oldValue->is_string()) {
        parsed = KivoSDK_Tool::getJsonWithStr(oldValue->get<std::string>());
    } else if (oldValue->is_object()) {
        parsed = *oldValue;
    }
    // Besides text that does not parse, a number, boolean or array passed as oldValue leaves
    // parsed unset, so an oldValue of 5 gives {} without newKey.
    if (!parsed) return Json::object();
    Json dic = KivoSDK_Tool::getMutDicWithDic(parsed);
    dic[KivoSDK_Tool::isEntiyWithKey(newKey)] = KivoSDK_Tool::isEntiyWithKey(newValue);
    return dic;
}

int32_t KivoSDK_Bridge::nextCallbackIdForTesting() {
    return callbackId_.load();
}

void KivoSDK_Bridge::resetForTesting() {
    callbackId_ = 9000;
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Flow, [] { KivoSDK_Bridge::resetForTesting(); });
