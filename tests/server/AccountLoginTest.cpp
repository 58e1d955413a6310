/*
 * Checks the account login handlers and their outcomes without sending a request. Dealers are
 * created by class name from the registry and asked for their orders and their API index, which
 * getHttpApi turns into a path. Bad arguments go through p_dealMsgWithSubOrder, while outcomes are
 * produced by handing prepared replies or a failure text to the request object for one provider. A
 * RecordingCommiter keeps the answers and an EventBusRecorder the posted events.
 */
#include <gtest/gtest.h>

#include "core/tools/ClassRegistry.h"
#include "core/tools/KivoSDK_Tool.h"
#include "server/KivoSDK_AccountLogin_Tool.h"
#include "server/KivoSDK_Account_Msgs.h"
#include "server/KivoSDK_PhpApi_Api.h"
#include "tests/support/Recorders.h"

using kivo::Json;
using kivo::test::EventBusRecorder;
using kivo::test::RecordingCommiter;

namespace {

// The class is looked up by its name as text, so a misspelt or unregistered name shows up only at
// run time.
std::shared_ptr<kivo::AccountLoginDealer> dealer(const std::string& className) {
    return kivo::ClassRegistry::shared().createAs<kivo::AccountLoginDealer>(className);
}

TEST(AccountLogin, EachProviderHasItsHandlerClassAndPath) {
    struct Case {
        const char* className;
        const char* subOrder;
        const char* path;
    };
    // Class name, sub-order and path do not always share a word: the kivo_login class answers to
    // "kivoacc", and "wx" goes to wechatLogin. Deriving one from another would break these rows.
    const Case cases[] = {
        {"KivoSDK_Account_Msg_apple_login", "apple", "/api/user/account/appleLogin"},
        {"KivoSDK_Account_Msg_facebook_login", "facebook", "/api/user/account/facebookLogin"},
        {"KivoSDK_Account_Msg_gamecenter_login", "gamecenter", "/api/user/account/gameCenterLogin"},
        {"KivoSDK_Account_Msg_guest_login", "guest", "/api/user/account/guestLogin"},
        {"KivoSDK_Account_Msg_line_login", "line", "/api/user/account/lineLogin"},
        {"KivoSDK_Account_Msg_kivo_login", "kivoacc", "/api/user/account/kivoLogin"},
        {"KivoSDK_Account_Msg_mobile_login", "mobile", "/api/user/account/mobileLogin"},
        {"KivoSDK_Account_Msg_qq_login", "qq", "/api/user/account/qqLogin"},
        {"KivoSDK_Account_Msg_twitter_login", "twitter", "/api/user/account/twitterLogin"},
        {"KivoSDK_Account_Msg_vk_login", "vk", "/api/user/account/vkLogin"},
        {"KivoSDK_Account_Msg_wx_login", "wx", "/api/user/account/wechatLogin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        auto d = dealer(c.className);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->p_getMainOrderStr(), "accountLogin");
        EXPECT_EQ(d->p_getSubOrderStr(), c.subOrder);
        // The index depends on the arguments, because vk chooses between two paths. An empty
        // object gives the default, here vkLogin.
        EXPECT_EQ(KivoSDK_PhpApi_Api::getHttpApi(d->apiIndex(Json::object())), c.path);
    }
}

TEST(AccountLogin, VkUsesTheIdLoginOnlyForANonBlankIdToken) {
    struct Case {
        const char* args;
        const char* path;
    };
    // Null, empty and whitespace-only tokens, tabs and line breaks included, count as no token. "
    // x " has one visible character, which is enough to select vkIdLogin.
    const Case cases[] = {
        {R"({})", "/api/user/account/vkLogin"},
        {R"({"id_token":null})", "/api/user/account/vkLogin"},
        {R"({"id_token":""})", "/api/user/account/vkLogin"},
        {R"({"id_token":"   "})", "/api/user/account/vkLogin"},
        {R"({"id_token":" \t\r\n"})", "/api/user/account/vkLogin"},
        {R"({"access_token":"a","id_token":"eyJ"})", "/api/user/account/vkIdLogin"},
        {R"({"id_token":" x "})", "/api/user/account/vkIdLogin"},
    };
    auto vk = dealer("KivoSDK_Account_Msg_vk_login");
    ASSERT_TRUE(vk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(KivoSDK_PhpApi_Api::getHttpApi(vk->apiIndex(Json::parse(c.args))), c.path);
    }
}

TEST(AccountLogin, ArgumentsThatAreNoObjectAnswer10101ExceptForTheGuest) {
    for (const char* className : {"KivoSDK_Account_Msg_apple_login", "KivoSDK_Account_Msg_vk_login"}) {
        // The last two texts are valid JSON but arrays, so parsing successfully is not sufficient.
        for (const char* msg : {"not json", "[]", R"(["identityToken"])"}) {
            SCOPED_TRACE(std::string(className) + " " + msg);
            // A new commiter for each case makes the size check below mean exactly one answer for
            // this message.
            auto commiter = std::make_shared<RecordingCommiter>();
            dealer(className)->p_dealMsgWithSubOrder("x", msg, commiter);
            ASSERT_EQ(commiter->answers().size(), 1u);
            EXPECT_EQ(commiter->answers()[0].code, 10101);
            EXPECT_EQ(commiter->answers()[0].text, "参数格式有误");
        }
    }
}

TEST(AccountLogin, OutcomesNameTheApiPathInAnswersAndEvents) {
    // Index 21 is the kivoacc login, as the kivoLogin path in the texts below shows. One request
    // object serves all three outcomes, so answering must not change it.
    const auto kivoacc = KivoSDK_AccountLogin_Tool::requestFor(21);
    {
        // The recorder lives only for its block, so each outcome is checked against its own single
        // event.
        EventBusRecorder events;
        auto commiter = std::make_shared<RecordingCommiter>();
        auto ok = KivoSDK_PhpApi_Reponse::initWithPhpReponse(
            Json::parse(R"({"code":200,"result":{"account_token":"acc-secret","open_id":"o"}})"), "u");
        kivoacc.answerReply(*ok, commiter);
        // value() throws if the answer is not JSON, which fails the test instead of comparing
        // against nothing.
        EXPECT_EQ(KivoSDK_Tool::getJsonWithStr(commiter->answers().at(0).text).value()["account_token"],
                  "acc-secret");
        ASSERT_EQ(events.events().size(), 1u);
        EXPECT_EQ(events.events()[0].code, "10202");
        // The token reaches the caller in the answer, but the event carries only the path.
        EXPECT_EQ(events.events()[0].text, "【账号登录-成功】账号类型：/api/user/account/kivoLogin");
    }
    {
        EventBusRecorder events;
        auto commiter = std::make_shared<RecordingCommiter>();
        auto refused =
            KivoSDK_PhpApi_Reponse::initWithPhpReponse(Json::parse(R"({"code":1,"msg":"bad"})"), "u");
        kivoacc.answerReply(*refused, commiter);
        auto answer = commiter->answers().at(0);
        EXPECT_EQ(answer.code, 30301);
        // The reply's numeric code 1 becomes the text "1", and sdk_msg is added to name the login
        // that failed.
        EXPECT_EQ(KivoSDK_Tool::getJsonWithStr(answer.text).value(),
                  (Json{{"code", "1"},
                        {"msg", "bad"},
                        {"sdk_msg", "【账号登录-失败】账号类型：/api/user/account/kivoLogin"}}));
        ASSERT_EQ(events.events().size(), 1u);
        EXPECT_EQ(events.events()[0].code, "10201");
        EXPECT_EQ(events.events()[0].text, answer.text);
    }
    {
        EventBusRecorder events;
        auto commiter = std::make_shared<RecordingCommiter>();
        // The failure text is appended unchanged after "reason:", and the answer and the event
        // carry the same string.
        kivoacc.answerTransportFailure("T", commiter);
        EXPECT_EQ(commiter->answers().at(0).code, 30001);
        EXPECT_EQ(commiter->answers().at(0).text, "【账号登录-失败】请求服务端异常。reason:T");
        ASSERT_EQ(events.events().size(), 1u);
        EXPECT_EQ(events.events()[0].code, "30001");
        EXPECT_EQ(events.events()[0].text, "【账号登录-失败】请求服务端异常。reason:T");
    }
}

}  // namespace
