// The kivo login, binding and deletion flows end to end: palisk with the console engine on the
// sample bundle, against kivo-sandbox.
#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/PropertyList.h"
#include "tests/app/PaliskSession.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/SandboxBackend.h"
#include "tests/support/TestJson.h"

using kivo::test::parsed;

using kivo::Json;
using kivo::test::EngineLine;
using kivo::test::requestLine;
using kivo::test::SandboxBackend;

namespace {

// Each test calls start() first and then plays one or more whole palisk sessions, comparing the
// answers the engine got with the requests the sandbox recorded. The sandbox is null until start()
// creates it, and userPaths() and fieldsOf() dereference it unchecked, so they need an earlier
// start() without a URL.
class LoginFlowsThroughPalisk : public ::testing::Test {
protected:
    // The bundle's configuration points at baseUrl; by default at a sandbox started here.
    void start(const std::string& baseUrl = "") {
        // The sandbox is built from this file's path, but its own address is known only once it
        // exists. A placeholder address therefore goes in first, and the second write below
        // replaces it with the real one before any palisk starts.
        const std::string config = kivo::test::writeBundleFile(
            "KivoSDKConfig.plist",
            *kivo::writeXmlPropertyList(SandboxBackend::testConfig("http://127.0.0.1:1")));
        std::string url = baseUrl;
        // A URL given by the test leaves the sandbox null.
        if (url.empty()) {
            sandbox = std::make_unique<SandboxBackend>(config);
            url = sandbox->baseUrl();
        }
        kivo::test::writeBundleFile("KivoSDKConfig.plist",
                                    *kivo::writeXmlPropertyList(SandboxBackend::testConfig(url)));
    }

    // The answers to the engine, by call identifier.
    static std::map<std::string, Json> answers(const std::vector<EngineLine>& lines) {
        return kivo::test::answersById(lines);
    }

    std::vector<std::string> userPaths() const { return kivo::test::userPaths(*sandbox); }
    Json fieldsOf(const std::string& path, size_t index = 0) const {
        return kivo::test::requestFields(*sandbox, path, index);
    }

    // Reads the property list from the home on disk, so the value is the one left by a session
    // that has ended. An empty result covers both a file that could not be read and a key that is
    // absent from it.
    static std::optional<Json> storedDefault(const std::string& key) {
        auto defaults = kivo::readPropertyListFile(kivo::test::homeDir() +
                                                   "/palisk/Library/Preferences/com.palisk.demo.plist");
        if (!defaults || !defaults->contains(key)) return std::nullopt;
        return (*defaults)[key];
    }

    std::unique_ptr<SandboxBackend> sandbox;
};

// An account login ends with the account token. The exact list of paths also proves that no
// /api/user/login follows it, unlike in a user login.
TEST_F(LoginFlowsThroughPalisk, GuestAccountLoginSendsOnlyTheGuestLogin) {
    start();
    auto got =
        answers(kivo::test::runSession(requestLine("kivo", "accountLogin", 1, {{"mainOrder", "guest"}})));
    ASSERT_TRUE(got.count("1"));
    EXPECT_EQ(got["1"]["code"], "0") << got["1"];
    // The content is JSON text inside the answer's JSON, so it has to be parsed once more.
    EXPECT_FALSE(parsed(got["1"]["content"]).value("account_token", "").empty()) << got["1"];
    EXPECT_EQ(userPaths(), (std::vector<std::string>{"/api/user/account/guestLogin"}));
}

TEST_F(LoginFlowsThroughPalisk, AppleUserLoginRunsTheChainAndStoresTheUser) {
    start();
    // The :wait lets the apple login finish before its cached identity is asked for; without it
    // call 2 could come too early.
    auto got = answers(kivo::test::runSession(
        requestLine("kivo", "userLogin", 1, {{"mainOrder", "apple"}, {"params", R"({"server":"3"})"}}) +
        ":wait\n" + requestLine("kivo", "thirdUserInfoFromCache", 2, {{"mainOrder", "apple"}}) +
        requestLine("kivo", "thirdUserInfoFromCache", 3, {{"mainOrder", "vk"}}) +
        // The login stores the user after its answer, on the completion queue; this answer comes
        // through that queue after them, so palisk does not end before they are written.
        requestLine("kivo", "accountLogin", 4, {{"mainOrder", "guest"}})));
    ASSERT_TRUE(got.count("1"));
    ASSERT_EQ(got["1"]["code"], "0") << got["1"];
    Json user = parsed(got["1"]["content"]);
    const std::string userId = user.value("user_id", "");
    EXPECT_FALSE(userId.empty()) << user;
    EXPECT_FALSE(user.value("token", "").empty()) << user;

    // apple/userInfo answered from the bundle's identity, then the two backend steps.
    EXPECT_EQ(userPaths(), (std::vector<std::string>{"/api/user/account/appleLogin", "/api/user/login",
                                                     "/api/user/account/guestLogin"}));
    Json apple = fieldsOf("/api/user/account/appleLogin");
    EXPECT_EQ(apple.value("identityToken", ""), "demo.apple.identity-token.001");
    EXPECT_EQ(apple.value("userID", ""), "001234.demoappleuser.0001");
    Json login = fieldsOf("/api/user/login");
    // The server travels as JSON text in params and must come out as a plain field of the second
    // step.
    EXPECT_EQ(login.value("server", ""), "3");
    EXPECT_FALSE(login.value("account_token", "").empty());

    EXPECT_EQ(got["2"]["code"], "0");
    EXPECT_EQ(parsed(got["2"]["content"]), (Json{{"identityToken", "demo.apple.identity-token.001"},
                                                 {"userID", "001234.demoappleuser.0001"}}));
    // No vk login took place, so the cache has nothing for it, and the message names the channel
    // that was asked for.
    EXPECT_EQ(got["3"]["code"], "999002");
    EXPECT_EQ(got["3"]["content"], "应用未获取vk第三方用户数据");
    EXPECT_EQ(got["4"]["code"], "0");

    EXPECT_EQ(storedDefault("KivoSDK_UserDefault_User_id"), Json(userId));
}

TEST_F(LoginFlowsThroughPalisk, BindingAndDeletionReachTheBackendWithBothTokens) {
    start();
    // This login runs in a palisk of its own. Its token still holds in the next session because
    // the same sandbox serves both.
    auto first =
        answers(kivo::test::runSession(requestLine("kivo", "userLogin", 1, {{"mainOrder", "guest"}})));
    ASSERT_EQ(first["1"]["code"], "0") << first["1"];
    const std::string session = parsed(first["1"]["content"]).value("token", "");
    ASSERT_FALSE(session.empty());

    // Drops the requests of the guest login, which would otherwise stand at the head of the exact
    // path list checked below.
    sandbox->clearRequests();
    // The flags come as booleans and as strings on purpose: true and "1" choose binding and
    // deletion, "0" and false choose unbinding and closing the deletion. The :wait after each of
    // the first three calls keeps the backend requests in the order the list expects.
    auto got = answers(kivo::test::runSession(
        requestLine("kivo", "userBind", 1, {{"mainOrder", "apple"}, {"isBind", true}, {"token", session}}) +
        ":wait\n" +
        requestLine("kivo", "userBind", 2, {{"mainOrder", "apple"}, {"isBind", "0"}, {"token", session}}) +
        ":wait\n" + requestLine("kivo", "userDel", 3, {{"isdel", "1"}, {"token", session}}) + ":wait\n" +
        requestLine("kivo", "userDel", 4, {{"isdel", false}, {"token", session}})));
    for (const char* id : {"1", "2", "3", "4"}) {
        SCOPED_TRACE(id);
        ASSERT_TRUE(got.count(id));
        EXPECT_EQ(got[id]["code"], "0") << got[id];
    }
    // Binding and unbinding each log in to apple again first, while the two deletion calls go
    // straight to the backend.
    EXPECT_EQ(userPaths(),
              (std::vector<std::string>{"/api/user/account/appleLogin", "/api/user/account/bind",
                                        "/api/user/account/appleLogin", "/api/user/account/unBind",
                                        "/api/user/del", "/api/user/del/close"}));
    // The token must be exactly the guest session's. The account_token is checked only for being
    // present, as its value is made during the run.
    for (const char* path : {"/api/user/account/bind", "/api/user/account/unBind"}) {
        SCOPED_TRACE(path);
        Json fields = fieldsOf(path);
        EXPECT_EQ(fields.value("token", ""), session);
        EXPECT_FALSE(fields.value("account_token", "").empty());
    }
    EXPECT_EQ(fieldsOf("/api/user/del").value("token", ""), session);
    EXPECT_EQ(fieldsOf("/api/user/del/close").value("token", ""), session);
}

TEST_F(LoginFlowsThroughPalisk, RefusedLoginAnswers30301WithTheStatus) {
    start();
    // Replaces the identity that the bundle hands out, so that the backend turns down the first
    // step of the login.
    kivo::test::writeBundleFile("SignInWithApple.plist",
                                *kivo::writeXmlPropertyList(Json{{"IdentityToken", "invalid-apple-token"},
                                                                 {"UserID", "refused.user"}}));
    auto got = answers(kivo::test::runSession(requestLine("kivo", "userLogin", 1, {{"mainOrder", "apple"}})));
    ASSERT_TRUE(got.count("1"));
    EXPECT_EQ(got["1"]["code"], "30301");
    Json status = parsed(got["1"]["content"]);
    EXPECT_EQ(status.value("sdk_msg", ""), "【账号登录-失败】账号类型：/api/user/account/appleLogin")
        << got["1"];
    EXPECT_FALSE(status.value("code", "").empty());
    EXPECT_FALSE(status.value("msg", "").empty());
    // The chain stops at the refused step: /api/user/login is not sent, and so no user identifier
    // is stored either.
    EXPECT_EQ(userPaths(), (std::vector<std::string>{"/api/user/account/appleLogin"}));
    EXPECT_FALSE(storedDefault("KivoSDK_UserDefault_User_id"));
}

TEST_F(LoginFlowsThroughPalisk, ClosedPortAnswers30001) {
    // Nothing listens on this port, so the connection itself fails. That gives 30001, where a
    // refusal by a backend that does answer gives 30301.
    start("http://127.0.0.1:" + std::to_string(kivo::test::closedLoopbackPort()));
    auto got =
        answers(kivo::test::runSession(requestLine("kivo", "accountLogin", 1, {{"mainOrder", "guest"}})));
    ASSERT_TRUE(got.count("1"));
    EXPECT_EQ(got["1"]["code"], "30001");
    // A find from the end limited to position 0 tests for a prefix. What follows "reason:" is left
    // open.
    EXPECT_EQ(got["1"]["content"].get<std::string>().rfind("【账号登录-失败】请求服务端异常。reason:", 0), 0u)
        << got["1"];
}

}  // namespace
