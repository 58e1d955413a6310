/*
 * Wraps the consent service in one shared object: gathering runs an information update and then,
 * if that succeeded, the form step, each continuing in the other's callback. The remaining methods
 * pass straight through to the service, which holds all consent state, so their answers can change
 * after an update or a form.
 */
#include "adapters/ump/GoogleMobileAdsConsentManager.h"

using kivo::ConsentService;

GoogleMobileAdsConsentManager& GoogleMobileAdsConsentManager::sharedInstance() {
    static auto* instance = new GoogleMobileAdsConsentManager();
    return *instance;
}

void GoogleMobileAdsConsentManager::gatherConsentFromConsentPresentationViewController(
    std::shared_ptr<kivo::UIViewController> viewController, Completion consentGatheringComplete) {
    kivo::UMPRequestParameters parameters;
    // No test device and no forced geography: the player's real region decides.
    parameters.debugSettings = kivo::UMPDebugSettings{};
    // The callback owns the view controller and the completion, which keeps both alive until the
    // update ends. The completion runs once on either path: with the update's error, or with the
    // form step's result, where no value means success.
    ConsentService::shared().requestConsentInfoUpdateWithParameters(
        parameters,
        [viewController = std::move(viewController),
         complete = std::move(consentGatheringComplete)](const std::optional<kivo::UMPError>& error) {
            if (error) {
                if (complete) complete(error);
                return;
            }
            ConsentService::shared().loadAndPresentIfRequiredFromViewController(
                viewController, [complete](const std::optional<kivo::UMPError>& formError) {
                    if (complete) complete(formError);
                });
        });
}

void GoogleMobileAdsConsentManager::presentPrivacyOptionsFormFromViewController(
    std::shared_ptr<kivo::UIViewController> viewController, Completion completionHandler) {
    ConsentService::shared().presentPrivacyOptionsFormFromViewController(std::move(viewController),
                                                                         std::move(completionHandler));
}

bool GoogleMobileAdsConsentManager::isPrivacyOptionsRequired() const {
    // Any other status, including one not yet known, counts as not required.
    return ConsentService::shared().privacyOptionsRequirementStatus() ==
           kivo::UMPPrivacyOptionsRequirementStatus::Required;
}

bool GoogleMobileAdsConsentManager::canRequestAds() const {
    return ConsentService::shared().canRequestAds();
}
