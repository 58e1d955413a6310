/*
 * Turns a kivoacc/userInfo message into a processor login whose two callbacks answer the message's
 * commiter.
 */
#include "adapters/kivoacc/KivoSDK_KivoAcc_Msg_kivoacc_userInfo.h"

#include "adapters/kivoacc/KivoSDK_KivoAcc_Processor.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"

KIVO_REGISTER_CLASS(KivoSDK_KivoAcc_Msg_kivoacc_userInfo)

using kivo::CommiterPtr;
using kivo::OptText;

void KivoSDK_KivoAcc_Msg_kivoacc_userInfo::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                 const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    // Arguments that give no object end the request here, before a browser view opens or the
    // waiting login is touched.
    if (!args) return;
    KivoSDK_KivoAcc_Processor::shareInstance().getUserInfo(*args, kivo::answerBlock(commiter),
                                                           kivo::failureBlock(commiter));
}
