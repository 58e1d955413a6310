/*
 * Covers the start of the Facebook client, the login request and the forwarding of opened URLs.
 * The processor must be started from the settings in Info.plist before a login is accepted; after
 * that a login travels from the handler to the installed client, and its completion is turned into
 * one reply. Some tests call the processor or send() directly, others go through KivoSDK and the
 * notification centre to check the wiring. Held requests let a test decide when and how a login
 * ends.
 */
#include "adapters/facebook/KivoSDK_Facebook_Cp.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Handle.h"
#include "platform/apptracking/AppTracking.h"
#include "platform/network/TelephonyNetworkInfo.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/facebook/FacebookTestSupport.h"

using kivo::FBSDKAccessToken;
using kivo::FBSDKAuthenticationToken;
using kivo::FBSDKLoginManagerLoginResult;
using kivo::Json;
using kivo::test::expectAnswer;
using Processor = KivoSDK_Facebook_Processor;

namespace {

class FacebookLogin : public kivo::test::FacebookFixture {};

// A setting counts as missing when it is absent, blank, not a text, or still the placeholder. Each
// of these gives the same single 60101 failure and leaves the processor uninitialised, so a later
// start with good settings can still succeed.
TEST_F(FacebookLogin, StartNeedsBothSettingsAndHappensOnce) {
    struct Case {
        const char* name;
        Json info;
    } cases[] = {
        {"no client token", {{"FacebookAppID", "123"}}},
        {"no app id", {{"FacebookClientToken", "tok"}}},
        {"blank app id", {{"FacebookAppID", "  "}, {"FacebookClientToken", "tok"}}},
        {"placeholder token",
         {{"FacebookAppID", "123"}, {"FacebookClientToken", "KivoSDK_P_FacebookClientToken"}}},
        {"token not a text", {{"FacebookAppID", "123"}, {"FacebookClientToken", 5}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        writeInfo(c.info);
        std::vector<std::pair<int, std::string>> failures;
        Processor::initFacebookSDK(launchNotification(), nullptr, [&](int code, const kivo::OptText& text) {
            failures.push_back({code, text.value_or("")});
        });
        EXPECT_EQ(failures,
                  (std::vector<std::pair<int, std::string>>{
                      {60101, "facebook-初始化失败 -- info.plist中FacebookAppID/FacebookClientToken为空"}}));
        EXPECT_FALSE(Processor::isInitialised());
    }
    // The settings are checked before the client is touched, so five failed starts leave no
    // journal entry.
    EXPECT_TRUE(client->journal().calls().empty());

    writeInfo({{"FacebookAppID", "123"}, {"FacebookClientToken", "tok"}});
    std::vector<std::string> answers;
    auto onSuccess = [&](const kivo::OptText& text) { answers.push_back(text.value_or("")); };
    // The second call must answer success with its own text but not start the client again.
    Processor::initFacebookSDK(launchNotification(), onSuccess, nullptr);
    Processor::initFacebookSDK(launchNotification(), onSuccess, nullptr);
    EXPECT_EQ(answers, (std::vector<std::string>{"facebook初始化成功", "已初始化成功"}));
    // Both starts have run by now, so this exact list proves the order of the five calls and also
    // that the repeated start added none.
    EXPECT_EQ(client->journal().names(),
              (std::vector<std::string>{"didFinishLaunching", "setAdvertiserTrackingEnabled",
                                        "setAutoLogAppEventsEnabled", "setAdvertiserIDCollectionEnabled",
                                        "activateApp"}));
    for (const char* name :
         {"setAdvertiserTrackingEnabled", "setAutoLogAppEventsEnabled", "setAdvertiserIDCollectionEnabled"})
        EXPECT_EQ(details(name), std::vector<std::string>{"1"}) << name;
}

// Here the start is triggered by the launch notification, so there is no failure handler to look
// at: the missing token has to surface as an error message to the engine.
TEST_F(FacebookLogin, MissingSettingIsAnSdkErrorAtLaunchAndLoginsThenFail60102) {
    writeInfo({{"FacebookAppID", "123"}});
    auto engine = kivo::test::EngineRecorder::install();
    KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    // Posted after initData(), because the start is expected to run in response to this
    // notification.
    kivo::NotificationCenter::defaultCenter().post(launchNotification());
    std::vector<Json> errors;
    // The error code travels as a text, hence the comparison with "60101". Other errors are
    // skipped, so only the Facebook one is counted.
    for (const auto& m : engine->messagesTo("onKivoPhoneError"))
        if (m.json().value("errCode", "") == "60101") errors.push_back(m.json());
    EXPECT_EQ(errors,
              (std::vector<Json>{
                  {{"errCode", "60101"},
                   {"errMsg", "facebook-初始化失败 -- info.plist中FacebookAppID/FacebookClientToken为空"}}}));

    for (const char* sub : {"userInfo", "shareLink"}) {
        SCOPED_TRACE(sub);
        auto c = std::make_shared<kivo::test::RecordingCommiter>();
        // These messages take the full route through KivoSDK instead of send(). The link is valid,
        // so shareLink can only be refused because the client was not started.
        KivoSDK::ShareInstance().receiveEngineMsg(std::string("facebook"), std::string(sub),
                                                  std::string(R"({"link":"https://palisk.example"})"), c);
        expectAnswer(c, 60102, "facebook未初始化");
    }
    EXPECT_EQ(details("logIn").size(), 0u);

    KivoSDK_Facebook_Cp cp;
    EXPECT_EQ(cp.getComponentVersion()->getVersion(), "0.2.13.0");
    EXPECT_EQ(cp.getComponentVersion()->getComponentTag(), "KivoSDK_Facebook");
}

// The nonce ends in a running number that is taken when a login begins, not when it ends: three
// logins still in flight already hold 9000, 9001 and 9002. The exact texts need the count to stand
// at 9000 when this test begins.
TEST_F(FacebookLogin, EachLoginUsesTheNextNonceEvenWhenItFails) {
    start();
    // Held completions keep all three logins open together; completeLogin() below then ends them
    // one by one, the oldest first.
    client->setHoldRequests(true);
    auto failed = send("userInfo", kivo::OptText());
    auto cancelled = send("userInfo", kivo::OptText());
    auto succeeded = send("userInfo", kivo::OptText());
    ASSERT_EQ(client->pendingLoginCount(), 3u);
    EXPECT_EQ(details("logIn"),
              (std::vector<std::string>{
                  "permissions=public_profile,email tracking=enabled nonce=kivosdk_fb_nonce9000",
                  "permissions=public_profile,email tracking=enabled nonce=kivosdk_fb_nonce9001",
                  "permissions=public_profile,email tracking=enabled nonce=kivosdk_fb_nonce9002"}));
    // Every login first drops the client's earlier one.
    std::vector<std::string> names = client->journal().names();
    // Drops the five calls that start() leaves in the journal. If the start sequence gains or
    // loses a call, this offset has to change with it.
    names.erase(names.begin(), names.begin() + 5);
    EXPECT_EQ(names, (std::vector<std::string>{"logOut", "logIn", "logOut", "logIn", "logOut", "logIn"}));

    ASSERT_TRUE(client->completeLogin(std::nullopt, kivo::FBSDKError{308, "keychain error"}));
    FBSDKLoginManagerLoginResult cancel;
    cancel.isCancelled = true;
    ASSERT_TRUE(client->completeLogin(cancel));
    FBSDKLoginManagerLoginResult ok;
    // The user ID in the reply comes from the access token. The authentication token is present
    // but carries no token text, which is the case that must be written as an empty text.
    ok.token = FBSDKAccessToken{"EAA-token", "10001"};
    ok.authenticationToken = FBSDKAuthenticationToken{std::nullopt, "kivosdk_fb_nonce9002"};
    ASSERT_TRUE(client->completeLogin(ok));

    // An error and a cancellation share code 60104. Only the text differs: an error is passed on
    // with its domain, code and description, while a cancellation gets a fixed sentence.
    expectAnswer(failed, 60104, R"(Error Domain=com.facebook.sdk.core Code=308 "keychain error")");
    expectAnswer(cancelled, 60104, "第三方服务商或者登录令牌失败");
    ASSERT_EQ(succeeded->answers().size(), 1u);
    // Keys in this order; a missing token is written as the empty text.
    EXPECT_EQ(
        succeeded->answers()[0].text,
        R"({  "accessToken" : "EAA-token",  "authenticationToken" : "",  "limitValidType" : "1",  "userID" : "10001"})");
}

// A client that reports a login twice.
class TwiceClient : public kivo::SimulatedFacebookClient {
public:
    // Completes inside the call itself, so the reply exists as soon as send() returns and the
    // clock need not run. The first report is built from the bundle settings; the second is an
    // error, so a handler that let it through would show a second, different answer.
    void logIn(const std::shared_ptr<kivo::UIViewController>&,
               const kivo::FBSDKLoginConfiguration& configuration,
               kivo::FBSDKLoginManagerLoginResultBlock completion) override {
        auto [result, error] = loginOutcome(bundleSettings(), configuration.nonce);
        completion(result, error);
        completion(std::nullopt, kivo::FBSDKError{1, "again"});
    }
};

TEST_F(FacebookLogin, ALoginReportedTwiceAnswersOnceWithTheBundleIdentity) {
    // Has to come before the other client is installed, so that the start runs on the fixture's
    // client and only the login reaches the replacement.
    start();
    kivo::test::writeBundleFile(
        "Facebook.plist",
        *kivo::writeXmlPropertyList(
            Json{{"AccessToken", "EAA-bundle"}, {"AuthenticationToken", "auth-bundle"}, {"UserID", "777"}}));
    // The client member still points to the fixture's own client, so details() would not show
    // calls made to this one.
    kivo::FacebookClient::install(std::make_shared<TwiceClient>());
    auto c = send("userInfo", kivo::OptText());
    ASSERT_EQ(c->answers().size(), 1u);
    // Parsing with exceptions turned off makes a malformed reply fail the comparison instead of
    // throwing out of the test.
    EXPECT_EQ(Json::parse(c->answers()[0].text.value_or(""), nullptr, false),
              (Json{{"accessToken", "EAA-bundle"},
                    {"authenticationToken", "auth-bundle"},
                    {"limitValidType", "1"},
                    {"userID", "777"}}));
}

// Before iOS 14 the status is ignored and tracking counts as authorised: 13.7 with Denied gives
// true. From 14.0 on, Authorized is the one status that gives true, so 14.0 with NotDetermined
// gives false.
TEST_F(FacebookLogin, LimitValidTypeFollowsTheTrackingPermissionFromIos14) {
    using Status = kivo::ATTrackingManagerAuthorizationStatus;
    auto tracking = std::make_shared<kivo::SimulatedTrackingManager>();
    kivo::ATTrackingManager::install(tracking);
    struct Case {
        const char* systemVersion;
        Status status;
        bool authorised;
    } cases[] = {
        {"17.0", Status::Authorized, true},     {"17.0", Status::Denied, false},
        {"14.0", Status::NotDetermined, false}, {"14.5", Status::Restricted, false},
        {"13.7", Status::Denied, true},         {"12", Status::NotDetermined, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.systemVersion);
        kivo::CTTelephonyNetworkInfo::setProfileForTesting(Json{{"SystemVersion", c.systemVersion}});
        tracking->setStatus(c.status);
        EXPECT_EQ(Processor::checkTrackingAuthorization(), c.authorised);
    }
    // Through a login: authorised tracking answers "0".
    kivo::CTTelephonyNetworkInfo::setProfileForTesting(std::nullopt);
    // Authorized gives the same result on both sides of the iOS 14 boundary, so the rest of the
    // test does not depend on which system version applies once the override is removed.
    tracking->setStatus(Status::Authorized);
    start();
    auto c = send("userInfo", kivo::OptText());
    // Requests are not held here, so the login completes through the clock's queue and has no
    // answer until that has run.
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(c->answers().size(), 1u);
    // The flag is the inverse of the check above: authorised tracking is written as "0". The
    // search text includes the spaces around the colon, as the reply is formatted that way.
    EXPECT_NE(c->answers()[0].text->find(R"("limitValidType" : "0")"), std::string::npos)
        << *c->answers()[0].text;
    // Asking never prompts the player.
    EXPECT_TRUE(tracking->journal().calls().empty());
}

TEST_F(FacebookLogin, OnlyFacebookUrlsReachTheClient) {
    // The same source application is given for every URL, including the refused ones, so it cannot
    // be what lets a URL through.
    auto post = [](const std::string& url) {
        KivoSDK_AppLifeCycle_Handle::application_openURL_options(
            &kivo::UIApplication::sharedApplication(), url,
            Json{{"UIApplicationOpenURLOptionsSourceApplicationKey", "com.facebook.Facebook"}});
    };
    KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    post("fb1234567890://authorize/#access_token=secret");
    post("https://palisk.example/fb");
    post("kivo://fb");
    // An exception of the client is swallowed.
    client->raiseOnNextCall("bad url");
    // The client notes the call before it raises, which is why this URL is still in the expected
    // list. The next one shows that forwarding goes on afterwards.
    post("fbconnect://fail");
    post("fb1234567890://again");
    // The journal keeps no query or fragment, where tokens travel.
    EXPECT_EQ(details("openURL"), (std::vector<std::string>{"fb1234567890://authorize/", "fbconnect://fail",
                                                            "fb1234567890://again"}));
}

}  // namespace
