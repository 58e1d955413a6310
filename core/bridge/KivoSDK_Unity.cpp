/*
 * Carries both directions of the engine link. A request text is traced, parsed and split into
 * orders, argument and call identifier, then handed to the facade with a reply object chosen by
 * that identifier. Outgoing data is built as a JSON object of text values and sent to one engine
 * object, with a different method for answers, errors and messages. While no engine framework is
 * set, outgoing messages are dropped without a report.
 */
#include "core/bridge/KivoSDK_Unity.h"

#include "core/KivoSDK.h"
#include "core/bridge/CallIdentifier.h"
#include "core/bridge/KivoSDK_Component_Msg_Event_Tool.h"
#include "core/bridge/KivoSDK_Unity_IOSPlugin.h"
#include "core/bridge/KivoSDK_Unity_MsgCommiter.h"
#include "core/listeners/KivoSDK_Event_Analytic_Listener.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/JsonWriter.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/TraceScrub.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/unity/UnityFramework.h"

using kivo::Json;
using kivo::OptText;

namespace {

// The SDK event of every request the engine sends.
constexpr int kEngineRequestEvent = 10105;

// Registers the parser as a side effect of static initialisation. Both names must match the lookup
// in KivoSDK_Unity_IOSPlugin::pushMsgWithValue letter by letter, or requests do not reach this
// class.
[[maybe_unused]] const bool g_entryRegistered =
    (kivo::registerClassMethod("KivoSDK_Unity", "unityCallFunc:", &KivoSDK_Unity::unityCallFunc), true);

// The argument text travels as it is; a container given in its place is passed on as its text.
OptText argumentText(const Json& request) {
    return kivo::textOrContainerText(kivo::member(request, "args"));
}

// Page and browser addresses go into the trace without their query, which may carry a credential.
OptText traceableRequest(const OptText& request) {
    // Searches the raw text because nothing is parsed yet. A request that mentions webView only in
    // its argument loses its queries too, but just in the trace.
    if (!request || request->find("webView") == std::string::npos) return request;
    return kivo::withoutUrlQueries(*request);
}

}  // namespace

void KivoSDK_Unity::unityCallFunc(const OptText& request) {
    // Tracing comes before parsing, so a request that cannot be read still shows up in the trace.
    if (KivoSDK_Event_Analytic_Listener::hasObservers()) {
        KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(
            kEngineRequestEvent, "【Engine_To_SDK_Msg】\n " + kivo::orNull(traceableRequest(request)));
    }

    auto parsed = KivoSDK_Tool::getJsonWithStr(request);
    if (!parsed) {
        // Without a readable request there is no call identifier to answer, so the failure goes to
        // the engine's error method.
        callSDKErrorWithErrInfo(std::string("消息接收Json格式有误"), kivo::kResultMalformedArgs);
        return;
    }
    const Json& dict = *parsed;
    OptText mainOrder = kivo::textMember(dict, "mainOrder");
    OptText subOrder = kivo::textMember(dict, "subOrder");
    OptText args = argumentText(dict);
    const int64_t callbackId = kivo::callIdentifierOf(dict);

    kivo::CommiterPtr commiter;
    if (callbackId != 0) {
        commiter = std::make_shared<KivoSDK_Unity_MsgCommiter>(callbackId, mainOrder, subOrder, args);
    } else {
        // Identifier 0 means that no answer is wanted. This reply object gets no argument, while
        // the routing call below still passes it on.
        commiter = std::make_shared<KivoSDK_Unity_MsgNoneCommiter>(0, mainOrder, subOrder, std::nullopt);
    }
    KivoSDK::ShareInstance().receiveEngineMsg(mainOrder, subOrder, args, commiter);
}

void KivoSDK_Unity::sendMesToUnityWithUnObj(const std::string& object, const std::string& method,
                                            const OptText& value) {
    auto framework = kivo::UnityFrameworkSlot::get();
    // The message is not kept for later, so anything sent before the framework is set is lost.
    if (!framework) return;
    framework->sendMessageToGOWithName(object, method, value.value_or(""));
}

void KivoSDK_Unity::unityCallBackDealer(int64_t callbackId, const OptText& backMsg) {
    // Code "0" marks success. The identifier is written as text, so 17 goes out as "17".
    Json answer = {
        {"code", "0"}, {"callbackId", kivo::decimal(callbackId)}, {"content", backMsg.value_or("")}};
    sendMesToUnityWithUnObj(kEngineObject, kEngineReceiptMethod, KivoSDK_Tool::getJsonStrWithDic(answer));
}

void KivoSDK_Unity::unityCallbackFail(int64_t callbackId, const OptText& backMsg, int errCode) {
    // Has the same three keys as a success, so only "code" tells them apart; an errCode of 0 would
    // read as a success.
    Json answer = {{"code", kivo::decimal(errCode)},
                   {"callbackId", kivo::decimal(callbackId)},
                   {"content", backMsg.value_or("")}};
    sendMesToUnityWithUnObj(kEngineObject, kEngineReceiptMethod, KivoSDK_Tool::getJsonStrWithDic(answer));
}

void KivoSDK_Unity::callSDKErrorWithErrInfo(const OptText& errInfo, int errCode) {
    // Uses keys of its own and carries no call identifier, since this error answers no particular
    // request.
    Json error = {{"errCode", kivo::decimal(errCode)}, {"errMsg", errInfo.value_or("")}};
    sendMesToUnityWithUnObj(kEngineObject, kEngineErrorMethod, KivoSDK_Tool::getJsonStrWithDic(error));
}

void KivoSDK_Unity::sendMsgToUnity(const OptText& mainOrder, const OptText& subOrder, const OptText& msg) {
    Json message = {{"mainOrder", mainOrder.value_or("")},
                    {"subOrder", subOrder.value_or("")},
                    {"msg", msg.value_or("")}};
    sendMesToUnityWithUnObj(kEngineObject, kEngineMsgMethod, KivoSDK_Tool::getJsonStrWithDic(message));
}

void KivoSDK_Unity::setUnityPasue(bool paused) {
    // The framework is looked up when the block runs on the main queue, not when it is queued, so
    // one removed in between is skipped.
    kivo::MainQueue::shared().async([paused] {
        if (auto framework = kivo::UnityFrameworkSlot::get()) framework->pause(paused);
    });
}
