// The kivo login, binding and deletion flows in one process: the business handlers, Sign in with
// Apple's desktop stand-in and the server's handlers against kivo-sandbox.
#include <gtest/gtest.h>

#include "core/KivoSDK.h"
#include "core/KivoSDK_Mgr_UserInfo.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/config/KivoSDK_Cofing.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/server/SandboxClient.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestJson.h"

using kivo::test::parsed;

using kivo::Json;
using kivo::OptText;
using kivo::test::EventBusRecorder;
using kivo::test::RecordingCommiter;
using kivo::test::SandboxClient;

namespace {

// SetUp puts both values into the property list that stands in for Apple's answer, and the first
// test expects them unchanged in the backend request.
constexpr const char* kIdentityToken = "flows.apple.identity-token.42";
constexpr const char* kAppleUser = "000777.flows.apple.user";

// Returns "" instead of throwing when the value is no object, lacks the key or holds something
// other than text. A numeric user_id would therefore read as empty.
std::string text(const Json& value, const char* key) {
    return value.is_object() && value.contains(key) && value[key].is_string() ? value[key].get<std::string>()
                                                                              : "";
}

class LoginFlowsIntegration : public ::testing::Test {
protected:
    // The order matters: both property lists are written first, then the configuration is
    // reloaded, and only then is the SDK initialised, so that it starts with the sandbox's
    // settings.
    void SetUp() override {
        // Whatever the server component probes, it finds the sandbox.
        kivo::test::writeBundleFile(
            "KivoSDKConfig.plist",
            *kivo::writeXmlPropertyList(kivo::test::SandboxBackend::testConfig(client.sandbox().baseUrl())));
        kivo::test::writeBundleFile(
            "SignInWithApple.plist",
            *kivo::writeXmlPropertyList(Json{{"IdentityToken", kIdentityToken}, {"UserID", kAppleUser}}));
        KivoSDK_Cofing::reloadForTesting();
        // An SDK that is already initialised is accepted too, even if initData returns false.
        ASSERT_TRUE(KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>()) ||
                    KivoSDK::ShareInstance().o_isInit());
        SandboxClient::registerDealers({"KivoSDK_Account_Msg_guest_login", "KivoSDK_Account_Msg_apple_login",
                                        "KivoSDK_Login_Msg_user_login", "KivoSDK_Login_Msg_user_autoLogin",
                                        "KivoSDK_AccountBind_Msg_account_bind",
                                        "KivoSDK_AccountBind_Msg_account_unBind",
                                        "KivoSDK_Login_Msg_user_del", "KivoSDK_Login_Msg_user_closeDel"});
        SandboxClient::pointAt(client.sandbox().baseUrl());
        secrets.push_back(kIdentityToken);
    }

    // One engine request, its answer awaited while the main queue runs (Apple answers there).
    RecordingCommiter::Answer request(const std::string& mainOrder, const std::string& subOrder,
                                      const Json& args) {
        // The commiter is shared with the SDK, so an answer that arrives after the loop has given
        // up still has a live object to land in.
        auto commiter = std::make_shared<RecordingCommiter>();
        KivoSDK::ShareInstance().receiveEngineMsg(mainOrder, subOrder, args.dump(), commiter);
        // Each turn runs the main queue and then waits up to 10 ms for an answer from another
        // thread. Blocking without running the queue would hang the Apple step. 2000 turns limit
        // the wait to roughly 20 seconds.
        for (int i = 0; i < 2000 && commiter->answers().empty(); ++i) {
            kivo::test::clock().runUntilIdle();
            commiter->waitForAnswers(1, std::chrono::milliseconds(10));
        }
        // Work that follows the answer on the completion queue must end before callers read events
        // and requests. It also lets a wrong second answer show up in the count below.
        kivo::WorkQueue::httpCompletion().waitUntilIdle();
        auto answers = commiter->answers();
        EXPECT_EQ(answers.size(), 1u) << mainOrder << "/" << subOrder;
        // The made-up failure with code -1 keeps front() off an empty list; the count check has
        // already failed the test by then.
        if (answers.empty()) return {false, -1, std::nullopt};
        return answers.front();
    }

    // Logs in with Apple and returns the user result; its session token is kept as a secret.
    Json appleLogin() {
        // The params travel as JSON text inside the message, not as a nested object.
        auto answer = request("kivo", "userLogin", {{"mainOrder", "apple"}, {"params", R"({"server":"3"})"}});
        EXPECT_TRUE(answer.success) << answer.code << " " << answer.text.value_or("");
        Json result = parsed(answer.text);
        secrets.push_back(text(result, "token"));
        // The account token passes between two steps of the flow, so it is picked up from the
        // login requests the sandbox received.
        for (const Json& r : client.sandbox().requests("/api/user/login")) {
            secrets.push_back(r["fields"].value("account_token", ""));
        }
        return result;
    }

    // Looks only for the secrets collected so far, so call it after the last token has been added.
    void expectNoSecretInEvents(std::initializer_list<int> codes) {
        for (int code : codes) kivo::test::expectNoSecretIn(events.withCode(code), secrets);
    }

    SandboxClient client;
    EventBusRecorder events;
    std::vector<std::string> secrets;
};

TEST_F(LoginFlowsIntegration, AppleUserLoginRecordsTheUserAndTracesNoToken) {
    Json user = appleLogin();
    const std::string userId = text(user, "user_id");
    // Stops here on an empty id, since the comparisons below could otherwise succeed between two
    // empty texts.
    ASSERT_FALSE(userId.empty()) << user.dump();

    // Only paths that begin with /api/user are kept, so other traffic does not disturb the
    // comparison. The order counts: the Apple account step comes before the user login.
    Json paths = Json::array();
    for (const Json& r : client.sandbox().requests()) {
        const std::string path = r["path"];
        if (path.rfind("/api/user", 0) == 0) paths.push_back(path);
    }
    EXPECT_EQ(paths, (Json{"/api/user/account/appleLogin", "/api/user/login"}));
    auto appleRequest = client.callerFields("/api/user/account/appleLogin");
    ASSERT_EQ(appleRequest.size(), 1u);
    EXPECT_EQ(appleRequest[0],
              SandboxClient::unordered({{"identityToken", kIdentityToken}, {"userID", kAppleUser}}));
    auto loginRequest = client.callerFields("/api/user/login");
    ASSERT_EQ(loginRequest.size(), 1u);
    // The 3 comes from the params text in appleLogin, which shows that the params reach the
    // backend as request fields.
    EXPECT_EQ(loginRequest[0]["server"], "3");

    // The login must leave the user in three places: the id in the user information and in the
    // user defaults, and the token in the shared instance.
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserId(), userId);
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::ShareInstance().o_kivo_token(), text(user, "token"));
    auto stored = kivo::UserDefaults::standardUserDefaults().objectForKey("KivoSDK_UserDefault_User_id");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, userId);

    // The session goes on with an automatic login and a failing bind (its arguments hold tokens).
    auto autoLogin = request("user", "autoLogin", {{"token", text(user, "token")}});
    EXPECT_TRUE(autoLogin.success);
    auto refused =
        request("kivo", "userBind", {{"mainOrder", "guest"}, {"isBind", "1"}, {"token", "wrong-session"}});
    EXPECT_FALSE(refused.success);
    // Adding the token after the request is early enough, because the events are searched only at
    // the end.
    secrets.push_back("wrong-session");

    // Without this check the search for secrets would pass on empty lists. The failed bind is
    // there so that failures are traced as well as successes.
    for (int code : {10102, 10103, 10204, 10206}) {
        EXPECT_FALSE(events.withCode(code).empty()) << code;
    }
    expectNoSecretInEvents({10102, 10103, 10204, 10206});
}

TEST_F(LoginFlowsIntegration, BindUnbindAndDeletionReachTheBackendWithBothTokens) {
    // A guest user binds the Apple account, then unbinds it.
    auto guest = request("kivo", "userLogin", {{"mainOrder", "guest"}});
    ASSERT_TRUE(guest.success) << guest.text.value_or("");
    // The guest's session token is used for all four requests that follow, so they act on the same
    // user.
    const std::string session = text(parsed(guest.text), "token");
    secrets.push_back(session);

    // The flag is sent as a boolean to bind and as the text "0" to unbind; both forms must be
    // understood.
    auto bind = request("kivo", "userBind", {{"mainOrder", "apple"}, {"isBind", true}, {"token", session}});
    EXPECT_TRUE(bind.success) << bind.code << " " << bind.text.value_or("");
    auto unbind = request("kivo", "userBind", {{"mainOrder", "apple"}, {"isBind", "0"}, {"token", session}});
    EXPECT_TRUE(unbind.success) << unbind.code << " " << unbind.text.value_or("");
    for (const char* path : {"/api/user/account/bind", "/api/user/account/unBind"}) {
        SCOPED_TRACE(path);
        auto fields = client.callerFields(path);
        ASSERT_EQ(fields.size(), 1u);
        EXPECT_EQ(fields[0]["token"], session);
        // The account token is produced inside the flow and not known here, so it only has to be
        // present. It then joins the secrets for the final search.
        EXPECT_FALSE(fields[0].value("account_token", "").empty());
        secrets.push_back(fields[0].value("account_token", ""));
    }

    // The number 1 asks for the deletion and the text "no" withdraws it, so the two requests go to
    // different paths.
    auto del = request("kivo", "userDel", {{"isdel", 1}, {"token", session}});
    EXPECT_TRUE(del.success) << del.text.value_or("");
    EXPECT_EQ(parsed(del.text)["del_status"], 1);
    auto cancel = request("kivo", "userDel", {{"isdel", "no"}, {"token", session}});
    EXPECT_TRUE(cancel.success) << cancel.text.value_or("");
    // The whole field set is compared, so an account token sent along with the session token would
    // fail here.
    EXPECT_EQ(client.callerFields("/api/user/del")[0], SandboxClient::unordered({{"token", session}}));
    EXPECT_EQ(client.callerFields("/api/user/del/close")[0], SandboxClient::unordered({{"token", session}}));
    expectNoSecretInEvents({10102, 10103, 10204, 10206});
}

}  // namespace
