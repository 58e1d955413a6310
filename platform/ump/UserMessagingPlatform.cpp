#include "platform/ump/UserMessagingPlatform.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/InstalledService.h"

namespace kivo {

// With the default domain, code 3 and the text "Not ready" this gives: Error Domain=UMPErrorDomain
// Code=3 "Not ready". Quotes inside the description are not escaped.
std::string UMPError::description() const {
    return "Error Domain=" + domain + " Code=" + std::to_string(code) + " \"" + localizedDescription + "\"";
}

ConsentService& ConsentService::shared() {
    return InstalledService<ConsentService>::global().getOr(
        [] { return std::make_shared<SimulatedConsentService>(); });
}

void ConsentService::install(std::shared_ptr<ConsentService> service) {
    InstalledService<ConsentService>::global().install(std::move(service));
}

namespace {

const char* geographyName(UMPDebugGeography geography) {
    switch (geography) {
        case UMPDebugGeography::EEA:
            return "EEA";
        case UMPDebugGeography::NotEEA:
            return "NotEEA";
        // Leaves the switch so that Disabled and a value outside the enum share the final return,
        // and every path yields a string.
        case UMPDebugGeography::Disabled:
            break;
    }
    return "Disabled";
}

std::string parametersText(const UMPRequestParameters& parameters) {
    std::string text;
    if (const auto& debug = parameters.debugSettings) {
        std::string devices;
        for (const auto& id : debug->testDeviceIdentifiers) devices += (devices.empty() ? "" : ",") + id;
        text = std::string("debugSettings geography=") + geographyName(debug->geography) +
               " testDeviceIdentifiers=" + devices + " ";
    }
    // The debug part ends in a space, so it can be joined directly. Default parameters give just
    // "tagForUnderAgeOfConsent=0".
    return text + "tagForUnderAgeOfConsent=" + (parameters.tagForUnderAgeOfConsent ? "1" : "0");
}

const char* viewControllerText(const std::shared_ptr<UIViewController>& viewController) {
    return viewController ? "viewController" : "no viewController";
}

}  // namespace

void SimulatedConsentService::finish(Completion completion, std::optional<UMPError> error) {
    // An empty completion is dropped here, so it is never held and does not count in pendingCount.
    if (!completion) return;
    // The outcome is captured by value, so changing the scripted errors afterwards does not alter
    // a completion that is already waiting.
    auto run = [completion = std::move(completion), error = std::move(error)] { completion(error); };
    {
        // Testing hold_ and appending happen under one lock, so held completions keep the order in
        // which they got here. The lock is released before anything is posted to the main queue.
        std::lock_guard lock(mutex_);
        if (hold_) {
            pending_.push_back(std::move(run));
            return;
        }
    }
    MainQueue::shared().async(std::move(run));
}

void SimulatedConsentService::requestConsentInfoUpdateWithParameters(const UMPRequestParameters& parameters,
                                                                     Completion completion) {
    journal_.record("requestConsentInfoUpdateWithParameters", parametersText(parameters));
    std::optional<UMPError> error;
    {
        std::lock_guard lock(mutex_);
        // The scripted error is copied, not consumed: each update fails until setUpdateError
        // clears it. A failed update leaves consent, form availability and privacy options as they
        // were.
        error = updateError_;
        if (!error) {
            // An update learns what the player's region needs; consent already given stays.
            if (consent_ != UMPConsentStatus::Obtained)
                consent_ = consentRequired_ ? UMPConsentStatus::Required : UMPConsentStatus::NotRequired;
            // This follows the scripted requirement even when consent was already given: with
            // Obtained stored and consent required, the status stays Obtained and the form still
            // becomes available.
            formAvailable_ = consentRequired_;
            privacyOptions_ = privacyRequiredAfterUpdate_ ? UMPPrivacyOptionsRequirementStatus::Required
                                                          : UMPPrivacyOptionsRequirementStatus::NotRequired;
        }
    }
    finish(std::move(completion), std::move(error));
}

void SimulatedConsentService::loadAndPresentIfRequiredFromViewController(
    std::shared_ptr<UIViewController> viewController, Completion completion) {
    journal_.record("loadAndPresentIfRequiredFromViewController", viewControllerText(viewController));
    std::optional<UMPError> error;
    {
        std::lock_guard lock(mutex_);
        error = formError_;
        // A scripted error wins over the other checks. A missing view controller matters only
        // while consent is Required; in the other states the call succeeds and changes nothing.
        if (!error && consent_ == UMPConsentStatus::Required) {
            if (!viewController) {
                error = UMPError{UMPError::kDomain, UMPError::InvalidOperation,
                                 "No view controller to present from."};
            } else {
                // Stands for the player completing the form. It is set before the completion is
                // queued, so canRequestAds already answers true when the completion runs.
                consent_ = UMPConsentStatus::Obtained;
            }
        }
    }
    if (!error && viewController) Console::log("Consent: would show the consent form");
    finish(std::move(completion), std::move(error));
}

void SimulatedConsentService::presentPrivacyOptionsFormFromViewController(
    std::shared_ptr<UIViewController> viewController, Completion completion) {
    journal_.record("presentPrivacyOptionsFormFromViewController", viewControllerText(viewController));
    std::optional<UMPError> error;
    {
        std::lock_guard lock(mutex_);
        error = privacyFormError_;
        // Unknown is refused as well as NotRequired, so a successful update with privacy options
        // scripted as required, or a matching setStoredState, has to come first.
        if (!error && privacyOptions_ != UMPPrivacyOptionsRequirementStatus::Required)
            error = UMPError{UMPError::kDomain, UMPError::InvalidOperation,
                             "Privacy options form is not required."};
    }
    if (!error) Console::log("Consent: would show the privacy options form");
    finish(std::move(completion), std::move(error));
}

UMPConsentStatus SimulatedConsentService::consentStatus() const {
    std::lock_guard lock(mutex_);
    return consent_;
}

bool SimulatedConsentService::isConsentFormAvailable() const {
    std::lock_guard lock(mutex_);
    return formAvailable_;
}

UMPPrivacyOptionsRequirementStatus SimulatedConsentService::privacyOptionsRequirementStatus() const {
    std::lock_guard lock(mutex_);
    return privacyOptions_;
}

bool SimulatedConsentService::canRequestAds() const {
    std::lock_guard lock(mutex_);
    // Unknown counts as no, so ads are refused until an update succeeds or a stored state allows
    // them.
    return consent_ == UMPConsentStatus::Obtained || consent_ == UMPConsentStatus::NotRequired;
}

void SimulatedConsentService::setUpdateError(std::optional<UMPError> error) {
    std::lock_guard lock(mutex_);
    updateError_ = std::move(error);
}

void SimulatedConsentService::setFormError(std::optional<UMPError> error) {
    std::lock_guard lock(mutex_);
    formError_ = std::move(error);
}

void SimulatedConsentService::setPrivacyOptionsFormError(std::optional<UMPError> error) {
    std::lock_guard lock(mutex_);
    privacyFormError_ = std::move(error);
}

// Takes effect at the next successful update; the current status and form availability stay as
// they are.
void SimulatedConsentService::setConsentRequired(bool required) {
    std::lock_guard lock(mutex_);
    consentRequired_ = required;
}

void SimulatedConsentService::setPrivacyOptionsRequiredAfterUpdate(bool required) {
    std::lock_guard lock(mutex_);
    privacyRequiredAfterUpdate_ = required;
}

void SimulatedConsentService::setStoredState(UMPConsentStatus consent,
                                             UMPPrivacyOptionsRequirementStatus privacyOptions) {
    std::lock_guard lock(mutex_);
    consent_ = consent;
    privacyOptions_ = privacyOptions;
}

// Turning the hold off affects later completions only. Those already held stay queued until
// completePending is called for each.
void SimulatedConsentService::setHoldCompletions(bool hold) {
    std::lock_guard lock(mutex_);
    hold_ = hold;
}

size_t SimulatedConsentService::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

bool SimulatedConsentService::completePending() {
    std::function<void()> run;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return false;
        // The completion is taken out of the queue and run after the lock is released, because it
        // may call back into this service and the mutex is not recursive.
        run = std::move(pending_.front());
        pending_.erase(pending_.begin());
    }
    run();
    return true;
}

}  // namespace kivo
