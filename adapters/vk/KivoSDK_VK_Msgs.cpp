/*
 * Turns the two vk messages into calls on KivoSDK_VK_Processor, wrapping the commiter in an answer
 * block and a failure block.
 */
#include "adapters/vk/KivoSDK_VK_Msgs.h"

#include "adapters/vk/KivoSDK_VK_Processor.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"

using kivo::CommiterPtr;
using kivo::OptText;
using Processor = KivoSDK_VK_Processor;

KIVO_REGISTER_CLASS(KivoSDK_VK_Msg_vk_userInfo)
KIVO_REGISTER_CLASS(KivoSDK_VK_Msg_vk_share)

void KivoSDK_VK_Msg_vk_userInfo::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                       const CommiterPtr& commiter) {
    Processor::ShareInstance().getVKUserInfo(kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}

void KivoSDK_VK_Msg_vk_share::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                    const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    // The text is checked here because the processor copies it into the dialog untested. The image
    // and link are optional and tested there, so a message with a text alone is a complete share.
    if (KivoSDK_Tool::isEmpty(KivoSDK_Tool::getValueFromDicWithDic(*args, "text"))) {
        commiter->commitFail(kivo::kResultMissingArg, std::string("分享文本参数为空"));
        return;
    }
    Processor::shareToVKWithMsg(*args, kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}
