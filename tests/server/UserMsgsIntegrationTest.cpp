// The user-session and phone-code messages through the dispatcher and the real transport, against
// kivo-sandbox.
#include <gtest/gtest.h>

#include "core/KivoSDK_Mgr_UserInfo.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/server/SandboxClient.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/TestJson.h"

using kivo::test::parsed;

using kivo::Json;
using kivo::test::EventBusRecorder;
using kivo::test::SandboxClient;

namespace {

// Gives an empty string for a missing key, a value that is no object and a member that is no
// string, so a numeric id of 42 also reads as "". The contains check has to come before
// value[key], since indexing a const object with an absent key is undefined.
std::string text(const Json& value, const char* key) {
    return value.is_object() && value.contains(key) && value[key].is_string() ? value[key].get<std::string>()
                                                                              : "";
}

// Reads the id from the defaults directly, past KivoSDK_Mgr_UserInfo, so that a test can compare
// the stored value with the one the manager reports. An id stored as a number gives nothing here.
kivo::OptText storedUserId() {
    auto value = kivo::UserDefaults::standardUserDefaults().objectForKey("KivoSDK_UserDefault_User_id");
    return value && value->is_string() ? kivo::OptText(value->get<std::string>()) : std::nullopt;
}

// Runs each test as a short user story: accountToken gets a provider's token, login trades it for
// a session, and both add what they received to secrets. The recorder collects the events posted
// meanwhile, and expectNoSecretInEvents finally searches them for those tokens.
class UserMsgsIntegration : public testing::Test {
protected:
    // The class names cover the messages the tests below send. They don't repeat the order names
    // exactly: accountBind is handled by the class ending in account_bind, for example.
    void SetUp() override {
        SandboxClient::registerDealers(
            {"KivoSDK_Account_Msg_guest_login", "KivoSDK_Account_Msg_apple_login",
             "KivoSDK_Account_Msg_mobile_login", "KivoSDK_Login_Msg_user_login",
             "KivoSDK_Login_Msg_user_autoLogin", "KivoSDK_Login_Msg_user_tokenVerify",
             "KivoSDK_Login_Msg_user_closeDel", "KivoSDK_Login_Msg_user_del",
             "KivoSDK_AccountBind_Msg_account_bind", "KivoSDK_AccountBind_Msg_account_unBind",
             "KivoSDK_Login_Msg_user_kivoServiceLogin", "KivoSDK_Mobile_Msg_mobile_verifyCode",
             "KivoSDK_Mobile_Msg_mobile_imgCode", "KivoSDK_Mobile_Msg_mobile_verifyCodeByImgCode"});
    }

    // An account token of the backend for a provider login; every token seen is kept.
    std::string accountToken(const char* provider, const char* args) {
        auto answer = SandboxClient::deal("accountLogin", provider, args);
        // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a failure the test goes on with whatever token was found,
        // possibly an empty one.
        EXPECT_TRUE(answer.success) << answer.text.value_or("");
        std::string token = text(parsed(answer.text), "account_token");
        secrets.push_back(token);
        return token;
    }

    // The session of a user/login with an account token.
    Json login(const std::string& token) {
        auto answer = SandboxClient::deal("user", "login", Json{{"account_token", token}}.dump());
        EXPECT_TRUE(answer.success) << answer.code << " " << answer.text.value_or("");
        Json result = parsed(answer.text);
        secrets.push_back(text(result, "token"));
        return result;
    }

    // Finds only tokens that were put into secrets. A test that calls deal for a login itself has
    // to push the session token, as the first test does.
    void expectNoSecretInEvents() { kivo::test::expectNoSecretIn(events.events(), secrets); }

    SandboxClient client;
    EventBusRecorder events;
    std::vector<std::string> secrets;
};

// Follows one guest account through creation, a second login, an automatic login and a token
// check, comparing the caller's answer, the request as the backend saw it, the stored record and
// the events.
TEST_F(UserMsgsIntegration, LoginCreatesTheUserRecordsItAndItsEventsCarryNoToken) {
    const std::string guest = accountToken("guest", "");
    auto answer = SandboxClient::deal(
        "user", "login", Json{{"account_token", guest}, {"version", "0.0.1"}, {"server", "3"}}.dump());
    ASSERT_TRUE(answer.success) << answer.text.value_or("");
    Json result = parsed(answer.text);
    const std::string userId = text(result, "user_id");
    const std::string session = text(result, "token");
    secrets.push_back(session);
    EXPECT_EQ(result["is_new"], 1);
    EXPECT_EQ(result["bind_data"][0]["account_type"], "guest");

    // Index 0 is the first request to this path. The caller's version 0.0.1 arrives as 1.2.3
    // because the SDK's own value replaces it, while server, which the SDK does not set, passes
    // through as 3.
    EXPECT_EQ(client.callerFields("/api/user/login")[0],
              SandboxClient::unordered(Json{{"account_token", guest},
                                            {"version", "1.2.3"},
                                            {"server", "3"},
                                            {"adid", KivoSDK_Tool_SysInfo::getUUID()},
                                            {"bind_data_type", "list"}}));
    EXPECT_EQ(storedUserId(), userId);
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserId(), userId);
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::ShareInstance().o_kivo_token(), session);
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserCreateTime()->size(), 8u);

    ASSERT_EQ(events.withCode(10204).size(), 1u);
    Json event = parsed(events.withCode(10204)[0].text);
    EXPECT_EQ(event["user_id"], userId);
    // The event keeps the user id but has its token masked; the real token went only into the
    // answer and the user record checked above.
    EXPECT_EQ(event["token"], "******");

    // The same account logs in to the same user; the automatic login renews the session.
    EXPECT_EQ(login(accountToken("guest", ""))["is_new"], 0);
    // Uses the session of the first login although a second login has happened since, so this also
    // shows that the newer login did not end the older session.
    auto autoLogin = SandboxClient::deal("user", "autoLogin", Json{{"token", session}}.dump());
    ASSERT_TRUE(autoLogin.success) << autoLogin.text.value_or("");
    EXPECT_EQ(parsed(autoLogin.text)["user_id"], userId);
    EXPECT_EQ(storedUserId(), userId);
    ASSERT_EQ(events.withCode(10206).size(), 1u);
    EXPECT_EQ(parsed(events.withCode(10206)[0].text)["token"], "******");

    auto verify = SandboxClient::deal("user", "tokenVerify", Json{{"token", session}}.dump());
    EXPECT_TRUE(verify.success);
    // The answer is the bare text 1 and not the JSON result of the backend.
    EXPECT_EQ(verify.text, "1");
    expectNoSecretInEvents();
}

// Stores a user with one good login, then fails in two ways that must stay distinguishable: a
// refusal by the backend answers 30301 with its code and message as JSON, a failed connection
// answers 30001 with plain text. Each posts its failure event with the same text the caller got.
TEST_F(UserMsgsIntegration, RefusedAndUnreachableLoginsFailAndChangeNothingStored) {
    const std::string userId = text(login(accountToken("guest", "")), "user_id");

    auto refused = SandboxClient::deal("user", "login", R"({"account_token":"nope"})");
    EXPECT_EQ(refused.code, 30301);
    EXPECT_EQ(parsed(refused.text),
              (Json{{"code", "20003"}, {"msg", "账号token无效"}, {"sdk_msg", "【用户登录-失败"}}));
    ASSERT_EQ(events.withCode(10203).size(), 1u);
    EXPECT_EQ(events.withCode(10203)[0].text, refused.text);

    // Has to come after the steps that need the sandbox, since from here on requests go to a port
    // that refuses them.
    SandboxClient::pointAt("http://127.0.0.1:" + std::to_string(kivo::test::closedLoopbackPort()));
    auto unreachable = SandboxClient::deal("user", "autoLogin", R"({"token":"t"})");
    EXPECT_EQ(unreachable.code, 30001);
    // rfind with position 0 tests for a prefix. What follows the prefix is the transport's own
    // reason, which is left out of the comparison.
    EXPECT_EQ(unreachable.text->rfind("【用户自动登录-失败】 reason:【Http】【请求失败】", 0), 0u)
        << *unreachable.text;
    ASSERT_EQ(events.withCode(10205).size(), 1u);
    EXPECT_EQ(events.withCode(10205)[0].text, unreachable.text);

    EXPECT_EQ(storedUserId(), userId);
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserId(), userId);
}

// Walks two states forth and back. The guest starts with one binding, has two after the bind and
// one after the unbind, so a second unbind is refused. Deletion works alike: cancelling is refused
// until a deletion has been asked for.
TEST_F(UserMsgsIntegration, BindUnbindDeleteAndCancelReachTheBackendWithBothTokens) {
    const std::string session = text(login(accountToken("guest", "")), "token");
    const std::string apple = accountToken("apple", R"({"identityToken":"eyJ.apple","userID":"001.a"})");
    const Json both = {{"token", session}, {"account_token", apple}};

    auto bind = SandboxClient::deal("user", "accountBind", both.dump());
    ASSERT_TRUE(bind.success) << bind.text.value_or("");
    EXPECT_EQ(parsed(bind.text)["bind_data"].size(), 2u);
    EXPECT_EQ(
        client.callerFields("/api/user/account/bind")[0],
        SandboxClient::unordered({{"token", session}, {"account_token", apple}, {"bind_data_type", "list"}}));

    auto unbind = SandboxClient::deal("user", "accountUnBind", both.dump());
    ASSERT_TRUE(unbind.success) << unbind.text.value_or("");
    EXPECT_EQ(parsed(unbind.text)["bind_data"].size(), 1u);
    auto again = SandboxClient::deal("user", "accountUnBind", both.dump());
    EXPECT_EQ(again.code, 30301);
    EXPECT_EQ(parsed(again.text)["sdk_msg"], "【账号解绑-失败】");

    const Json token = {{"token", session}};
    // Sent before the deletion on purpose: with nothing to cancel the backend refuses. After del
    // has set del_status to 1, the same message succeeds and brings it back to 0.
    auto cancelNothing = SandboxClient::deal("user", "closeDel", token.dump());
    EXPECT_EQ(cancelNothing.code, 30301);
    EXPECT_EQ(parsed(cancelNothing.text)["sdk_msg"], "【用户取消注销-失败】");
    auto del = SandboxClient::deal("user", "del", token.dump());
    ASSERT_TRUE(del.success);
    EXPECT_EQ(parsed(del.text)["del_status"], 1);
    auto cancel = SandboxClient::deal("user", "closeDel", token.dump());
    ASSERT_TRUE(cancel.success);
    EXPECT_EQ(parsed(cancel.text)["del_status"], 0);
    // Index 1 is the successful cancel; index 0 holds the refused one sent before the deletion.
    EXPECT_EQ(client.callerFields("/api/user/del/close")[1], SandboxClient::unordered(token));

    // None of these post events of their own.
    for (const auto& e : events.events()) EXPECT_TRUE(e.code == "10202" || e.code == "10204") << e.code;
    expectNoSecretInEvents();
}

TEST_F(UserMsgsIntegration, ForcedLoginTakesTheMessageTextAsTheToken) {
    const std::string session = text(login(accountToken("guest", "")), "token");
    // The session is passed as it is, without JSON around it. The handler wraps the whole text as
    // the token field, which the recorded request shows.
    auto forced = SandboxClient::deal("user", "kivoServiceLogin", session);
    ASSERT_TRUE(forced.success) << forced.text.value_or("");
    EXPECT_EQ(client.callerFields("/api/user/login/kivoServiceLogin")[0],
              SandboxClient::unordered({{"token", session}}));

    // A message without text is no format error here. It leads to an empty token, and the refusal
    // comes back as 30301.
    auto empty = SandboxClient::deal("user", "kivoServiceLogin", std::nullopt);
    EXPECT_EQ(empty.code, 30301);
    EXPECT_EQ(parsed(empty.text)["sdk_msg"], "【kivo用户强登-失败】");
}

// Goes through the phone login in the order a user would: fetch an image code, use it to have an
// SMS sent, then log in with the SMS code. The image step yields the img_key that ties the later
// code to that image.
TEST_F(UserMsgsIntegration, PhoneLoginWithImageAndSmsCodes) {
    // The text is deliberately broken JSON. This message takes no parameters, so it must neither
    // complain nor pass anything on.
    auto image = SandboxClient::deal("mobile", "imgCode", "ignored {");
    ASSERT_TRUE(image.success) << image.text.value_or("");
    EXPECT_EQ(client.callerFields("/api/common/VerifyCode")[0], nlohmann::json::object());
    const std::string key = text(parsed(image.text), "img_key");
    // The answer to the caller holds the key, so the matching code is looked up under that key in
    // the sandbox's own state.
    const std::string code = client.sandbox().state()["image_codes"][key];

    const Json phone = {{"mobile", "13800000000"}, {"img_key", key}};
    Json wrong = phone;
    wrong["img_code"] = "0000";
    auto refused = SandboxClient::deal("mobile", "verifyCodeByImgCode", wrong.dump());
    EXPECT_EQ(refused.code, 30304);
    EXPECT_EQ(parsed(refused.text)["sdk_msg"], "【发送手机登录验证码(通过图片验证码)-失败】");
    // Reuses the img_key of the refused attempt, so a wrong code must not use up the image.
    Json right = phone;
    right["img_code"] = code;
    EXPECT_TRUE(SandboxClient::deal("mobile", "verifyCodeByImgCode", right.dump()).success);

    const std::string mobile = accountToken("mobile", R"({"mobile":"13800000000","code":"123456"})");
    EXPECT_FALSE(mobile.empty());
    EXPECT_EQ(login(mobile)["bind_data"][0]["account_type"], "mobile");

    EXPECT_TRUE(SandboxClient::deal("mobile", "verifyCode", R"({"mobile":"13900000000"})").success);
    auto noPhone = SandboxClient::deal("mobile", "verifyCode", "{}");
    EXPECT_EQ(noPhone.code, 30304);
    EXPECT_EQ(parsed(noPhone.text)["sdk_msg"], "【发送手机登录验证码-失败】");
}

}  // namespace
