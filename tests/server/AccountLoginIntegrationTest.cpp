// The account logins through the dispatcher and the real transport, against kivo-sandbox.
#include <gtest/gtest.h>

#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "tests/server/SandboxClient.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/TestJson.h"

using kivo::test::parsed;

using kivo::Json;
using kivo::test::EventBusRecorder;
using kivo::test::SandboxClient;

namespace {

// The recorder is a member, so it already listens before a test body deals its first message, and
// each test starts with its own client and recorder. Both the requests the sandbox received and
// the events the SDK posted can then be counted from zero.
class AccountLoginIntegration : public testing::Test {
protected:
    void SetUp() override {
        SandboxClient::registerDealers(
            {"KivoSDK_Account_Msg_gamecenter_login", "KivoSDK_Account_Msg_facebook_login",
             "KivoSDK_Account_Msg_guest_login", "KivoSDK_Account_Msg_apple_login",
             "KivoSDK_Account_Msg_vk_login", "KivoSDK_Account_Msg_twitter_login",
             "KivoSDK_Account_Msg_line_login", "KivoSDK_Account_Msg_qq_login", "KivoSDK_Account_Msg_wx_login",
             "KivoSDK_Account_Msg_mobile_login", "KivoSDK_Account_Msg_kivo_login"});
    }

    SandboxClient client;
    EventBusRecorder events;
};

TEST_F(AccountLoginIntegration, GuestSendsOnlyTheDeviceIdToGuestLogin) {
    // The guest login ignores its arguments, so text that would not parse must not lead to the
    // 10101 answer that the other logins give.
    auto answer = SandboxClient::deal("accountLogin", "guest", "not JSON, and not read");
    ASSERT_TRUE(answer.success) << answer.code << " " << answer.text.value_or("");
    Json result = parsed(answer.text);
    EXPECT_EQ(result["account_type"], "guest");
    EXPECT_EQ(result["open_id"], KivoSDK_Tool_SysInfo::getUUID());
    EXPECT_EQ(result["account_token"].get<std::string>().size(), 32u);

    Json requests = client.sandbox().requests();
    // Asserted, not merely expected, because the lines below index the first request.
    ASSERT_EQ(requests.size(), 1u) << requests.dump();
    EXPECT_EQ(requests[0]["path"], "/api/user/account/guestLogin");
    EXPECT_EQ(requests[0]["signature"], "ok");
    // The same device id is sent as imei and comes back above as open_id. The comparison does not
    // depend on the order of the fields.
    EXPECT_EQ(client.callerFields("/api/user/account/guestLogin")[0],
              SandboxClient::unordered({{"imei", KivoSDK_Tool_SysInfo::getUUID()}}));

    ASSERT_EQ(events.events().size(), 1u);
    EXPECT_EQ(events.events()[0].code, "10202");
    // The success event names the API path and carries none of the result, so the account token
    // stays out of it.
    EXPECT_EQ(events.events()[0].text, "【账号登录-成功】账号类型：/api/user/account/guestLogin");
}

TEST_F(AccountLoginIntegration, EachProviderReachesItsPathWithItsArgumentsUnchanged) {
    struct Case {
        const char* subOrder;
        const char* args;
        const char* path;
    };
    // The two vk rows differ in path because the second has an id_token. Its empty access_token
    // must still be sent as it stands, not dropped.
    const Case cases[] = {
        {"apple", R"({"identityToken":"eyJ.apple","userID":"001.apple"})", "/api/user/account/appleLogin"},
        {"facebook", R"({"accessToken":"fb-at","userID":"fb-1"})", "/api/user/account/facebookLogin"},
        {"gamecenter",
         R"({"playerID":"G:1","publicKeyUrl":"https://k","signature":"c2ln","salt":"c2F","timestamp":"1"})",
         "/api/user/account/gameCenterLogin"},
        {"vk", R"({"access_token":"vk-at","user_id":"7"})", "/api/user/account/vkLogin"},
        {"vk", R"({"id_token":"vk-id","user_id":"7","access_token":""})", "/api/user/account/vkIdLogin"},
        {"line", R"({"access_token":"line-at","user_id":"U1"})", "/api/user/account/lineLogin"},
        {"kivoacc", R"({"token":"kv-t","uid":"k1"})", "/api/user/account/kivoLogin"},
        {"twitter", R"({"token":"tw-t","user_id":"t1"})", "/api/user/account/twitterLogin"},
        {"qq", R"({"access_token":"qq-at","openid":"q1"})", "/api/user/account/qqLogin"},
        {"wx", R"({"code":"wx-code"})", "/api/user/account/wechatLogin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.subOrder) + " " + c.args);
        // The sandbox is shared by all rows. Without clearing, the count of one request and the
        // [0] lookups below would pick up earlier rows.
        client.sandbox().clearRequests();
        auto answer = SandboxClient::deal("accountLogin", c.subOrder, c.args);
        EXPECT_TRUE(answer.success) << answer.code << " " << answer.text.value_or("");
        // The answer repeats the sub-order, not the path: both vk rows answer "vk", and "kivoacc"
        // is answered although its path ends in kivoLogin.
        EXPECT_EQ(parsed(answer.text)["account_type"], c.subOrder);
        Json requests = client.sandbox().requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0]["path"], c.path);
        // "timestamp" of the gamecenter identity is replaced by the server clock, as every caller's is.
        Json want = Json::parse(c.args);
        // Erasing a key that is absent does nothing, so this serves the rows without a timestamp
        // too.
        want.erase("timestamp");
        EXPECT_EQ(client.callerFields(c.path)[0], SandboxClient::unordered(want));
    }
}

TEST_F(AccountLoginIntegration, ARefusedLoginAnswers30301WithTheStatusJson) {
    auto answer =
        SandboxClient::deal("accountLogin", "apple", R"({"identityToken":"invalid-token","userID":"u"})");
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.code, 30301);
    // The backend's own code travels as text inside the status JSON ("20002"), while the answer's
    // code is the SDK's 30301.
    EXPECT_EQ(parsed(answer.text),
              (Json{{"code", "20002"},
                    {"msg", "第三方账号校验失败"},
                    {"sdk_msg", "【账号登录-失败】账号类型：/api/user/account/appleLogin"}}));
    ASSERT_EQ(events.withCode(10201).size(), 1u);
    // Unlike a success, a refusal posts the very text it answered with.
    EXPECT_EQ(events.withCode(10201)[0].text, answer.text);
    EXPECT_TRUE(events.withCode(10202).empty());
}

TEST_F(AccountLoginIntegration, AClosedPortAnswers30001AndPostsEvent30001) {
    // Redirects the SDK away from the fixture's sandbox to a port where nothing listens, so the
    // connection itself fails.
    SandboxClient::pointAt("http://127.0.0.1:" + std::to_string(kivo::test::closedLoopbackPort()));
    auto answer = SandboxClient::deal("accountLogin", "guest", std::nullopt);
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.code, 30001);
    // Searching backwards from position 0 can only match at 0, so this is a prefix test. What
    // follows the prefix depends on the transport and is left unchecked.
    EXPECT_EQ(answer.text->rfind("【账号登录-失败】请求服务端异常。reason:【Http】【请求失败】", 0), 0u)
        << *answer.text;
    ASSERT_EQ(events.withCode(30001).size(), 1u);
    EXPECT_EQ(events.withCode(30001)[0].text, answer.text);
    // No reply arrived, so this counts as a transport failure and not as a refusal by the backend.
    EXPECT_TRUE(events.withCode(10201).empty());
}

TEST_F(AccountLoginIntegration, AnArrayArgumentAnswers10101AndSendsNothing) {
    // The array holds a well-formed identity, yet it is refused: the outermost value itself must
    // be an object.
    auto answer = SandboxClient::deal("accountLogin", "facebook", R"([{"accessToken":"x"}])");
    EXPECT_EQ(answer.code, 10101);
    EXPECT_EQ(answer.text, "参数格式有误");
    // The arguments are checked before anything is sent, so the sandbox sees no request.
    EXPECT_TRUE(client.sandbox().requests().empty());
}

}  // namespace
