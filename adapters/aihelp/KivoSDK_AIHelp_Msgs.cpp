/*
 * Turns the "aihelp" messages into processor calls. A handler that takes arguments parses them
 * first and stops when there is no object; the reply object is then wrapped in an answer block and
 * a failure block, through which the processor replies. The handlers keep no state, and the test
 * for a started client lives in the processor, so argument errors are reported ahead of it.
 */
#include "adapters/aihelp/KivoSDK_AIHelp_Msgs.h"

#include "adapters/aihelp/KivoSDK_AIHelp_Processor.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"

using kivo::CommiterPtr;
using kivo::Json;
using kivo::OptText;
using Processor = KivoSDK_AIHelp_Processor;

KIVO_REGISTER_CLASS(KivoSDK_AIHelp_Msg_aihelp_setUserInfo)
KIVO_REGISTER_CLASS(KivoSDK_AIHelp_Msg_aihelp_cleanUserInfo)
KIVO_REGISTER_CLASS(KivoSDK_AIHelp_Msg_aihelp_showRPA)
KIVO_REGISTER_CLASS(KivoSDK_AIHelp_Msg_aihelp_updateLan)

void KivoSDK_AIHelp_Msg_aihelp_setUserInfo::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                  const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    Processor::setAIHelpWithParam(*args, kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}

void KivoSDK_AIHelp_Msg_aihelp_cleanUserInfo::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                    const CommiterPtr& commiter) {
    // Both text parameters are ignored, so a malformed argument cannot make this message fail.
    Processor::resetUserInfoWithSucCallBack(kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}

void KivoSDK_AIHelp_Msg_aihelp_showRPA::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                              const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    // Neither value is checked here: a missing entrance or welcome text goes on to the processor
    // as an empty optional.
    Processor::showRPAWithEntranceId(kivo::scalarText(*args, "entranceId"),
                                     kivo::scalarText(*args, "welcomeMsg"), kivo::answerBlock(commiter),
                                     kivo::failureBlock(commiter));
}

void KivoSDK_AIHelp_Msg_aihelp_updateLan::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    const OptText lan = kivo::scalarText(*args, "lan");
    // Has to come before the dereference of lan below. An empty language is refused here even when
    // the client has not started.
    if (KivoSDK_Tool::isEmpty(lan)) {
        commiter->commitFail(kivo::kResultMissingArg, std::string("语言参数为空"));
        return;
    }
    Processor::updateAIHelpLanguage(*lan, kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}
