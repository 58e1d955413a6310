/*
 * Checks how a request for the Apple identity becomes a single answer to the engine. A request
 * goes through the handler to the installed authorization service, and the result the service
 * reports is turned into JSON text or an error text on the commiter that came with the request.
 * Most tests have the simulated service hold its requests, so they choose when and how each one
 * ends; one lets the service answer from a bundle file on the test clock. The last test goes
 * through the SDK itself to show that the handler is registered.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/apple/KivoSDK_AppleLogin_Cp.h"
#include "adapters/apple/KivoSDK_AppleLogin_Msg_apple_userInfo.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "platform/foundation/PropertyList.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::ASAuthorization;
using kivo::ASAuthorizationCredential;
using kivo::Json;
using kivo::OptText;
using kivo::SimulatedAuthorizationService;
using kivo::test::RecordingCommiter;
using Handler = KivoSDK_AppleLogin_Msg_apple_userInfo;

namespace {

// The handler is called directly, without the SDK's routing.
class AppleLogin : public ::testing::Test {
protected:
    void SetUp() override {
        service = std::make_shared<SimulatedAuthorizationService>();
        kivo::AuthorizationService::install(service);
        handler = std::make_shared<Handler>();
    }

    // Gives back the commiter at once, possibly with no answer yet. The caller decides what
    // follows: complete or fail the held request, or run the clock.
    std::shared_ptr<RecordingCommiter> request() {
        auto commiter = std::make_shared<RecordingCommiter>();
        handler->p_dealMsgWithSubOrder(std::string("userInfo"), std::string("ignored"), commiter);
        return commiter;
    }

    // The e-mail is always filled in, so a handler that passed it on would break the exact text
    // comparisons.
    static ASAuthorization appleId(OptText token, OptText user) {
        ASAuthorization a;
        a.credential.identityToken = std::move(token);
        a.credential.user = std::move(user);
        a.credential.email = "hidden@example.com";
        return a;
    }

    std::shared_ptr<SimulatedAuthorizationService> service;
    std::shared_ptr<Handler> handler;
};

TEST_F(AppleLogin, AsksForNameAndEmailAndAnswersTheIdentity) {
    service->setHoldRequests(true);
    auto c = request();
    ASSERT_EQ(service->performed().size(), 1u);
    EXPECT_EQ(service->performed()[0].requestCount, 1u);
    EXPECT_EQ(service->performed()[0].scopes, (std::vector<std::string>{kivo::ASAuthorizationScopeFullName,
                                                                        kivo::ASAuthorizationScopeEmail}));
    // While the request is held there must be no answer, neither a provisional one nor a failure.
    EXPECT_TRUE(c->answers().empty());

    ASSERT_TRUE(service->completePending(0, appleId("eyJ.token", "001.user")));
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_TRUE(c->answers()[0].success);
    // Keys in this order; name and e-mail are not passed on.
    EXPECT_EQ(c->answers()[0].text, R"({  "identityToken" : "eyJ.token",  "userID" : "001.user"})");
}

// A missing token or user does not fail the request but becomes an empty text. The bytes ff fe are
// not valid UTF-8, so that token is also answered as empty. Only the credential of another kind is
// refused.
TEST_F(AppleLogin, CredentialsWithoutIdentityOrOfAnotherKind) {
    service->setHoldRequests(true);
    struct Case {
        ASAuthorization authorization;
        bool success;
        OptText want;
    } cases[] = {
        {appleId(std::nullopt, "u1"), true, R"({  "identityToken" : "",  "userID" : "u1"})"},
        {appleId("t", std::nullopt), true, R"({  "identityToken" : "t",  "userID" : ""})"},
        {appleId(std::string("\xff\xfe", 2), "u2"), true, R"({  "identityToken" : "",  "userID" : "u2"})"},
        {[] {
             ASAuthorization a;
             a.credential.kind = ASAuthorizationCredential::Kind::Password;
             a.credential.user = "pw-user";
             return a;
         }(),
         false, "获取苹果用户信息失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want.value_or(""));
        auto commiter = request();
        // Index 0 fits every row, because a finished request leaves the pending list before the
        // next one is made.
        ASSERT_TRUE(service->completePending(0, c.authorization));
        ASSERT_EQ(commiter->answers().size(), 1u);
        EXPECT_EQ(commiter->answers()[0].success, c.success);
        if (!c.success) {
            EXPECT_EQ(commiter->answers()[0].code, 40102);
        }
        EXPECT_EQ(commiter->answers()[0].text, c.want);
    }
}

// Codes 1000 to 1004 have a text of their own. The neighbours 999 and 1005, like the other codes,
// still fail with 40102 but carry an empty text.
TEST_F(AppleLogin, ErrorCodesPickTheirTexts) {
    service->setHoldRequests(true);
    struct Case {
        int64_t code;
        const char* want;
    } cases[] = {{1000, "授权请求失败未知原因"},
                 {1001, "用户取消了授权请求"},
                 {1002, "授权请求响应无效"},
                 {1003, "未能处理授权请求"},
                 {1004, "授权请求失败"},
                 {1005, ""},
                 {1006, ""},
                 {999, ""},
                 {-1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        auto commiter = request();
        ASSERT_TRUE(service->failPending(0, c.code));
        ASSERT_EQ(commiter->answers().size(), 1u);
        EXPECT_FALSE(commiter->answers()[0].success);
        EXPECT_EQ(commiter->answers()[0].code, 40102);
        EXPECT_EQ(commiter->answers()[0].text, c.want);
    }
}

TEST_F(AppleLogin, OverlappingRequestsEachGetTheirOwnSingleAnswer) {
    service->setHoldRequests(true);
    // Both requests go through the same handler, so each has to keep its own commiter; storing
    // just the latest would send both results to the second.
    auto first = request();
    auto second = request();
    ASSERT_EQ(service->pendingCount(), 2u);
    // The newer one finishes first.
    ASSERT_TRUE(service->completePending(1, appleId("t2", "u2")));
    // The older request kept index 0, as the one behind it was removed. Finishing index 0 first
    // would have moved the newer one down to 0.
    ASSERT_TRUE(service->failPending(0, 1001));
    ASSERT_EQ(first->answers().size(), 1u);
    EXPECT_FALSE(first->answers()[0].success);
    EXPECT_EQ(first->answers()[0].text, "用户取消了授权请求");
    ASSERT_EQ(second->answers().size(), 1u);
    EXPECT_TRUE(second->answers()[0].success);
    EXPECT_EQ(second->answers()[0].text, R"({  "identityToken" : "t2",  "userID" : "u2"})");
}

// A platform that reports every request twice.
class TwiceService : public kivo::AuthorizationService {
public:
    // Both reports come before perform returns, the error first. The one answer must therefore be
    // the failure, and the authorization after it must be ignored.
    void perform(const std::shared_ptr<kivo::ASAuthorizationController>& controller) override {
        controller->completeWithError({1001, "cancelled"});
        controller->completeWithAuthorization({});
    }
};

TEST_F(AppleLogin, ARequestIsAnsweredOnceWhateverThePlatformReports) {
    // Replaces the service from SetUp; the handler already exists at this point.
    kivo::AuthorizationService::install(std::make_shared<TwiceService>());
    auto c = request();
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_EQ(c->answers()[0].code, 40102);
}

TEST_F(AppleLogin, DesktopServiceAnswersWithTheBundleIdentityOnTheMainQueue) {
    struct Case {
        Json file;  // null: no file
        bool success;
        OptText want;
    } cases[] = {
        {Json{{"IdentityToken", "tok"}, {"UserID", "uid"}}, true,
         R"({  "identityToken" : "tok",  "userID" : "uid"})"},
        {Json{{"IdentityToken", "tok"}, {"UserID", "uid"}, {"ErrorCode", 1001}}, false, "用户取消了授权请求"},
        {Json{{"UserID", "uid"}, {"CredentialKind", "password"}}, false, "获取苹果用户信息失败"},
        {Json(), false, "授权请求失败未知原因"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.dump());
        // Without this, the row with no file would read the one written by the row before.
        // Removing a file that does not exist is not an error here.
        std::filesystem::remove(kivo::test::bundleDir() + "/SignInWithApple.plist");
        if (!c.file.is_null())
            kivo::test::writeBundleFile("SignInWithApple.plist", *kivo::writeXmlPropertyList(c.file));
        auto commiter = request();
        // The answer is queued and not given inside the request, so it appears only once the clock
        // has run.
        EXPECT_TRUE(commiter->answers().empty());
        kivo::test::clock().runUntilIdle();
        ASSERT_EQ(commiter->answers().size(), 1u);
        EXPECT_EQ(commiter->answers()[0].success, c.success);
        // An ErrorCode in the file wins over a complete identity beside it, and a missing file
        // gives the same text as error 1000.
        EXPECT_EQ(commiter->answers()[0].text, c.want);
    }
}

TEST(AppleLoginComponent, RegistersAppleUserInfoAtInitialisation) {
    auto service = std::make_shared<SimulatedAuthorizationService>();
    service->setHoldRequests(true);
    kivo::AuthorizationService::install(service);
    KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    auto c = std::make_shared<RecordingCommiter>();
    // Takes the engine's route. The held request counted below shows that initData alone made
    // "apple"/"userInfo" reach the handler.
    KivoSDK::ShareInstance().receiveEngineMsg(std::string("apple"), std::string("userInfo"), std::nullopt, c);
    EXPECT_EQ(service->pendingCount(), 1u);

    // Made by hand to read its version details; it is not initialised and takes no part in the
    // routing above.
    KivoSDK_AppleLogin_Cp cp;
    EXPECT_EQ(cp.getComponentVersion()->getVersion(), "0.2.5.0");
    EXPECT_EQ(cp.getComponentVersion()->getComponentTag(), "KivoSDK_AppleLogin");
    EXPECT_TRUE(cp.b_adapterDependenceLibVersion());
}

}  // namespace
