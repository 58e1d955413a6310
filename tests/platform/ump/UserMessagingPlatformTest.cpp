/*
 * Drives SimulatedConsentService through its update, consent-form and privacy-options calls and
 * checks the status, errors and journal they leave. Each call takes a completion from an Outcome.
 * That completion runs when the test clock is run until idle or, once setHoldCompletions(true) is
 * set, one at a time through completePending(). Expectations about a result therefore have to
 * follow the step that delivers it.
 */
#include <gtest/gtest.h>

#include "platform/ump/UserMessagingPlatform.h"
#include "tests/support/TestEnvironment.h"

using kivo::SimulatedConsentService;
using kivo::UMPConsentStatus;
using kivo::UMPError;
using kivo::UMPPrivacyOptionsRequirementStatus;
using Privacy = kivo::UMPPrivacyOptionsRequirementStatus;

namespace {

// The callback from record() captures this, so an Outcome must stay in place and outlive the
// completion. The called flag tells a completion without an error from one that has not run, since
// error is empty in both cases.
struct Outcome {
    bool called = false;
    std::optional<UMPError> error;
    SimulatedConsentService::Completion record() {
        return [this](const std::optional<UMPError>& e) {
            called = true;
            error = e;
        };
    }
};

TEST(SimulatedConsentService, CompletesOnTheMainQueueOutsideTheCall) {
    SimulatedConsentService service;
    EXPECT_EQ(service.consentStatus(), UMPConsentStatus::Unknown);
    EXPECT_FALSE(service.canRequestAds());

    Outcome update;
    service.requestConsentInfoUpdateWithParameters({}, update.record());
    // Has to be checked before the clock runs: the completion is queued, not invoked inside the
    // call.
    EXPECT_FALSE(update.called);
    kivo::test::clock().runUntilIdle();
    EXPECT_TRUE(update.called);
    EXPECT_FALSE(update.error);
    EXPECT_EQ(service.consentStatus(), UMPConsentStatus::NotRequired);
    EXPECT_EQ(service.privacyOptionsRequirementStatus(), Privacy::NotRequired);
    EXPECT_FALSE(service.isConsentFormAvailable());
    EXPECT_TRUE(service.canRequestAds());
}

TEST(SimulatedConsentService, ARequiredFormNeedsAViewControllerAndObtainsConsent) {
    struct Case {
        bool withViewController;
        bool wantError;
        UMPConsentStatus want;
    } cases[] = {{true, false, UMPConsentStatus::Obtained}, {false, true, UMPConsentStatus::Required}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.withViewController);
        SimulatedConsentService service;
        service.setConsentRequired(true);
        // Takes effect with the update and stays Required in both cases, whether or not the form
        // could be presented.
        service.setPrivacyOptionsRequiredAfterUpdate(true);
        Outcome update, form;
        service.requestConsentInfoUpdateWithParameters({}, update.record());
        kivo::test::clock().runUntilIdle();
        EXPECT_TRUE(service.isConsentFormAvailable());
        EXPECT_FALSE(service.canRequestAds());
        // With a controller the status goes from Required to Obtained and no error is passed. With
        // nullptr the completion still runs, but carries an error and leaves the status at
        // Required.
        service.loadAndPresentIfRequiredFromViewController(
            c.withViewController ? kivo::UIViewController::make() : nullptr, form.record());
        kivo::test::clock().runUntilIdle();
        ASSERT_TRUE(form.called);
        EXPECT_EQ(form.error.has_value(), c.wantError);
        EXPECT_EQ(service.consentStatus(), c.want);
        EXPECT_EQ(service.privacyOptionsRequirementStatus(), Privacy::Required);
        EXPECT_EQ(service.journal().lines().back(),
                  std::string("loadAndPresentIfRequiredFromViewController ") +
                      (c.withViewController ? "viewController" : "no viewController"));
    }
}

TEST(SimulatedConsentService, ScriptedErrorsAndHeldCompletions) {
    SimulatedConsentService service;
    service.setUpdateError(UMPError{UMPError::kDomain, UMPError::Network, "offline"});
    service.setHoldCompletions(true);
    Outcome update, privacy;
    service.requestConsentInfoUpdateWithParameters({}, update.record());
    // Nothing is learnt from a failed update.
    EXPECT_EQ(service.consentStatus(), UMPConsentStatus::Unknown);
    service.presentPrivacyOptionsFormFromViewController(nullptr, privacy.record());
    kivo::test::clock().runUntilIdle();
    EXPECT_FALSE(update.called);
    // Running the clock did not deliver the held completions: both calls are still waiting.
    ASSERT_EQ(service.pendingCount(), 2u);

    // Held completions come out in call order, so the first is the update's and the second the
    // privacy form's.
    ASSERT_TRUE(service.completePending());
    ASSERT_TRUE(update.error);
    EXPECT_EQ(update.error->description(), R"(Error Domain=UMPErrorDomain Code=4 "offline")");
    ASSERT_TRUE(service.completePending());
    // The form is offered only where privacy options are required.
    ASSERT_TRUE(privacy.error);
    EXPECT_EQ(privacy.error->code, UMPError::InvalidOperation);
    // With nothing left to deliver, completePending() returns false.
    EXPECT_FALSE(service.completePending());

    // Calls are journalled even when they end in an error.
    EXPECT_EQ(service.journal().lines(),
              (std::vector<std::string>{"requestConsentInfoUpdateWithParameters tagForUnderAgeOfConsent=0",
                                        "presentPrivacyOptionsFormFromViewController no viewController"}));
}

}  // namespace
