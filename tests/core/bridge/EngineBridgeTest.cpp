/*
 * Drives the engine bridge from both ends. A request text enters through pushMsgWithValue, is
 * routed by main and sub order to a scripted handler, and the answer is read back from the
 * recorder that stands in for the engine. Further recorders watch the commits and the trace
 * events, which have to appear even where the engine gets nothing. The SDK, the engine slot and
 * the handler registrations are shared by the whole process. FacadeBeforeInit therefore needs a
 * process in which no fixture test has initialised the SDK yet.
 */
#include <gtest/gtest.h>

#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Component_Msg_Event_Tool.h"
#include "core/bridge/KivoSDK_Unity.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/bridge/KivoSDK_Unity_IOSPlugin.h"
#include "platform/dispatch/WorkQueue.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using kivo::OptText;
using kivo::test::CommitRecorder;
using kivo::test::ConsoleCapture;
using kivo::test::EngineRecorder;
using kivo::test::EventBusRecorder;
using kivo::test::ScriptedHandler;

namespace {

// Parses without exceptions: bad text gives a discarded value, so the comparison that follows
// fails instead of the test being thrown out of.
Json parse(const std::string& text) {
    return Json::parse(text, nullptr, false);
}

// A null callbackId leaves the key out altogether. args travels as a text inside the request, even
// when that text is itself JSON.
std::string request(const Json& callbackId, const std::string& mainOrder, const std::string& subOrder,
                    const std::string& args = "{}") {
    Json r = {{"mainOrder", mainOrder}, {"subOrder", subOrder}, {"args", args}};
    if (!callbackId.is_null()) r["callbackId"] = callbackId;
    return r.dump();
}

class EngineBridge : public ::testing::Test {
protected:
    // The engine recorder is installed before the SDK is initialised. The first test in a process
    // does the real initialisation; later ones find it done, and both outcomes pass.
    void SetUp() override {
        engine = EngineRecorder::install();
        ASSERT_TRUE(KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>()) ||
                    KivoSDK::ShareInstance().o_isInit());
        // Drops whatever initialisation sent, because the tests expect exact message counts or
        // none.
        engine->clear();
    }
    // The slot outlives the test, so it is emptied to keep later tests from reaching this
    // recorder.
    void TearDown() override { kivo::UnityFrameworkSlot::set(nullptr); }

    std::shared_ptr<EngineRecorder> engine;
};

// The identifier is read as a signed 64-bit integer and returned as text. Leading digits count, so
// "17abc" gives "17", and values above the range stop at 9223372036854775807. 9007199254740993 is
// 2^53 + 1, which a double cannot hold, so it would come back changed if it passed through one.
TEST_F(EngineBridge, CallIdentifiersAsTextOrNumberAreAnswered) {
    ScriptedHandler::reg("sys", "echo", ScriptedHandler::answer(R"({"a":"b/c"})"));
    struct Case {
        Json callbackId;
        std::string want;
    } cases[] = {{"42", "42"},
                 {42, "42"},
                 {"17abc", "17"},
                 {-3, "-3"},
                 {9007199254740993LL, "9007199254740993"},
                 {"18446744073709552000", "9223372036854775807"},
                 {18446744073709551615ULL, "9223372036854775807"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.callbackId.dump());
        engine->clear();
        KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(c.callbackId, "sys", "echo"));
        auto answers = engine->messagesTo("ReceivePlatformReceipt");
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].object, "KivoSDK");
        EXPECT_EQ(answers[0].json(),
                  (Json{{"code", "0"}, {"callbackId", c.want}, {"content", R"({"a":"b/c"})"}}));
    }
}

// Compares the raw text, as parsing would hide the format: pretty-printed JSON with its line
// breaks removed but the two-space indents kept, and with "/" escaped as "\/".
TEST_F(EngineBridge, AnswerTextIsOneLinePrettyJson) {
    ScriptedHandler::reg("sys", "echo", ScriptedHandler::answer("a/b"));
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(42, "sys", "echo"));
    ASSERT_EQ(engine->messages().size(), 1u);
    EXPECT_EQ(engine->messages()[0].message,
              R"({  "code" : "0",  "callbackId" : "42",  "content" : "a\/b"})");
}

// Zero, an absent key, "abc" and "0" all count as no identifier. The handler still runs and a
// commit is recorded for each, but the engine has no call to match an answer to.
TEST_F(EngineBridge, RequestsWithoutIdentifierRunButAreNotAnswered) {
    auto handler = ScriptedHandler::reg("sys", "quiet", ScriptedHandler::answer("ok"));
    CommitRecorder commits;
    for (const Json& id : {Json(0), Json(), Json("abc"), Json("0")}) {
        SCOPED_TRACE(id.dump());
        KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(id, "sys", "quiet"));
    }
    EXPECT_EQ(handler->calls().size(), 4u);
    EXPECT_EQ(commits.commits().size(), 4u);
    EXPECT_TRUE(engine->messages().empty());
}

TEST_F(EngineBridge, FailureAnswerCarriesCodeAndText) {
    ScriptedHandler::reg("sys", "bad", ScriptedHandler::fail(20102, "参数错误"));
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(7, "sys", "bad"));
    // No handler has the main order "nosuch", so this failure comes from the routing itself and
    // still carries the caller's identifier.
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(8, "nosuch", "bad"));
    auto answers = engine->messagesTo("ReceivePlatformReceipt");
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].json(), (Json{{"code", "20102"}, {"callbackId", "7"}, {"content", "参数错误"}}));
    EXPECT_EQ(answers[1].json(),
              (Json{{"code", "10003"}, {"callbackId", "8"}, {"content", "平台未发现mainOrder->nosuch"}}));
}

// Text that cannot be parsed has no identifier to answer, so the engine hears of it through
// onKivoPhoneError. The incoming text is still posted as 10105, but this error posts no 10104,
// unlike one raised through onSDKError.
TEST_F(EngineBridge, MalformedRequestTextIsAnSdkErrorAndNotRouted) {
    EventBusRecorder events;
    CommitRecorder commits;
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(std::string("{"));
    auto errors = engine->messagesTo("onKivoPhoneError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].json(), (Json{{"errCode", "10101"}, {"errMsg", "消息接收Json格式有误"}}));
    EXPECT_TRUE(commits.commits().empty());
    EXPECT_TRUE(events.withCode(10104).empty());
    ASSERT_EQ(events.withCode(10105).size(), 1u);
    EXPECT_EQ(events.withCode(10105)[0].text, "【Engine_To_SDK_Msg】\n {");
}

// Blank text, an array and no text at all differ from broken JSON: they pass as a request without
// orders. Routing fails with 10003, and since there is no identifier either, the commit is the one
// place where these checks can see it.
TEST_F(EngineBridge, EmptyOrNonObjectRequestFailsSilentlyWith10003) {
    CommitRecorder commits;
    for (const OptText& text : {OptText(""), OptText("   "), OptText("[1,2]"), OptText()}) {
        KivoSDK_Unity_IOSPlugin::pushMsgWithValue(text);
    }
    EXPECT_TRUE(engine->messages().empty());
    ASSERT_EQ(commits.commits().size(), 4u);
    EXPECT_EQ(commits.commits()[0].status, "10003");
    EXPECT_EQ(commits.commits()[0].result, "平台未发现mainOrder->(null)");
}

// The number 5 is not turned into the order "5"; it matches nothing. The second request has no
// identifier, so the one answer that the engine gets belongs to the first.
TEST_F(EngineBridge, NonTextOrdersMatchNothingAndContainerArgsArePassedAsText) {
    auto handler = ScriptedHandler::reg("sys", "args", ScriptedHandler::answer("ok"));
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(R"({"mainOrder":5,"subOrder":"args","callbackId":1})");
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(R"({"mainOrder":"sys","subOrder":"args","args":{"k":"v"}})");
    EXPECT_EQ(engine->messagesTo("ReceivePlatformReceipt").at(0).json()["code"], "10003");
    ASSERT_EQ(handler->calls().size(), 1u);
    EXPECT_EQ(parse(handler->calls()[0].msg.value()), (Json{{"k", "v"}}));
}

TEST_F(EngineBridge, AnswersMayComeFromAnyThread) {
    // The handler puts its commiter here instead of answering, so the request returns with the
    // answer still open.
    auto held = std::make_shared<kivo::CommiterPtr>();
    ScriptedHandler::reg("net", "later", ScriptedHandler::hold(held));
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request("9", "net", "later"));
    ASSERT_TRUE(*held);
    EXPECT_TRUE(engine->messages().empty());

    auto& queue = kivo::WorkQueue::httpCompletion();
    queue.async([held] { (*held)->commitCallbackMsg(std::string("late")); });
    // Waits for the commit on the queue's thread; without it the messages could be read too early.
    queue.waitUntilIdle();
    auto answers = engine->messages();
    ASSERT_EQ(answers.size(), 1u);
    // The answer reaches the engine on the thread that committed it, without a hop back to the
    // caller's.
    EXPECT_NE(answers[0].thread, std::this_thread::get_id());
    EXPECT_EQ(answers[0].json()["content"], "late");
}

// An answered request posts one trace: 10102 for success, 10103 for failure. It holds the answer,
// the argument and the protocol, which is the main and sub order joined by "_", such as
// "order_ok". The incoming 10105 event does not depend on an answer, so it appears three times,
// once for each request.
TEST_F(EngineBridge, AnswerTraceEvents) {
    ScriptedHandler::reg("order", "ok", ScriptedHandler::answer(R"({"orderId":"A1"})"));
    ScriptedHandler::reg("order", "no", ScriptedHandler::fail(30301, "失败"));
    EventBusRecorder events;
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(1, "order", "ok", R"({"p":"1"})"));
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(2, "order", "no", R"({"p":"2"})"));
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(0, "order", "ok"));  // no answer, no trace

    auto ok = events.withCode(10102);
    ASSERT_EQ(ok.size(), 1u);
    EXPECT_EQ(parse(ok[0].text), (Json{{"tag", "【EngineToSDK】"},
                                       {"msg", R"({"orderId":"A1"})"},
                                       {"arg", R"({"p":"1"})"},
                                       {"protocol", "order_ok"}}));
    auto no = events.withCode(10103);
    ASSERT_EQ(no.size(), 1u);
    EXPECT_EQ(parse(no[0].text), (Json{{"tag", "【SDKToEngine】"},
                                       {"msg", "core:30301,errorMsg:失败"},
                                       {"arg", R"({"p":"2"})"},
                                       {"protocol", "order_no"}}));
    EXPECT_EQ(events.withCode(10105).size(), 3u);
}

// Traces get a scrubbed copy while the engine gets the handler's answer as it was. Receipts become
// a fixed notice and credentials become "******", at any depth that this test builds, including
// JSON held as text inside JSON.
TEST_F(EngineBridge, ReceiptsAndCredentialsNeverReachATrace) {
    const std::string result = R"({"receiptData":"MIIT...","order":{"token":"t0k","id":"1"}})";
    ScriptedHandler::reg("apple", "pay", ScriptedHandler::answer(result));
    EventBusRecorder events;
    // "inner" is a text that itself holds JSON. A scrub that looked at object keys alone would
    // pass over the receipt and the salt in it.
    const std::string args = R"({"access_token":"abc","inner":"{\"receiptData\":\"R\",\"salt\":\"s\"}"})";
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(3, "apple", "pay", args));

    // The engine still receives the whole answer.
    EXPECT_EQ(engine->messages().at(0).json()["content"], result);

    Json trace = parse(events.withCode(10102).at(0).text);
    Json msg = parse(trace["msg"].get<std::string>());
    EXPECT_EQ(msg["receiptData"], "苹果支付-收据字段太多不进入统计");
    EXPECT_EQ(msg["order"]["token"], "******");
    EXPECT_EQ(msg["order"]["id"], "1");
    Json arg = parse(trace["arg"].get<std::string>());
    EXPECT_EQ(arg["access_token"], "******");
    Json inner = parse(arg["inner"].get<std::string>());
    EXPECT_EQ(inner["receiptData"], "苹果支付-收据字段太多不进入统计");
    EXPECT_EQ(inner["salt"], "******");

    const std::string raw = events.withCode(10105).at(0).text;
    EXPECT_EQ(raw.find("abc"), std::string::npos);
    // The search includes the escaped quotes, as a bare R could occur elsewhere in the event.
    // Finding "apple" afterwards shows that the event was scrubbed and not simply emptied.
    EXPECT_EQ(raw.find("\\\"R\\\""), std::string::npos);
    EXPECT_NE(raw.find("apple"), std::string::npos);

    // A failure text echoing a credential, and a message whose whole argument is one.
    ScriptedHandler::reg("user", "kivoServiceLogin",
                         ScriptedHandler::fail(30001, R"(bad {"session_token":"s3"})"));
    // This argument is no JSON, so no key marks it as secret; the whole of it has to be replaced.
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(4, "user", "kivoServiceLogin", "plain-token-value"));
    const std::string failure = events.withCode(10103).at(0).text;
    EXPECT_EQ(failure.find("s3"), std::string::npos) << failure;
    EXPECT_EQ(failure.find("plain-token-value"), std::string::npos) << failure;
    Json failed = parse(failure);
    EXPECT_EQ(failed["arg"], "******");
    EXPECT_EQ(failed["protocol"], "user_kivoServiceLogin");
}

// A text with nothing secret comes back exactly as given, while a changed one is printed again in
// the one-line form, with its keys in the same order. A text that is no JSON but mentions
// receiptData is replaced whole. For "componentInfo" the list is shortened to status, version and
// the tag without its "KivoSDK_" prefix, and blank text stays blank.
TEST(TraceScrub, ComputeParamStrCases) {
    struct Case {
        OptText text;
        OptText subOrder;
        OptText want;
    } cases[] = {
        {std::nullopt, "x", std::nullopt},
        {"plain text", "x", "plain text"},
        {"receiptData=abc", "x", R"({  "receiptData" : "苹果支付-收据字段太多不进入统计"})"},
        {R"({"a":1})", "x", R"({"a":1})"},  // untouched when nothing is secret
        {R"({"receiptData":"x","a":1})", "x",
         R"({  "receiptData" : "苹果支付-收据字段太多不进入统计",  "a" : 1})"},
        {R"([{"status":"1","version":"0.2.2.0","tag":"KivoSDK_BasicLib"}])", "componentInfo",
         "[{s:1,v:0.2.2.0,tag:BasicLib}]"},
        {"   ", "componentInfo", "   "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kivo::orNull(c.text));
        EXPECT_EQ(KivoSDK_Component_Msg_Event_Tool::computeParamStr(c.text, c.subOrder), c.want);
    }
}

TEST_F(EngineBridge, SdkErrorsAndMessagesReachEngineThenMirrors) {
    EventBusRecorder events;
    std::vector<std::string> order;
    // The mirror notes how many messages the engine has at that moment; "after 1" below therefore
    // shows that the engine was served first.
    KivoSDK::ShareInstance().setO_kivosdkAutoSendErrorToEngineBlock([&](int code, const OptText& text) {
        order.push_back("mirror-error " + std::to_string(code) + " " + kivo::orNull(text) + " after " +
                        std::to_string(engine->messages().size()));
    });
    KivoSDK::ShareInstance().setO_kivosdkAutoSendMsgToEngineBlock([&](const OptText& m, const OptText& s,
                                                                      const OptText& msg) {
        order.push_back("mirror-msg " + kivo::orNull(m) + "/" + kivo::orNull(s) + " " + kivo::orNull(msg));
    });

    KivoSDK::ShareInstance().onSDKError(10002, std::string("组件错误"));
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("net"), std::string("status"), std::nullopt);
    // The callbacks hold references to locals of this test, so they must be removed before it
    // ends. The error sent afterwards still reaches the engine, which shows that the mirrors are
    // optional.
    KivoSDK::ShareInstance().setO_kivosdkAutoSendErrorToEngineBlock(nullptr);
    KivoSDK::ShareInstance().setO_kivosdkAutoSendMsgToEngineBlock(nullptr);
    KivoSDK::ShareInstance().onSDKError(1, std::nullopt);

    auto messages = engine->messages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0].method, "onKivoPhoneError");
    EXPECT_EQ(messages[0].json(), (Json{{"errCode", "10002"}, {"errMsg", "组件错误"}}));
    EXPECT_EQ(messages[1].method, "onRecKivoPhoneMsg");
    // An absent message is sent to the engine as empty text, while the mirror and the trace get it
    // as absent and print "(null)".
    EXPECT_EQ(messages[1].json(), (Json{{"mainOrder", "net"}, {"subOrder", "status"}, {"msg", ""}}));
    EXPECT_EQ(messages[2].json(), (Json{{"errCode", "1"}, {"errMsg", ""}}));
    EXPECT_EQ(order, (std::vector<std::string>{"mirror-error 10002 组件错误 after 1",
                                               "mirror-msg net/status (null)"}));

    ASSERT_EQ(events.withCode(10104).size(), 2u);
    EXPECT_EQ(events.withCode(10104)[0].text, "【SDK_To_Engine_Error】\n Core:10002,ErrorMsg:组件错误");
    ASSERT_EQ(events.withCode(10101).size(), 1u);
    EXPECT_EQ(events.withCode(10101)[0].text, "【SDK_To_Engine_Msg】【net-status】\n 【param】(null)");
}

// Sources post events as they are: the scrub happens once, where every event is posted.
TEST_F(EngineBridge, EventsToTheEngineAreScrubbedWhereTheyArePosted) {
    EventBusRecorder events;
    const std::string msg = R"({"account_token":"t0k","user_id":"7"})";
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("user"), std::string("login"), msg);
    // Here the token sits in the query of a URL, not under a key of its own. It has to go, while
    // the numeric "code" in the same text has to stay readable.
    KivoSDK::ShareInstance().onSDKError(30301,
                                        std::string(R"({"code":20001,"url":"https://h/a?token=t0k"})"));

    EXPECT_EQ(engine->messages().at(0).json()["msg"], msg) << "the engine still gets it whole";
    ASSERT_EQ(events.withCode(10101).size(), 1u);
    EXPECT_EQ(events.withCode(10101)[0].text,
              "【SDK_To_Engine_Msg】【user-login】\n 【param】{  \"account_token\" : \"******\",  "
              "\"user_id\" : \"7\"}");
    ASSERT_EQ(events.withCode(10104).size(), 1u);
    const std::string error = events.withCode(10104)[0].text;
    EXPECT_EQ(error.find("t0k"), std::string::npos) << error;
    EXPECT_NE(error.find("20001"), std::string::npos) << "the result code stays readable: " << error;
}

// Once the SDK is initialised, a further call returns true even without a handler, and the first
// handler stays in place. Before initialisation the same call returns false.
TEST_F(EngineBridge, SecondInitialisationRepeatsNothing) {
    EXPECT_TRUE(KivoSDK::ShareInstance().initData(nullptr));
    EXPECT_TRUE(KivoSDK::ShareInstance().o_isInit());
    EXPECT_NE(KivoSDK::ShareInstance().o_commonHandleProtocol(), nullptr);
}

// The pause is queued, not carried out at once, so the engine sees nothing until the test clock
// runs the waiting work.
TEST_F(EngineBridge, PauseGoesThroughTheMainQueue) {
    KivoSDK_Unity::setUnityPasue(true);
    EXPECT_TRUE(engine->pauses().empty());
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(engine->pauses(), std::vector<bool>{true});
}

// With the slot empty the answer has nowhere to go and is dropped, but its 10102 trace is posted
// all the same.
TEST_F(EngineBridge, MissingEngineDropsAnswersButKeepsEvents) {
    kivo::UnityFrameworkSlot::set(nullptr);
    ScriptedHandler::reg("sys", "echo", ScriptedHandler::answer("ok"));
    EventBusRecorder events;
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(4, "sys", "echo"));
    EXPECT_TRUE(engine->messages().empty());
    EXPECT_EQ(events.withCode(10102).size(), 1u);
}

// The plugin finds its parser by class and method name in a registry shared by the process. The
// real entry is saved and checked first, because putting back a null one would break the tests
// that follow.
TEST(EnginePlugin, MissingParserIsReportedOnTheConsole) {
    ConsoleCapture console;
    const kivo::TextClassMethod parser = kivo::findClassMethod("KivoSDK_Unity", "unityCallFunc:");
    ASSERT_NE(parser, nullptr);
    kivo::registerClassMethod("KivoSDK_Unity", "unityCallFunc:", nullptr);
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(std::string("{}"));
    // The entry stays for the tests that follow in this process.
    kivo::registerClassMethod("KivoSDK_Unity", "unityCallFunc:", parser);
    EXPECT_TRUE(console.contains("KivoSDK_IOSPlugin Fail"));
}

// Before initialisation, errors and messages for the engine are dropped. A request with an
// identifier is still answered, with 10100, although a handler for it is registered. This test
// uses no fixture, so it installs the engine and empties the slot itself.
TEST(FacadeBeforeInit, EngineGetsInitFailureAndNoErrorsOrMessages) {
    auto engine = EngineRecorder::install();
    ScriptedHandler::reg("sys", "echo", ScriptedHandler::answer("ok"));
    KivoSDK::ShareInstance().onSDKError(1, std::string("x"));
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("a"), std::string("b"), std::string("c"));
    EXPECT_TRUE(engine->messages().empty());

    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(request(5, "sys", "echo"));
    ASSERT_EQ(engine->messages().size(), 1u);
    EXPECT_EQ(engine->messages()[0].json(),
              (Json{{"code", "10100"}, {"callbackId", "5"}, {"content", "KivoSDK Init Fail"}}));

    // Without a handler the SDK stays uninitialised; a later call with one succeeds.
    EXPECT_FALSE(KivoSDK::ShareInstance().initData(nullptr));
    EXPECT_FALSE(KivoSDK::ShareInstance().o_isInit());
    KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    EXPECT_TRUE(KivoSDK::ShareInstance().o_isInit());
    kivo::UnityFrameworkSlot::set(nullptr);
}

}  // namespace
