// The login, binding, deletion and partner user-information flows over scripted handlers.
#include <gtest/gtest.h>

#include "business/KivoSDK_Business_Cp.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "tests/business/BusinessTestSupport.h"

using kivo::Json;
using kivo::OptText;
using kivo::test::parsed;
using kivo::test::RecordingCommiter;
using kivo::test::ScriptedHandler;

namespace {

using kivo::test::expectOneAnswer;
using LoginFlows = kivo::test::InitialisedSdk;

// The test registers nothing itself, so the six handlers must already be in place when SetUp is
// done.
TEST_F(LoginFlows, ComponentRegistersTheLoginHandlersOnKivo) {
    auto kivoDealer = KivoSDK_MsgDispather::ShareInstance().mainDealer("kivo");
    ASSERT_TRUE(kivoDealer);
    for (const char* sub :
         {"userLogin", "userBind", "userDel", "accountLogin", "thirdUserInfo", "thirdUserInfoFromCache"}) {
        SCOPED_TRACE(sub);
        EXPECT_TRUE(kivoDealer->subDealer(sub));
    }
}

// There are two levels of refusal. A message that is not a JSON object is refused by all six
// orders, even an array that contains the word mainOrder. An object without a usable mainOrder
// gets 10102 from only three of them; the bind, deletion and cache orders handle that case
// differently, as later tests show.
TEST_F(LoginFlows, MalformedMessagesAnswer10101AndMissingMainOrder10102) {
    const char* subs[] = {"userLogin",    "userBind",      "userDel",
                          "accountLogin", "thirdUserInfo", "thirdUserInfoFromCache"};
    for (const char* sub : subs) {
        for (const char* msg : {"word", "[1,2]", R"(["mainOrder"])"}) {
            SCOPED_TRACE(std::string(sub) + " " + msg);
            expectOneAnswer(send(sub, std::string(msg)), false, 10101, "参数格式有误");
        }
    }
    for (const char* sub : {"userLogin", "accountLogin", "thirdUserInfo"}) {
        // Missing, empty, blank and null names all count as empty. The number 3 does too, so it is
        // not turned into the text "3".
        for (const char* msg : {"{}", R"({"mainOrder":""})", R"({"mainOrder":"  "})", R"({"mainOrder":null})",
                                R"({"mainOrder":3})"}) {
            SCOPED_TRACE(std::string(sub) + " " + msg);
            expectOneAnswer(send(sub, std::string(msg)), false, 10102, "参数格式有误,mainOrder为空请检查");
        }
    }
}

TEST_F(LoginFlows, GuestAccountLoginSendsOnlyTheGuestMessage) {
    // There is no partner step for a guest: the account handler is called directly. The
    // thirdSDKArg {"x":1} is dropped and the handler receives {}.
    auto guest =
        ScriptedHandler::reg("accountLogin", "guest", ScriptedHandler::answer(R"({"account_token":"g"})"));
    auto send2 = send("accountLogin", std::string(R"({"mainOrder":"guest","thirdSDKArg":{"x":1}})"));
    expectOneAnswer(send2, true, 0, R"({"account_token":"g"})");
    ASSERT_EQ(guest->calls().size(), 1u);
    EXPECT_EQ(parsed(guest->calls()[0].msg), Json::object());

    // Only the exact name is the device account.
    expectOneAnswer(send("accountLogin", std::string(R"({"mainOrder":"Guest"})")), false, 10003,
                    "平台未发现mainOrder->Guest");
    // The count is still 1, so "Guest" was taken for a partner name, looked up as a main order and
    // not found, without falling back to the device account.
    EXPECT_EQ(guest->calls().size(), 1u);
}

// The partner's userInfo answer is used twice: as the message of the account login and as the
// cached value returned later.
TEST_F(LoginFlows, PartnerAccountLoginChainsAndFillsTheCache) {
    const std::string fbAnswer = R"({"accessToken":"fb-at","userID":"fb-1"})";
    auto userInfo = ScriptedHandler::reg("facebook", "userInfo", ScriptedHandler::answer(fbAnswer));
    auto login =
        ScriptedHandler::reg("accountLogin", "facebook", ScriptedHandler::answer(R"({"account_token":"a"})"));

    // This must run before the first login, and it needs a cache that holds nothing for facebook
    // yet.
    expectOneAnswer(send("thirdUserInfoFromCache", std::string(R"({"mainOrder":"facebook"})")), false, 999002,
                    "应用未获取facebook第三方用户数据");

    auto c = send("accountLogin", std::string(R"({"mainOrder":"facebook","thirdSDKArg":{"scope":"email"}})"));
    expectOneAnswer(c, true, 0, R"({"account_token":"a"})");
    ASSERT_EQ(userInfo->calls().size(), 1u);
    // The partner gets just the content of thirdSDKArg, without the mainOrder around it.
    EXPECT_EQ(parsed(userInfo->calls()[0].msg), (Json{{"scope", "email"}}));
    ASSERT_EQ(login->calls().size(), 1u);
    // Compared as text and not as parsed JSON, so the answer must be passed on character for
    // character.
    EXPECT_EQ(login->calls()[0].msg, fbAnswer);

    // The account login alone filled the cache; no thirdUserInfo request has been sent so far.
    expectOneAnswer(send("thirdUserInfoFromCache", std::string(R"({"mainOrder":"facebook"})")), true, 0,
                    fbAnswer);
    // A text argument goes on unchanged.
    send("thirdUserInfo", std::string(R"({"mainOrder":"facebook","thirdSDKArg":"raw"})"));
    EXPECT_EQ(userInfo->calls().back().msg, "raw");
}

TEST_F(LoginFlows, CacheMissesNameTheProvider) {
    // An absent name is printed as (null), and an empty message is treated like {} instead of
    // being refused as malformed. The name keeps its case, so Facebook is reported as written.
    struct Case {
        const char* msg;
        const char* want;
    } cases[] = {
        {R"({"mainOrder":"vk"})", "应用未获取vk第三方用户数据"},
        {"{}", "应用未获取(null)第三方用户数据"},
        {"", "应用未获取(null)第三方用户数据"},
        {R"({"mainOrder":"Facebook"})", "应用未获取Facebook第三方用户数据"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg);
        expectOneAnswer(send("thirdUserInfoFromCache", std::string(c.msg)), false, 999002, c.want);
    }
}

TEST_F(LoginFlows, FailedPartnerLoginReachesTheEngineAndKeepsTheCachedAnswer) {
    auto vkInfo = ScriptedHandler::reg("vk", "userInfo", ScriptedHandler::answer(R"({"user_id":"v1"})"));
    auto vkLogin = ScriptedHandler::reg("accountLogin", "vk", ScriptedHandler::answer("{}"));
    // Fills the cache with v1 before the handler is replaced by one that fails.
    send("thirdUserInfo", std::string(R"({"mainOrder":"vk"})"));
    // Registering the same pair of orders again replaces the earlier handler, so the next login
    // meets the failure.
    ScriptedHandler::reg("vk", "userInfo", ScriptedHandler::fail(40404, "vk failed"));

    expectOneAnswer(send("userLogin", std::string(R"({"mainOrder":"vk"})")), false, 40404, "vk failed");
    // A failure at the partner ends the chain before the account step, and its code and text reach
    // the engine unchanged. The cached v1 survives, since a failed request must not clear it.
    EXPECT_TRUE(vkLogin->calls().empty());
    expectOneAnswer(send("thirdUserInfoFromCache", std::string(R"({"mainOrder":"vk"})")), true, 0,
                    R"({"user_id":"v1"})");
}

TEST_F(LoginFlows, UserLoginMergesTheAccountTokenIntoTheParams) {
    ScriptedHandler::reg("line", "userInfo", ScriptedHandler::answer("{}"));
    auto user = ScriptedHandler::reg("user", "login", ScriptedHandler::answer(R"({"user_id":"9"})"));
    // Params may be JSON text or an object, with the same result. If the account answer has no
    // token or is not JSON, the login still goes on with an empty account_token. Params that do
    // not parse give {}, so even the token "t" is missing from that message.
    struct Case {
        std::string accountAnswer;
        Json params;
        Json want;
    } cases[] = {
        {R"({"account_token":"t"})", Json(R"({"server":"3"})"), {{"server", "3"}, {"account_token", "t"}}},
        {R"({"other":1})", Json(R"({"server":"3"})"), {{"server", "3"}, {"account_token", ""}}},
        {"not json", Json(), {{"account_token", ""}}},
        {R"({"account_token":"t"})", Json("broken{"), Json::object()},
        {R"({"account_token":"t"})", Json{{"server", "4"}}, {{"server", "4"}, {"account_token", "t"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params.dump());
        // The account handler is registered anew in each round to change its answer. The user
        // handler stays, so its latest call is the one to compare.
        ScriptedHandler::reg("accountLogin", "line", ScriptedHandler::answer(c.accountAnswer));
        Json msg = {{"mainOrder", "line"}};
        // A null in the table means that the field is left out of the message, not sent as null.
        if (!c.params.is_null()) msg["params"] = c.params;
        expectOneAnswer(send("userLogin", msg.dump()), true, 0, R"({"user_id":"9"})");
        EXPECT_EQ(parsed(user->calls().back().msg), c.want);
    }
}

// A missing mainOrder does not mean a guest. Both handlers are registered, so an unwanted step
// would be seen instead of failing as an unknown order.
TEST_F(LoginFlows, UserLoginWithoutMainOrderSendsNothing) {
    auto user = ScriptedHandler::reg("user", "login", ScriptedHandler::answer("{}"));
    auto guest = ScriptedHandler::reg("accountLogin", "guest", ScriptedHandler::answer("{}"));
    expectOneAnswer(send("userLogin", std::string(R"({"params":"{}"})")), false, 10102,
                    "参数格式有误,mainOrder为空请检查");
    EXPECT_TRUE(user->calls().empty());
    EXPECT_TRUE(guest->calls().empty());
}

TEST_F(LoginFlows, BindFlagPicksBindOrUnbindWithBothTokens) {
    ScriptedHandler::reg("gamecenter", "userInfo", ScriptedHandler::answer("{}"));
    ScriptedHandler::reg("accountLogin", "gamecenter", ScriptedHandler::answer(R"({"account_token":"acc"})"));
    auto bind = ScriptedHandler::reg("user", "accountBind", ScriptedHandler::answer("bound"));
    auto unbind = ScriptedHandler::reg("user", "accountUnBind", ScriptedHandler::answer("unbound"));
    // Text is judged by its value and not by its first character: "01" binds and "-0" does not.
    // Numbers other than zero bind too, as 2 shows, and a missing flag means unbind.
    struct Case {
        std::optional<Json> isBind;
        bool want;
    } cases[] = {{Json("1"), true},     {Json(true), true}, {Json(2), true},      {Json("01"), true},
                 {std::nullopt, false}, {Json("0"), false}, {Json(false), false}, {Json("-0"), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.isBind ? c.isBind->dump() : "absent");
        Json msg = {{"mainOrder", "gamecenter"}, {"token", "session"}};
        if (c.isBind) msg["isBind"] = *c.isBind;
        expectOneAnswer(send("userBind", msg.dump()), true, 0, c.want ? "bound" : "unbound");
        const auto& target = c.want ? bind : unbind;
        ASSERT_FALSE(target->calls().empty());
        // Exactly two fields are sent on: the session token and the account token. The mainOrder
        // and isBind stay behind.
        EXPECT_EQ(parsed(target->calls().back().msg), (Json{{"token", "session"}, {"account_token", "acc"}}));
    }
    // Four cases bind and four unbind, so these totals also prove that no case reached both
    // handlers.
    ASSERT_EQ(bind->calls().size(), 4u);
    ASSERT_EQ(unbind->calls().size(), 4u);

    // Without a token or a provider: the empty token, and no partner to ask.
    ScriptedHandler::reg("accountLogin", "gamecenter", ScriptedHandler::answer("{}"));
    // The text "y" counts as true. The missing session token and the missing account token are
    // both sent as "", and the request is not refused.
    send("userBind", std::string(R"({"mainOrder":"gamecenter","isBind":"y"})"));
    EXPECT_EQ(parsed(bind->calls().back().msg), (Json{{"token", ""}, {"account_token", ""}}));
    // Unlike the login orders, a bind without mainOrder is not stopped with 10102. It goes on to
    // the router under the name (null), which finds no such main order.
    expectOneAnswer(send("userBind", std::string(R"({"isBind":1})")), false, 10003,
                    "平台未发现mainOrder->(null)");
}

TEST_F(LoginFlows, DeletionSendsDelOrCloseDelWithoutAPartnerStep) {
    auto del = ScriptedHandler::reg("user", "del", ScriptedHandler::answer("deleting"));
    auto closeDel = ScriptedHandler::reg("user", "closeDel", ScriptedHandler::answer("kept"));
    // Registered only to show that no account login takes place; the check below expects it to
    // have no calls.
    auto guest = ScriptedHandler::reg("accountLogin", "guest", ScriptedHandler::answer("{}"));
    expectOneAnswer(send("userDel", std::string(R"({"isdel":true,"token":"s1"})")), true, 0, "deleting");
    expectOneAnswer(send("userDel", std::string(R"({"isdel":"false","token":"s1"})")), true, 0, "kept");
    // A missing isdel counts as false, so an empty message withdraws a deletion and never starts
    // one.
    expectOneAnswer(send("userDel", std::string("{}")), true, 0, "kept");
    ASSERT_EQ(del->calls().size(), 1u);
    EXPECT_EQ(parsed(del->calls()[0].msg), (Json{{"token", "s1"}}));
    ASSERT_EQ(closeDel->calls().size(), 2u);
    // This is the call made by the empty message: its missing token is sent as "".
    EXPECT_EQ(parsed(closeDel->calls()[1].msg), (Json{{"token", ""}}));
    EXPECT_TRUE(guest->calls().empty());

    // The handler is replaced after the counts above are checked. The failure's code and JSON text
    // must come out unchanged.
    ScriptedHandler::reg("user", "del", ScriptedHandler::fail(30301, R"({"code":"401"})"));
    expectOneAnswer(send("userDel", std::string(R"({"isdel":1,"token":"s1"})")), false, 30301,
                    R"({"code":"401"})");
}

TEST_F(LoginFlows, ComponentIdentity) {
    // The component is created directly, apart from any registered one; its tag and version are
    // literals that must be changed here together with the component.
    KivoSDK_Business_Cp cp;
    auto version = cp.getComponentVersion();
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getComponentTag(), "KivoSDK_Business");
    EXPECT_EQ(version->getVersion(), "0.1.0.0");
    EXPECT_TRUE(cp.b_adapterDependenceLibVersion());
}

}  // namespace
