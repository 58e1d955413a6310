/*
 * Checks the arguments of the appsflyer messages and hands them to KivoSDK_Appsflyer_Processor,
 * which does the reporting. The reply object is wrapped in an answer block and a failure block, so
 * the processor can reply later, when the client has finished.
 */
#include "adapters/appsflyer/KivoSDK_Appsflyer_Msgs.h"

#include "adapters/appsflyer/KivoSDK_Appsflyer_Processor.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"

KIVO_REGISTER_CLASS(KivoSDK_Appsflyer_Msg_appsflyer_purchaseEvent)
KIVO_REGISTER_CLASS(KivoSDK_Appsflyer_Msg_appsflyer_customEvent)
KIVO_REGISTER_CLASS(KivoSDK_Appsflyer_Msg_appsflyer_uid)

using kivo::CommiterPtr;
using kivo::OptText;

namespace {

constexpr const char* kPurchaseNameText =
    "包含purchase事件不得从自定义接口进行上报，如需埋购买事件，请与SDK组技术对接";

}  // namespace

void KivoSDK_Appsflyer_Msg_appsflyer_purchaseEvent::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                          const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    // argumentObject was given the reply object along with the text; an empty result ends the
    // message here with no further answer.
    if (!args) return;
    KivoSDK_Appsflyer_Processor::eventReport_purchaseEvent(args, kivo::answerBlock(commiter),
                                                           kivo::failureBlock(commiter));
}

void KivoSDK_Appsflyer_Msg_appsflyer_customEvent::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                        const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    auto name = KivoSDK_Tool::getValueFromDicWithDic(args, "event_key");
    // Has to come before the name is read below, which dereferences the value.
    if (KivoSDK_Tool::isEmpty(name))
        return commiter->commitFail(kivo::kResultMissingArg, std::string("自定义事件key为空"));
    const std::string eventName = name->get<std::string>();
    // Purchases have their own message; unlike the analytics clients, "-" is fine here.
    if (eventName.find("purchase") != std::string::npos) {
        // The text is matched anywhere in the name: "first_purchase_day" is refused with the code
        // that a failed custom event report also uses, and nothing is sent to the client.
        return commiter->commitFail(KivoSDK_Appsflyer_Processor::kCodeCustomFailed,
                                    std::string(kPurchaseNameText));
    }
    // args goes on whole, so "event_key" is still among the values the processor receives.
    KivoSDK_Appsflyer_Processor::eventReport_customEvent(eventName, args, kivo::answerBlock(commiter),
                                                         kivo::failureBlock(commiter));
}

void KivoSDK_Appsflyer_Msg_appsflyer_uid::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                const CommiterPtr& commiter) {
    // The message text is ignored, so the request needs no arguments.
    KivoSDK_Appsflyer_Processor::getAppsFlyerIDWithSucBlock(kivo::answerBlock(commiter),
                                                            kivo::failureBlock(commiter));
}
