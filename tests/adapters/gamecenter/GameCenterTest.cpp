#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/gamecenter/KivoSDK_GacmeCenter_Cp.h"
#include "adapters/gamecenter/KivoSDK_Gamecenter_Msg_gamecenter_playerInfo.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/PropertyList.h"
#include "platform/network/TelephonyNetworkInfo.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::GKError;
using kivo::GKIdentityVerificationSignature;
using kivo::Json;
using kivo::SimulatedLocalPlayer;
using kivo::test::RecordingCommiter;
using Handler = KivoSDK_Gamecenter_Msg_gamecenter_playerInfo;

namespace {

Json parsed(const kivo::OptText& text) {
    Json out = Json::parse(text.value_or(""), nullptr, false);
    return out.is_discarded() ? Json() : out;
}

GKIdentityVerificationSignature signature(std::string url, std::string sig, std::string salt, uint64_t ts) {
    GKIdentityVerificationSignature s;
    s.publicKeyURL = std::move(url);
    s.signature = std::vector<uint8_t>(sig.begin(), sig.end());
    s.salt = std::vector<uint8_t>(salt.begin(), salt.end());
    s.timestamp = ts;
    return s;
}

class GameCenter : public ::testing::Test {
protected:
    void SetUp() override {
        player = std::make_shared<SimulatedLocalPlayer>();
        kivo::GKLocalPlayer::install(player);
        handler = std::make_shared<Handler>();
        // A window whose root controller the sign-in view is presented over.
        window = kivo::UIWindow::make();
        root = kivo::UIViewController::make();
        window->setRootViewController(root);
        kivo::ApplicationWindows::shared().addWindow(window);
    }

    void TearDown() override { kivo::ApplicationWindows::shared().removeAll(); }

    static void writeSettings(const Json& settings) {
        kivo::test::writeBundleFile("GameCenter.plist", *kivo::writeXmlPropertyList(settings));
    }

    std::shared_ptr<RecordingCommiter> request() {
        auto commiter = std::make_shared<RecordingCommiter>();
        handler->p_dealMsgWithSubOrder(std::string("userInfo"), std::string("ignored"), commiter);
        return commiter;
    }

    std::shared_ptr<SimulatedLocalPlayer> player;
    std::shared_ptr<Handler> handler;
    std::shared_ptr<kivo::UIWindow> window;
    std::shared_ptr<kivo::UIViewController> root;
};

TEST_F(GameCenter, SignedInPlayerAnswersAllSixKeysWithoutAView) {
    writeSettings(
        {{"Authenticated", true}, {"PlayerID", "G:42"}, {"PublicKeyURL", "https://keys.example/gc.cer"}});
    kivo::test::writeBundleFile("Info.plist",
                                *kivo::writeXmlPropertyList(Json{{"CFBundleIdentifier", "com.gc.test"}}));
    kivo::Bundle::reload();
    auto c = request();
    EXPECT_TRUE(c->answers().empty());
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(c->answers().size(), 1u);
    ASSERT_TRUE(c->answers()[0].success);
    Json answer = parsed(c->answers()[0].text);
    std::vector<std::string> keys;
    for (auto it = answer.begin(); it != answer.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"publicKeyUrl", "gc_timestamp", "signature", "salt", "playerID",
                                              "bundleID"}));
    EXPECT_EQ(answer["publicKeyUrl"], "https://keys.example/gc.cer");
    // Milliseconds of the manual clock, in decimal.
    EXPECT_EQ(answer["gc_timestamp"],
              std::to_string(static_cast<uint64_t>(kivo::test::clock().now() * 1000)));
    EXPECT_EQ(answer["signature"], "cGFsaXNrLXNhbXBsZS1zaWduYXR1cmU6Rzo0Mg==");
    EXPECT_EQ(answer["salt"], "WhfDCY5B8ms=");
    EXPECT_EQ(answer["playerID"], "G:42");
    EXPECT_EQ(answer["bundleID"], "com.gc.test");
    EXPECT_EQ(
        player->journal().names(),
        (std::vector<std::string>{"isAuthenticated", "generateIdentityVerificationSignature", "playerID"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(GameCenter, PlayerWhoIsNotSignedInSeesTheSignInViewFirst) {
    writeSettings({{"Authenticated", false}, {"PlayerID", "G:7"}});
    auto c = request();
    // The view is presented on the main queue, over the current controller.
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_TRUE(c->answers()[0].success);
    EXPECT_EQ(parsed(c->answers()[0].text).value("playerID", ""), "G:7");
    EXPECT_EQ(player->journal().names(),
              (std::vector<std::string>{"isAuthenticated", "setAuthenticateHandler", "presentSignInView",
                                        "signedIn", "generateIdentityVerificationSignature", "playerID"}));
    ASSERT_NE(player->signInView(), nullptr);
    // It was shown over the root controller and is dismissed once the player signed in.
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(GameCenter, UnavailableGameCenterAnswers40001) {
    struct Case {
        bool classPresent;
        const char* systemVersion;
        bool available;
    } cases[] = {{true, "17.0", true},   {true, "4.1", true},  {true, "10.0", true},
                 {true, "4.0.9", false}, {true, "3.2", false}, {false, "17.0", false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.systemVersion);
        kivo::GKLocalPlayer::setClassPresentForTesting(k.classPresent);
        kivo::CTTelephonyNetworkInfo::setProfileForTesting(Json{{"SystemVersion", k.systemVersion}});
        EXPECT_EQ(Handler::isGameCenterAvailable(), k.available);
        if (k.available) continue;
        auto c = request();
        ASSERT_EQ(c->answers().size(), 1u);
        EXPECT_EQ(c->answers()[0].code, 40001);
        EXPECT_EQ(c->answers()[0].text, "第三方服务商不支持登录功能（或者低版本不支持登录功能）");
    }
    kivo::GKLocalPlayer::setClassPresentForTesting(true);
    kivo::CTTelephonyNetworkInfo::setProfileForTesting(std::nullopt);
    EXPECT_TRUE(player->journal().calls().empty());
}

TEST_F(GameCenter, AuthenticationErrorFailsTheWaitingRequestOnce) {
    writeSettings({{"Authenticated", false}});
    player->setHoldRequests(true);
    auto c = request();
    const GKError cancelled{kivo::GKErrorCancelled, "The requested operation has been cancelled."};
    ASSERT_TRUE(player->callAuthenticateHandler(nullptr, cancelled));
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_EQ(c->answers()[0].code, 40002);
    EXPECT_EQ(c->answers()[0].text,
              R"(Error Domain=GKErrorDomain Code=2 "The requested operation has been cancelled." )"
              R"(UserInfo={NSLocalizedDescription=The requested operation has been cancelled.})");
    // The handler stays installed; a later sign-in answers nothing.
    ASSERT_TRUE(player->callAuthenticateHandler(nullptr, std::nullopt));
    EXPECT_EQ(player->pendingSignatureCount(), 0u);
    EXPECT_EQ(c->answers().size(), 1u);

    // The bundle's error code fails a request the same way.
    writeSettings({{"ErrorCode", 3}});
    player->setHoldRequests(false);
    auto scripted = request();
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(scripted->answers().size(), 1u);
    EXPECT_EQ(scripted->answers()[0].code, 40002);
    EXPECT_NE(scripted->answers()[0].text->find("Code=3"), std::string::npos);
}

TEST_F(GameCenter, SignatureErrorAnswers40002WithItsDescription) {
    player->setHoldRequests(true);
    auto c = request();
    ASSERT_TRUE(player->completeSignature({}, GKError{kivo::GKErrorCommunicationsFailure, "offline"}));
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_EQ(c->answers()[0].code, 40002);
    EXPECT_EQ(c->answers()[0].text,
              R"(Error Domain=GKErrorDomain Code=3 "offline" UserInfo={NSLocalizedDescription=offline})");
}

TEST_F(GameCenter, MissingValuesAreLeftOutOfTheAnswer) {
    GKIdentityVerificationSignature s;
    s.timestamp = 18446744073709551615ull;
    Json answer = Handler::answerFor(s, std::nullopt, std::string("com.example"));
    EXPECT_EQ(answer, (Json{{"gc_timestamp", "18446744073709551615"}, {"bundleID", "com.example"}}));
}

TEST_F(GameCenter, TwoRequestsInARowEachGetTheirOwnSingleAnswer) {
    // Signed in: each request has its own signature, whatever order they finish in.
    player->setHoldRequests(true);
    auto first = request();
    auto second = request();
    ASSERT_EQ(player->pendingSignatureCount(), 2u);
    ASSERT_TRUE(player->completeSignature(signature("https://k/1", "s1", "a", 1)));
    ASSERT_TRUE(player->completeSignature({}, GKError{kivo::GKErrorUnknown, "boom"}));
    ASSERT_EQ(first->answers().size(), 1u);
    EXPECT_EQ(parsed(first->answers()[0].text).value("publicKeyUrl", ""), "https://k/1");
    ASSERT_EQ(second->answers().size(), 1u);
    EXPECT_EQ(second->answers()[0].code, 40002);

    // Not signed in: both wait for the one sign-in, then each is signed for.
    writeSettings({{"Authenticated", false}});
    auto third = request();
    auto fourth = request();
    EXPECT_EQ(player->pendingSignatureCount(), 0u);
    ASSERT_TRUE(player->callAuthenticateHandler(nullptr, std::nullopt));
    // A platform that calls the handler twice signs for nobody twice.
    ASSERT_TRUE(player->callAuthenticateHandler(nullptr, std::nullopt));
    ASSERT_EQ(player->pendingSignatureCount(), 2u);
    ASSERT_TRUE(player->completeSignature(signature("https://k/3", "s3", "c", 3)));
    ASSERT_TRUE(player->completeSignature(signature("https://k/4", "s4", "d", 4)));
    ASSERT_EQ(third->answers().size(), 1u);
    ASSERT_EQ(fourth->answers().size(), 1u);
    EXPECT_EQ(parsed(third->answers()[0].text).value("gc_timestamp", ""), "3");
    EXPECT_EQ(parsed(fourth->answers()[0].text).value("gc_timestamp", ""), "4");
}

// A platform that reports each signature twice.
class TwicePlayer : public SimulatedLocalPlayer {
public:
    void generateIdentityVerificationSignatureWithCompletionHandler(SignatureCompletion completion) override {
        completion(sampleSignature(bundleSettings()), std::nullopt);
        completion({}, GKError{kivo::GKErrorUnknown, "again"});
    }
};

TEST_F(GameCenter, ASignatureReportedTwiceAnswersOnce) {
    kivo::GKLocalPlayer::install(std::make_shared<TwicePlayer>());
    auto c = request();
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_TRUE(c->answers()[0].success);
}

TEST(GameCenterComponent, RegistersGamecenterUserInfoAtInitialisation) {
    auto player = std::make_shared<SimulatedLocalPlayer>();
    player->setHoldRequests(true);
    kivo::GKLocalPlayer::install(player);
    KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    auto c = std::make_shared<RecordingCommiter>();
    KivoSDK::ShareInstance().receiveEngineMsg(std::string("gamecenter"), std::string("userInfo"),
                                              std::nullopt, c);
    EXPECT_EQ(player->pendingSignatureCount(), 1u);

    KivoSDK_GacmeCenter_Cp cp;
    EXPECT_EQ(cp.getComponentVersion()->getVersion(), "0.2.6.1");
    EXPECT_EQ(cp.getComponentVersion()->getComponentTag(), "KivoSDK_GameCenter");
    EXPECT_TRUE(cp.b_adapterDependenceLibVersion());
}

}  // namespace
