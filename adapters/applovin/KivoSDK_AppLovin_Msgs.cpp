/*
 * Answers the maxAd messages that start the client, close a banner or MREC view, or open the
 * mediation debugger. The close messages know no ad handler: they post
 * KivoNotification_Close_MAXAD, and the handler of the named type hides its view.
 */
#include "adapters/applovin/KivoSDK_AppLovin_Msgs.h"

#include "adapters/applovin/KivoSDK_AppLovin_Msg_MAXAd_Base.h"
#include "adapters/applovin/KivoSDK_AppLovin_Processor.h"
#include "platform/applovin/AppLovinSdk.h"
#include "platform/foundation/NotificationCenter.h"

using kivo::CommiterPtr;
using kivo::OptText;

KIVO_REGISTER_CLASS(KivoSDK_AppLovin_Msg_maxAd_init)
KIVO_REGISTER_CLASS(KivoSDK_AppLovin_Msg_maxAd_closeMREC)
KIVO_REGISTER_CLASS(KivoSDK_AppLovin_Msg_maxAd_closeBanner)
KIVO_REGISTER_CLASS(KivoSDK_AppLovin_Msg_maxAd_showMediationDebugger)

namespace {

// type has to equal the handler's b_getSubOrderStr, "banner" or "mrec", and not the message's own
// sub order such as "closeMREC".
void closeAdView(const std::string& type) {
    kivo::NotificationCenter::defaultCenter().post(KivoNotification_Close_MAXAD, {},
                                                   kivo::UserInfo{{"maxAd_type", type}});
}

}  // namespace

void KivoSDK_AppLovin_Msg_maxAd_init::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                            const CommiterPtr& commiter) {
    // Both callbacks hold commiter by value, since the success can arrive from the client after
    // this method has returned and its reference parameter is gone.
    KivoSDK_AppLovin_Processor::initThirdSDK(
        [commiter](const OptText& msg) { commiter->commitCallbackMsg(msg); },
        [commiter](int code, const OptText& failMsg) { commiter->commitFail(code, failMsg); });
}

void KivoSDK_AppLovin_Msg_maxAd_closeMREC::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                 const CommiterPtr& commiter) {
    closeAdView("mrec");
    // Sent without asking whether a view was there, so closing twice gives the same answer.
    commiter->commitCallbackMsg(std::string("mrec广告关闭成功"));
}

void KivoSDK_AppLovin_Msg_maxAd_closeBanner::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                   const CommiterPtr& commiter) {
    closeAdView("banner");
    commiter->commitCallbackMsg(std::string("横幅广告关闭成功"));
}

void KivoSDK_AppLovin_Msg_maxAd_showMediationDebugger::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                             const CommiterPtr& commiter) {
    // The status is true once a start has been asked for, so this can pass before the client
    // reports completion.
    if (!KivoSDK_AppLovin_Processor::getInitStatus()) {
        commiter->commitFail(KivoSDK_AppLovin_Processor::kCodeInitFailed,
                             std::string(KivoSDK_AppLovin_Processor::kNotInitialisedText));
        return;
    }
    kivo::ALSdk::shared().showMediationDebugger();
    commiter->commitCallbackMsg(std::string("网络中介调试器打开成功"));
}
