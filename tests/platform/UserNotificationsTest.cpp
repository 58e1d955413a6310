/*
 * Exercises the simulated notification centre and the simulated MTPush client. Nothing here waits
 * in real time: the tests move a shared test clock, which both fires timed notifications and runs
 * work queued for later. For the centre, results are read from its own lists and from a delegate
 * that logs identifiers. For the push client, they are read from callbacks that append to local
 * vectors, so order of arrival is part of what is checked.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/dispatch/MainQueue.h"
#include "platform/mtpush/MTPushClient.h"
#include "platform/uikit/UIApplication.h"
#include "platform/usernotifications/UserNotifications.h"
#include "tests/support/TestEnvironment.h"

using kivo::SimulatedMTPushClient;
using kivo::SimulatedNotificationCenter;
using kivo::UNAuthorizationStatus;
using kivo::UNNotification;
using kivo::UNNotificationRequest;

namespace {

// Records what the centre hands its delegate.
class RecordingDelegate : public kivo::UNUserNotificationCenterDelegate {
public:
    void userNotificationCenter_willPresentNotification(const UNNotification& n,
                                                        std::function<void(unsigned)> completion) override {
        // Logs the identifier before completing, and answers with the alert option, which the test
        // later reads back through lastPresentationOptions().
        presented.push_back(n.request.identifier);
        completion(kivo::UNNotificationPresentationOptionAlert);
    }
    void userNotificationCenter_didReceiveNotificationResponse(const kivo::UNNotificationResponse& r,
                                                               std::function<void()> completion) override {
        tapped.push_back(r.notification.request.identifier);
        completion();
    }
    std::vector<std::string> presented, tapped;
};

// Builds a request whose trigger is left unset when seconds is zero or negative, so request("a",
// 10) gets a ten second trigger and request("a", 0) gets none.
UNNotificationRequest request(const std::string& id, double seconds) {
    UNNotificationRequest r;
    r.identifier = id;
    if (seconds > 0) r.trigger = kivo::UNTimeIntervalNotificationTrigger{seconds, false};
    return r;
}

TEST(SimulatedNotificationCenter, TheUserIsAskedOnceAndTheAnswerStays) {
    auto center = std::make_shared<SimulatedNotificationCenter>();
    // The simulated user's answer has to be scripted before the first request, because that
    // request fixes the status.
    center->setAnswerToAuthorization(UNAuthorizationStatus::Denied);
    std::vector<bool> granted;
    center->requestAuthorizationWithOptions(15, [&](bool g, const auto&) { granted.push_back(g); });
    // Changing the scripted answer now must have no effect: the second request still reports
    // false, and the settings still say Denied.
    center->setAnswerToAuthorization(UNAuthorizationStatus::Authorized);
    center->requestAuthorizationWithOptions(15, [&](bool g, const auto&) { granted.push_back(g); });
    EXPECT_EQ(granted, (std::vector<bool>{false, false}));
    UNAuthorizationStatus status{};
    center->getNotificationSettingsWithCompletionHandler(
        [&](const auto& s) { status = s.authorizationStatus; });
    EXPECT_EQ(status, UNAuthorizationStatus::Denied);
}

TEST(SimulatedNotificationCenter, RequestsFireOnTimeAndOnlyTheActiveAppHearsThem) {
    auto center = std::make_shared<SimulatedNotificationCenter>();
    auto delegate = std::make_shared<RecordingDelegate>();
    center->setDelegate(delegate);
    auto& app = kivo::UIApplication::sharedApplication();
    app.setApplicationState(kivo::UIApplicationState::Background);

    // At time 0 three requests go in. The second "a" takes the place of the first and moves its
    // due time from 10 to 20, and "b" is then withdrawn. At time 10 nothing is therefore due, and
    // one request is still pending.
    center->addNotificationRequest(request("a", 10), nullptr);
    center->addNotificationRequest(request("b", 10), nullptr);
    center->addNotificationRequest(request("a", 20), nullptr);  // replaces the first "a"
    center->removePendingNotificationRequestsWithIdentifiers({"b"});
    kivo::test::clock().advance(10);
    EXPECT_TRUE(center->delivered().empty());
    ASSERT_EQ(center->pending().size(), 1u);

    // The app must be active before the clock reaches 20, since the delegate is expected to be
    // asked about presentation when "a" fires.
    app.setApplicationState(kivo::UIApplicationState::Active);
    kivo::test::clock().advance(10);
    ASSERT_EQ(center->delivered().size(), 1u);
    EXPECT_EQ(delegate->presented, (std::vector<std::string>{"a"}));
    EXPECT_EQ(center->lastPresentationOptions(), kivo::UNNotificationPresentationOptionAlert);

    EXPECT_TRUE(center->tap(center->delivered()[0]));
    EXPECT_EQ(delegate->tapped, (std::vector<std::string>{"a"}));

    // The scripted failure is used up by one call: the first removal throws, and the same removal
    // straight after it goes through.
    center->failNextRemoval("locked");
    EXPECT_THROW(center->removePendingNotificationRequestsWithIdentifiers({"a"}), std::runtime_error);
    EXPECT_NO_THROW(center->removePendingNotificationRequestsWithIdentifiers({"a"}));
}

TEST(SimulatedMTPushClient, AnswersOnTheMainQueueAndNeedsSetUpAndAToken) {
    SimulatedMTPushClient client;
    std::vector<int> codes;
    std::vector<std::string> ids;
    // Appends to both vectors on each answer, so codes[i] and ids[i] belong to the same request.
    // An absent identifier is stored as an empty string.
    auto regid = [&](int code, const std::optional<std::string>& id) {
        codes.push_back(code);
        ids.push_back(id.value_or(""));
    };
    client.registrationIDCompletionHandler(regid);
    EXPECT_TRUE(codes.empty());  // never inside the call
    // Delivers the answer to the request made before set-up, so that it is settled before
    // setupWithOption changes the client's state.
    kivo::test::clock().runUntilIdle();
    client.setupWithOption(kivo::Json::object(), "key", "App Store", true, "");
    // This request is made before the token is registered but answered after it, and kNoToken is
    // still expected. The result is thus decided when the call is made, and only its delivery
    // waits for the queue.
    client.registrationIDCompletionHandler(regid);
    client.registerDeviceToken({1, 2});
    client.registrationIDCompletionHandler(regid);
    client.registrationIDCompletionHandler(regid);
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(codes,
              (std::vector<int>{SimulatedMTPushClient::kNotSetUp, SimulatedMTPushClient::kNoToken, 0, 0}));
    // Entries 0 and 1 belong to the failed requests, so 2 and 3 are the ones made with a token.
    // Both must carry the same identifier.
    EXPECT_FALSE(ids[2].empty());
    EXPECT_EQ(ids[2], ids[3]);

    // Checks both edges of the tag length: the empty tag and the one of 41 characters are dropped,
    // while the one of 40 is kept.
    EXPECT_EQ(client.filterValidTags({"", "ok", std::string(41, 'x'), std::string(40, 'y')}),
              (std::set<std::string>{"ok", std::string(40, 'y')}));
}

}  // namespace
