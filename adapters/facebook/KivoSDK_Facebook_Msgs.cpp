#include "adapters/facebook/KivoSDK_Facebook_Msgs.h"

#include "adapters/facebook/KivoSDK_Facebook_Processor.h"
#include "adapters/facebook/KivoSDK_Facebook_Share_Processor.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"

using kivo::CommiterPtr;
using kivo::Json;
using kivo::OptText;
using Processor = KivoSDK_Facebook_Processor;

KIVO_REGISTER_CLASS(KivoSDK_FacebookLogin_Msg_facebook_userInfo)
KIVO_REGISTER_CLASS(KivoSDK_Facebook_Msg_facebook_purchaseEvent)
KIVO_REGISTER_CLASS(KivoSDK_Facebook_Msg_facebook_customEvent)
KIVO_REGISTER_CLASS(KivoSDK_Facebook_Msg_facebook_shareImg)
KIVO_REGISTER_CLASS(KivoSDK_Facebook_Msg_facebook_shareLink)

namespace {

// "fb_channle" as an integer: a number, or a text's leading digits; missing is 0 (Facebook).
int64_t channelOf(const Json& args) {
    const Json* value = kivo::member(args, "fb_channle");
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_integer()) return value->get<int64_t>();
    if (value->is_number()) return static_cast<int64_t>(value->get<double>());
    if (value->is_string()) return kivo::longLongValue(value->get_ref<const std::string&>());
    return 0;
}

void share(int64_t type, const OptText& msg, const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    KivoSDK_Facebook_Share_Processor::ShareInstance().shareWithFbChannle(
        channelOf(*args), type, *args, kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}

}  // namespace

void KivoSDK_FacebookLogin_Msg_facebook_userInfo::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                        const CommiterPtr& commiter) {
    Processor::getFacebookUserinfo(kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}

void KivoSDK_Facebook_Msg_facebook_purchaseEvent::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                        const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    Processor::eventReport_purchaseEvent(*args, kivo::answerBlock(commiter), kivo::failureBlock(commiter));
}

void KivoSDK_Facebook_Msg_facebook_customEvent::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                      const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    const auto key = KivoSDK_Tool::getValueFromDicWithDic(*args, "event_key");
    if (KivoSDK_Tool::isEmpty(key)) {
        commiter->commitFail(kivo::kResultMissingArg, std::string("自定义事件key为空"));
        return;
    }
    const std::string name = key->get<std::string>();
    if (!Processor::isAllowedCustomEventName(name)) {
        commiter->commitFail(Processor::kCustomEventFailed, std::string(Processor::kCustomEventNameText));
        return;
    }
    Processor::eventReport_customEvent(name, *args, kivo::answerBlock(commiter),
                                       kivo::failureBlock(commiter));
}

void KivoSDK_Facebook_Msg_facebook_shareImg::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                   const CommiterPtr& commiter) {
    share(1, msg, commiter);
}

void KivoSDK_Facebook_Msg_facebook_shareLink::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                    const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    if (KivoSDK_Tool::isEmpty(kivo::textMember(*args, "link"))) {
        commiter->commitFail(kivo::kResultMissingArg, std::string("参数为空"));
        return;
    }
    share(0, msg, commiter);
}
