#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/uikit/ViewHierarchy.h"
#include "platform/ump/UserMessagingPlatform.h"

// The consent service as the SDK uses it. Holds no state of its own; completions come on the
// thread the service calls back on.
class GoogleMobileAdsConsentManager {
public:
    using Completion = std::function<void(const std::optional<kivo::UMPError>& error)>;

    static GoogleMobileAdsConsentManager& sharedInstance();

    // Updates the consent information, then loads and presents the consent form over viewController
    // when the service requires one. A failed update ends gathering with its error, without a form.
    void gatherConsentFromConsentPresentationViewController(
        std::shared_ptr<kivo::UIViewController> viewController, Completion consentGatheringComplete);
    void presentPrivacyOptionsFormFromViewController(std::shared_ptr<kivo::UIViewController> viewController,
                                                     Completion completionHandler);

    bool isPrivacyOptionsRequired() const;
    bool canRequestAds() const;
};
