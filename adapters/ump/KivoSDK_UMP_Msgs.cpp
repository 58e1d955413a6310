/*
 * Answers two engine messages through the consent manager: one presents the privacy options form
 * and replies when the service calls back, the other replies at once with whether that form is
 * required.
 */
#include "adapters/ump/KivoSDK_UMP_Msgs.h"

#include "adapters/ump/GoogleMobileAdsConsentManager.h"
#include "core/tools/KivoSDK_ViewTool.h"

KIVO_REGISTER_CLASS(KivoSDK_UMP_Msg_ump_show)
KIVO_REGISTER_CLASS(KivoSDK_UMP_Msg_ump_isPrivacy)

void KivoSDK_UMP_Msg_ump_show::p_dealMsgWithSubOrder(const kivo::OptText&, const kivo::OptText&,
                                                     const kivo::CommiterPtr& commiter) {
    GoogleMobileAdsConsentManager::sharedInstance().presentPrivacyOptionsFormFromViewController(
        KivoSDK_ViewTool::getPresentedViewController(),
        [commiter](const std::optional<kivo::UMPError>& error) {
            // Without a commiter the form is still presented; only the reply is dropped.
            if (!commiter) return;
            if (error) {
                commiter->commitFail(kFailCode, error->description());
            } else {
                commiter->commitCallbackMsg(std::string("展示成功"));
            }
        });
}

void KivoSDK_UMP_Msg_ump_isPrivacy::p_dealMsgWithSubOrder(const kivo::OptText&, const kivo::OptText&,
                                                          const kivo::CommiterPtr& commiter) {
    if (!commiter) return;
    // The bool becomes an int, so the reply is the text "1" when required and "0" otherwise.
    const int required = GoogleMobileAdsConsentManager::sharedInstance().isPrivacyOptionsRequired();
    commiter->commitCallbackMsg(std::to_string(required));
}
