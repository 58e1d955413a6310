/*
 * Checks the user and phone-code handlers without a network, from the order they serve to the user
 * record they leave behind. Handlers are created by class name and asked for their parameters, or
 * their request description is handed a reply built from JSON text. Answers to the caller collect
 * in a RecordingCommiter and posted events in an EventBusRecorder, so both sides of one reply can
 * be compared. The user record, the defaults and the bundle are shared by the process, so the
 * tests set the values they depend on themselves.
 */
#include <gtest/gtest.h>

#include "core/KivoSDK_Mgr_UserInfo.h"
#include "core/tools/ClassRegistry.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "server/KivoSDK_PhpApi_Api.h"
#include "server/KivoSDK_User_Msgs.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using kivo::test::EventBusRecorder;
using kivo::test::RecordingCommiter;

namespace {

// Creates a handler by name, as a string lookup that the compiler can't check. The first test
// below verifies the pointer before use; the later ones dereference it at once, so a name they use
// should be in that first table too.
std::shared_ptr<kivo::UserMsgDealer> dealer(const std::string& className) {
    return kivo::ClassRegistry::shared().createAs<kivo::UserMsgDealer>(className);
}

// Pins down the fixed facts of each message. The failure code follows the main order, 30301 for
// user and 30304 for mobile, and the two SMS messages share one path because they differ only in
// the parameters the caller supplies.
TEST(UserMsgs, EachMessageHasItsHandlerClassPathAndFailureCode) {
    struct Case {
        const char* className;
        const char* mainOrder;
        const char* subOrder;
        const char* path;
        int refusedCode;
    };
    const Case cases[] = {
        {"KivoSDK_Login_Msg_user_login", "user", "login", "/api/user/login", 30301},
        {"KivoSDK_Login_Msg_user_autoLogin", "user", "autoLogin", "/api/user/login/autoLogin", 30301},
        {"KivoSDK_Login_Msg_user_tokenVerify", "user", "tokenVerify", "/api/user/login/verify", 30301},
        {"KivoSDK_AccountBind_Msg_account_bind", "user", "accountBind", "/api/user/account/bind", 30301},
        {"KivoSDK_AccountBind_Msg_account_unBind", "user", "accountUnBind", "/api/user/account/unBind",
         30301},
        {"KivoSDK_Login_Msg_user_del", "user", "del", "/api/user/del", 30301},
        {"KivoSDK_Login_Msg_user_closeDel", "user", "closeDel", "/api/user/del/close", 30301},
        {"KivoSDK_Login_Msg_user_kivoServiceLogin", "user", "kivoServiceLogin",
         "/api/user/login/kivoServiceLogin", 30301},
        {"KivoSDK_Mobile_Msg_mobile_imgCode", "mobile", "imgCode", "/api/common/VerifyCode", 30304},
        {"KivoSDK_Mobile_Msg_mobile_verifyCode", "mobile", "verifyCode", "/api/common/sms/sendLoginSmsCode",
         30304},
        {"KivoSDK_Mobile_Msg_mobile_verifyCodeByImgCode", "mobile", "verifyCodeByImgCode",
         "/api/common/sms/sendLoginSmsCode", 30304},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        auto d = dealer(c.className);
        // A fatal assertion, since the lines below dereference the handler. It ends the whole
        // test, so the rows after a missing class are not checked.
        ASSERT_TRUE(d);
        EXPECT_EQ(d->p_getMainOrderStr(), c.mainOrder);
        EXPECT_EQ(d->p_getSubOrderStr(), c.subOrder);
        // The request carries a numeric api id; the comparison goes through the same lookup that
        // turns it into a path.
        EXPECT_EQ(KivoSDK_PhpApi_Api::getHttpApi(d->request().api), c.path);
        EXPECT_EQ(d->request().service, ESeviceType::loginUrl);
        EXPECT_EQ(d->request().refusedCode, c.refusedCode);
    }
}

// Feeds the caller's text to requestParams and compares the complete result, so an extra field
// fails as well as a missing one. The shared callerArgs tries to set version, adid and
// bind_data_type: a login overrides all three, a bind only bind_data_type, leaving version 9 and
// adid "mine".
TEST(UserMsgs, ParametersAreBuiltPerMessageAndTheSdkValuesWin) {
    kivo::test::writeBundleFile("Info.plist",
                                *kivo::writeXmlPropertyList(Json{{"CFBundleShortVersionString", "2.0.1"}}));
    // Without the reload the version would still come from the earlier bundle, and the rows
    // expecting 2.0.1 would fail.
    kivo::Bundle::reload();
    const std::string adid = KivoSDK_Tool_SysInfo::getUUID();
    const char* callerArgs = R"({"account_token":"t","version":"9","adid":"mine","bind_data_type":"map"})";
    struct Case {
        const char* className;
        // No text and empty text are separate inputs. tokenVerify turns a missing text into an
        // empty object, while kivoServiceLogin turns it into an empty token.
        kivo::OptText msg;
        Json want;
    };
    const Case cases[] = {
        {"KivoSDK_Login_Msg_user_login",
         callerArgs,
         {{"account_token", "t"}, {"version", "2.0.1"}, {"adid", adid}, {"bind_data_type", "list"}}},
        {"KivoSDK_Login_Msg_user_autoLogin",
         R"({"token":"s"})",
         {{"token", "s"}, {"version", "2.0.1"}, {"adid", adid}, {"bind_data_type", "list"}}},
        {"KivoSDK_AccountBind_Msg_account_bind",
         callerArgs,
         {{"account_token", "t"}, {"version", "9"}, {"adid", "mine"}, {"bind_data_type", "list"}}},
        {"KivoSDK_AccountBind_Msg_account_unBind", "", {{"bind_data_type", "list"}}},
        {"KivoSDK_Login_Msg_user_del", R"({"token":"s"})", {{"token", "s"}}},
        {"KivoSDK_Login_Msg_user_tokenVerify", std::nullopt, Json::object()},
        {"KivoSDK_Login_Msg_user_kivoServiceLogin", R"({"a":1})", {{"token", R"({"a":1})"}}},
        {"KivoSDK_Login_Msg_user_kivoServiceLogin", std::nullopt, {{"token", ""}}},
        {"KivoSDK_Mobile_Msg_mobile_imgCode", "not json at all", Json::object()},
        {"KivoSDK_Mobile_Msg_mobile_verifyCode", R"({"mobile":"138"})", {{"mobile", "138"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.msg.value_or("(null)"));
        auto commiter = std::make_shared<RecordingCommiter>();
        auto params = dealer(c.className)->requestParams(c.msg, commiter);
        ASSERT_TRUE(params);
        EXPECT_EQ(*params, c.want);
        // Building parameters answers the caller only when the text is unusable, so a successful
        // build must leave the commiter untouched.
        EXPECT_TRUE(commiter->answers().empty());
    }
}

// The two texts fail for different reasons: the first is not JSON at all, the second parses but is
// an array where an object is needed. Both must give exactly one answer with 10101. The sub order
// "x" is no real one, as the handler was already chosen by its class.
TEST(UserMsgs, JsonReadingMessagesAnswer10101ForTextThatIsNoObject) {
    for (const char* className : {"KivoSDK_Login_Msg_user_login", "KivoSDK_AccountBind_Msg_account_bind",
                                  "KivoSDK_Mobile_Msg_mobile_verifyCodeByImgCode"}) {
        for (const char* msg : {"{oops", R"([{"token":"s"}])"}) {
            SCOPED_TRACE(std::string(className) + " " + msg);
            auto commiter = std::make_shared<RecordingCommiter>();
            dealer(className)->p_dealMsgWithSubOrder("x", msg, commiter);
            ASSERT_EQ(commiter->answers().size(), 1u);
            EXPECT_EQ(commiter->answers()[0].code, 10101);
            EXPECT_EQ(commiter->answers()[0].text, "参数格式有误");
        }
    }
}

// Calls the recording step directly with several results. The stored id keeps the JSON type it
// came with, so 42 stays a number in the defaults while getKivoUserId returns it as the text "42".
TEST(UserMsgs, ALoginRecordsTheUserAndTheStoredIdFollowsEachLogin) {
    auto& defaults = kivo::UserDefaults::standardUserDefaults();
    kivo::UserMsgDealer::recordLoggedInUser(
        Json::parse(R"({"user_id":"100001","token":"s1","user":{"create_time":86400}})"));
    EXPECT_EQ(defaults.objectForKey("KivoSDK_UserDefault_User_id"), Json("100001"));
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserId(), "100001");
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::ShareInstance().o_kivo_token(), "s1");

    // The id is stored as the backend gave it.
    kivo::UserMsgDealer::recordLoggedInUser(Json::parse(R"({"user_id":42})"));
    EXPECT_EQ(defaults.objectForKey("KivoSDK_UserDefault_User_id"), Json(42));
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserId(), "42");

    for (const char* result : {R"({"token":"s2"})", R"({"user_id":null})", "[]"}) {
        SCOPED_TRACE(result);
        // Puts an id back before each round. Otherwise the first result would already have removed
        // it, and the other two would pass without doing anything.
        defaults.setString("100001", "KivoSDK_UserDefault_User_id");
        kivo::UserMsgDealer::recordLoggedInUser(Json::parse(result));
        EXPECT_FALSE(defaults.objectForKey("KivoSDK_UserDefault_User_id"));
        EXPECT_FALSE(KivoSDK_Mgr_UserInfo::getKivoUserId());
    }
}

// Runs both kinds of login through success, refusal and transport failure on one commiter, so its
// answers line up as index 0, 1 and 2. The caller must get the real token while the event must not
// contain it anywhere.
TEST(UserMsgs, LoginSuccessAnswersRecordsThenPostsTheScrubbedResult) {
    struct Case {
        const kivo::BackendRequest& request;
        int successEvent, failEvent;
    };
    const Case cases[] = {{KivoSDK_Login_Msg_user_login::loginRequest(), 10204, 10203},
                          {KivoSDK_Login_Msg_user_autoLogin::autoLoginRequest(), 10206, 10205}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.successEvent);
        // A new recorder for each round keeps the event counts below from including the previous
        // kind of login.
        EventBusRecorder events;
        auto commiter = std::make_shared<RecordingCommiter>();
        auto ok = KivoSDK_PhpApi_Reponse::initWithPhpReponse(
            Json::parse(
                R"({"code":200,"result":{"user_id":"5","token":"sess-abc","user":{"create_time":0}}})"),
            "u");
        c.request.answerReply(*ok, commiter);
        EXPECT_EQ(KivoSDK_Tool::getJsonWithStr(commiter->answers().at(0).text).value()["token"], "sess-abc");
        EXPECT_EQ(KivoSDK_Mgr_UserInfo::ShareInstance().o_kivo_token(), "sess-abc");
        ASSERT_EQ(events.withCode(c.successEvent).size(), 1u);
        // Searches the whole event text and not only its token field, so a token nested elsewhere
        // would be found too. The user id must survive the scrubbing.
        const std::string text = events.withCode(c.successEvent)[0].text;
        EXPECT_EQ(text.find("sess-abc"), std::string::npos) << text;
        EXPECT_EQ(KivoSDK_Tool::getJsonWithStr(text).value()["user_id"], "5");

        // A refusal and a transport failure post the failure event and leave the record alone.
        auto refused =
            KivoSDK_PhpApi_Reponse::initWithPhpReponse(Json::parse(R"({"code":20003,"msg":"m"})"), "u");
        // Code 20003 is a reply that refuses and gives 30301; the next call has no reply at all
        // and gives 30001. Both post the same failure event, hence the count of 2, and user 5 from
        // the success above stays recorded.
        c.request.answerReply(*refused, commiter);
        c.request.answerTransportFailure("T", commiter);
        EXPECT_EQ(events.withCode(c.failEvent).size(), 2u);
        EXPECT_EQ(KivoSDK_Mgr_UserInfo::getKivoUserId(), "5");
        EXPECT_EQ(commiter->answers().at(1).code, 30301);
        EXPECT_EQ(commiter->answers().at(2).code, 30001);
    }
}

// The reply carries a user id and a token status, yet the caller sees just the text 1.
TEST(UserMsgs, TokenVerifyAnswersOneWhateverTheResult) {
    auto verify = dealer("KivoSDK_Login_Msg_user_tokenVerify");
    auto commiter = std::make_shared<RecordingCommiter>();
    auto ok = KivoSDK_PhpApi_Reponse::initWithPhpReponse(
        Json::parse(R"({"code":200,"result":{"user_id":"5","token_status":1}})"), "u");
    verify->request().answerReply(*ok, commiter);
    EXPECT_EQ(commiter->answers().at(0).text, "1");
}

}  // namespace
