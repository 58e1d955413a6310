#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/CallJournal.h"
#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

// The consent service: the consent information of the player, its update, the consent form and the
// privacy options form. Calls go to the installed ConsentService; by default a
// SimulatedConsentService.

enum class UMPDebugGeography { Disabled = 0, EEA = 1, NotEEA = 2 };

// Settings for testing the service; a fresh object sets nothing.
struct UMPDebugSettings {
    std::vector<std::string> testDeviceIdentifiers;
    UMPDebugGeography geography = UMPDebugGeography::Disabled;
};

struct UMPRequestParameters {
    std::optional<UMPDebugSettings> debugSettings;
    bool tagForUnderAgeOfConsent = false;
};

struct UMPError {
    static constexpr const char* kDomain = "UMPErrorDomain";
    enum Code : int64_t { Internal = 1, InvalidAppID = 2, InvalidOperation = 3, Network = 4, TimeOut = 5 };

    std::string domain = kDomain;
    int64_t code = Internal;
    std::string localizedDescription;

    // As "%@" writes an error: Error Domain=<domain> Code=<code> "<localized description>".
    std::string description() const;
};

enum class UMPConsentStatus { Unknown = 0, Required = 1, NotRequired = 2, Obtained = 3 };
enum class UMPPrivacyOptionsRequirementStatus { Unknown = 0, Required = 1, NotRequired = 2 };

class ConsentService {
public:
    // Nothing on success.
    using Completion = std::function<void(const std::optional<UMPError>& error)>;

    virtual ~ConsentService() = default;

    // The installed one; by default a SimulatedConsentService.
    static ConsentService& shared();
    // Makes service the shared one; the previous one stays alive.
    static void install(std::shared_ptr<ConsentService> service);

    // Asks for the player's current consent information; completion once, on a thread of the
    // service's choosing.
    virtual void requestConsentInfoUpdateWithParameters(const UMPRequestParameters& parameters,
                                                        Completion completion) = 0;
    // Loads the consent form and presents it over viewController when consent is required; the
    // completion comes once the form is dismissed, or at once when none was needed.
    virtual void loadAndPresentIfRequiredFromViewController(std::shared_ptr<UIViewController> viewController,
                                                            Completion completion) = 0;
    // Presents the privacy options form; the completion comes once it is dismissed.
    virtual void presentPrivacyOptionsFormFromViewController(std::shared_ptr<UIViewController> viewController,
                                                             Completion completion) = 0;

    virtual UMPConsentStatus consentStatus() const = 0;
    virtual bool isConsentFormAvailable() const = 0;
    virtual UMPPrivacyOptionsRequirementStatus privacyOptionsRequirementStatus() const = 0;
    virtual bool canRequestAds() const = 0;
};

// Shows no form. On its own it behaves like a service outside the regions that need consent: the
// update succeeds on the main queue, no form is required, ads may be requested. Tests script the
// outcome of each step, read the journal of calls, and may hold completions to run them later on
// any thread.
class SimulatedConsentService : public ConsentService {
public:
    void requestConsentInfoUpdateWithParameters(const UMPRequestParameters& parameters,
                                                Completion completion) override;
    void loadAndPresentIfRequiredFromViewController(std::shared_ptr<UIViewController> viewController,
                                                    Completion completion) override;
    void presentPrivacyOptionsFormFromViewController(std::shared_ptr<UIViewController> viewController,
                                                     Completion completion) override;

    UMPConsentStatus consentStatus() const override;
    bool isConsentFormAvailable() const override;
    UMPPrivacyOptionsRequirementStatus privacyOptionsRequirementStatus() const override;
    bool canRequestAds() const override;

    // Driver: the outcome of the next calls of each operation (nothing = success).
    void setUpdateError(std::optional<UMPError> error);
    void setFormError(std::optional<UMPError> error);
    void setPrivacyOptionsFormError(std::optional<UMPError> error);
    // What a successful update learns: whether the player must give consent, and whether privacy
    // options must be offered.
    void setConsentRequired(bool required);
    void setPrivacyOptionsRequiredAfterUpdate(bool required);
    // The stored state of an earlier run, known before any update.
    void setStoredState(UMPConsentStatus consent, UMPPrivacyOptionsRequirementStatus privacyOptions);

    // While held, completions wait for completePending instead of running on the main queue.
    void setHoldCompletions(bool hold);
    size_t pendingCount() const;
    // Runs the oldest held completion on the calling thread; false when there is none.
    bool completePending();

    // One call per request, named as above. The update's detail is its parameters,
    // "debugSettings geography=<Disabled|EEA|NotEEA> testDeviceIdentifiers=<a,b> " (when set) then
    // "tagForUnderAgeOfConsent=<0|1>"; a form's detail is "viewController" or "no viewController".
    const CallJournal& journal() const { return journal_; }

private:
    // Queues or runs later the completion of an operation whose outcome is already decided.
    void finish(Completion completion, std::optional<UMPError> error);

    mutable std::mutex mutex_;
    std::optional<UMPError> updateError_;
    std::optional<UMPError> formError_;
    std::optional<UMPError> privacyFormError_;
    bool consentRequired_ = false;
    bool privacyRequiredAfterUpdate_ = false;
    UMPConsentStatus consent_ = UMPConsentStatus::Unknown;
    UMPPrivacyOptionsRequirementStatus privacyOptions_ = UMPPrivacyOptionsRequirementStatus::Unknown;
    bool formAvailable_ = false;
    bool hold_ = false;
    std::vector<std::function<void()>> pending_;
    CallJournal journal_;
};

}  // namespace kivo
