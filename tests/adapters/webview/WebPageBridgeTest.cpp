/*
 * Exercises the bridge between the script of a page and the SDK. The page posts JSON text to
 * Kivo_WebCallNative, the handler registered under its mainOrder and subOrder answers through a
 * commiter, and the answer comes back as a call of the page function Kivo_NativeCallWeb. Messages
 * and errors that answer no request take another way: blocks stored in the KivoSDK singleton
 * mirror them to two further page functions for as long as a page lives. Delivery to the page is
 * queued, so the test clock has to run before its calls are read.
 */
#include <gtest/gtest.h>

#include <thread>

#include "adapters/webview/KivoSDK_WebView_JSAndOC.h"
#include "core/KivoSDK.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/webview/WebViewTestSupport.h"

using kivo::Json;
using kivo::test::CommitRecorder;
using kivo::test::EventBusRecorder;
using kivo::test::pageCalls;
using kivo::test::ScriptedHandler;

namespace {

class WebPageBridge : public kivo::test::WebViewFixture {
protected:
    // Posts a request as the page would.
    void post(const Json& body) {
        // A failed ASSERT leaves only this helper and not the test that called it. A page has to
        // be open first, or there is no web view to post to.
        ASSERT_TRUE(webView()->postScriptMessage("Kivo_WebCallNative", body));
        kivo::test::clock().runUntilIdle();
    }
    // Counts from the opening of the page, so a test that posts several times sees the list grow.
    std::vector<Json> answers() const { return pageCalls(webView(), "Kivo_NativeCallWeb"); }
};

TEST_F(WebPageBridge, InstallsItsHandlerWithTheWebView) {
    auto vc = openPage();
    ASSERT_TRUE(vc);
    EXPECT_EQ(webView()->scriptMessageHandlerNames(), std::vector<std::string>{"Kivo_WebCallNative"});
    EXPECT_TRUE(webView()->configuration().allowsInlineMediaPlayback);
    EXPECT_FALSE(webView()->configuration().allowsPictureInPictureMediaPlayback);
    EXPECT_FALSE(webView()->opaque);
    EXPECT_FALSE(webView()->scrollViewBounces);
    EXPECT_EQ(webView()->tag, 1234);
    // A second layout pass installs nothing twice.
    vc->viewWillLayoutSubviews();
    EXPECT_EQ(webView()->scriptMessageHandlerNames().size(), 1u);
    // A message under another name is not taken as a request.
    EXPECT_FALSE(webView()->postScriptMessage("Other", "{}"));
}

TEST_F(WebPageBridge, RequestsAreRoutedAndAnsweredThroughThePageFunction) {
    auto handler = ScriptedHandler::reg("test", "echo", ScriptedHandler::answer(R"({"k":"v"})"));
    openPage();
    EventBusRecorder events;
    CommitRecorder commits;
    // args is itself a text holding JSON, and the handler gets that inner text. The number 7 comes
    // back as the text "7", as does the code 200.
    const std::string body = R"({"mainOrder":"test","subOrder":"echo","callbackId":7,"args":"{\"a\":1}"})";
    post(body);
    ASSERT_EQ(handler->calls().size(), 1u);
    EXPECT_EQ(handler->calls()[0].msg, R"({"a":1})");
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0], Json::parse(R"({"mainOrder":"test","subOrder":"echo","content":{"k":"v"},
                                            "callbackId":"7","code":"200"})"));
    ASSERT_EQ(events.withCode(12101).size(), 1u);
    EXPECT_EQ(events.withCode(12101)[0].text, body);
    ASSERT_EQ(events.withCode(12102).size(), 1u);
    EXPECT_EQ(Json::parse(events.withCode(12102)[0].text), answers()[0]);
    // Answers to the page post no commit notification.
    EXPECT_TRUE(commits.commits().empty());
}

// A result is embedded as JSON only if it parses to an object or array with something in it: [1,2]
// arrives as an array of two, while [] arrives as a text of two characters. Quotes, backslashes
// and line breaks have to survive the trip unchanged.
TEST_F(WebPageBridge, ContentIsEmbeddedJsonOnlyForContainersWithElements) {
    struct Case {
        std::string result;
        Json content;
    } cases[] = {
        {R"({"one":"1"})", Json{{"one", "1"}}},
        {R"([1,2])", Json::parse("[1,2]")},
        {"ok", "ok"},
        {"[]", "[]"},
        {"{}", "{}"},
        {"", ""},
        {"it's a \\ back'slash\nline", "it's a \\ back'slash\nline"},
    };
    std::string result;
    // Captures result by reference, so one registration serves every case and the loop only
    // changes the text before it posts.
    ScriptedHandler::reg("test", "echo",
                         [&result](const kivo::OptText&, const kivo::OptText&, const kivo::CommiterPtr& c) {
                             c->commitCallbackMsg(result);
                         });
    openPage();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].result);
        result = cases[i].result;
        post(Json{{"mainOrder", "test"}, {"subOrder", "echo"}, {"callbackId", "5"}}.dump());
        ASSERT_EQ(answers().size(), i + 1);
        EXPECT_EQ(answers()[i]["content"], cases[i].content);
    }
}

TEST_F(WebPageBridge, FailuresCarryTheirCode) {
    ScriptedHandler::reg("test", "bad", ScriptedHandler::fail(40102, "nope"));
    openPage();
    EventBusRecorder events;
    post(R"({"mainOrder":"test","subOrder":"bad","callbackId":"12"})");
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0]["code"], "40102");
    EXPECT_EQ(answers()[0]["content"], "nope");
    EXPECT_EQ(answers()[0]["callbackId"], "12");
    EXPECT_EQ(events.withCode(12103).size(), 1u);
    EXPECT_TRUE(events.withCode(12102).empty());
}

TEST_F(WebPageBridge, BodiesWithoutAnObjectAreOnlyReported) {
    openPage();
    for (const char* body : {"{}", "", "not json", "[1]", "  "}) {
        SCOPED_TRACE(body);
        // A new recorder for each body starts the counts at zero. The 12101 trace is there even
        // for a body that is then refused, so it is written before the object check; the empty
        // object fails that check like the array does.
        EventBusRecorder events;
        post(body);
        ASSERT_EQ(events.withCode(12100).size(), 1u);
        EXPECT_EQ(events.withCode(12100)[0].text, "消息接收Json格式有误");
        EXPECT_EQ(events.withCode(12101).size(), 1u);
    }
    EXPECT_TRUE(answers().empty());
}

TEST_F(WebPageBridge, ARequestNamingNoHandlerGetsTheRouterFailureWithCallbackIdZero) {
    openPage();
    post(R"({"mainOrder":"nosuch"})");
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0]["mainOrder"], "nosuch");
    EXPECT_EQ(answers()[0]["subOrder"], "");
    EXPECT_EQ(answers()[0]["callbackId"], "0");
    EXPECT_EQ(answers()[0]["code"], "10003");
}

TEST_F(WebPageBridge, AnswersFromOtherThreadsReachThePageOnTheMainThread) {
    auto slot = std::make_shared<kivo::CommiterPtr>();
    ScriptedHandler::reg("test", "later", ScriptedHandler::hold(slot));
    openPage();
    post(R"({"mainOrder":"test","subOrder":"later","callbackId":3})");
    ASSERT_TRUE(*slot);
    // join makes sure the commit has finished before the next check, so an empty list there means
    // the answer is waiting in the queue and not that the thread was slow.
    std::thread([slot] { (*slot)->commitCallbackMsg(std::string("done")); }).join();
    EXPECT_TRUE(answers().empty());
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(answers().size(), 1u);
    EXPECT_EQ(answers()[0]["content"], "done");
}

TEST_F(WebPageBridge, UnsolicitedMessagesAndErrorsAreMirroredWhileThePageLives) {
    openPage();
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::nullopt, std::string(R"({"a":"b"})"));
    KivoSDK::ShareInstance().onSDKError(10101, std::string("bad"));
    kivo::test::clock().runUntilIdle();
    auto messages = pageCalls(webView(), "Kivo_Auto_NativeCallWeb");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Json::parse(R"({"mainOrder":"kivo","subOrder":"","content":{"a":"b"}})"));
    auto errors = pageCalls(webView(), "Kivo_Auto_NativeCallWebError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], Json::parse(R"({"code":"10101","content":"bad"})"));
    // The engine still gets both.
    EXPECT_EQ(engine->messagesTo("onRecKivoPhoneMsg").size(), 1u);

    // Closing and releasing the page clears the mirrors.
    EXPECT_EQ(webView()->navigate("https://x/KivoSDK_WebView_go_back"),
              kivo::WKNavigationActionPolicy::Cancel);
    // The navigation is only cancelled at first; the page leaves when the queue runs, and its
    // mirrors go with it.
    kivo::test::clock().runUntilIdle();
    EXPECT_FALSE(page());
    EXPECT_FALSE(KivoSDK::ShareInstance().o_kivosdkAutoSendMsgToEngineBlock());
    EXPECT_FALSE(KivoSDK::ShareInstance().o_kivosdkAutoSendErrorToEngineBlock());
}

TEST_F(WebPageBridge, ReleasingAnOlderPageKeepsTheNewerPagesMirrors) {
    auto first = std::make_shared<KivoSDK_PRWebView>(kivo::CGRect{{0, 0}, {100, 100}});
    first->registerOCAndWebUniversal();
    auto second = std::make_shared<KivoSDK_PRWebView>(kivo::CGRect{{0, 0}, {100, 100}});
    second->registerOCAndWebUniversal();
    // Both pages set the mirrors in the same singleton and the second did so last. A page that
    // cleared them on release without checking whose they are would silence the second one here.
    first.reset();
    EXPECT_TRUE(KivoSDK::ShareInstance().o_kivosdkAutoSendMsgToEngineBlock());
    second.reset();
    EXPECT_FALSE(KivoSDK::ShareInstance().o_kivosdkAutoSendMsgToEngineBlock());
}

// A page that sends faster than it is answered is held to a bound: past it its messages are dropped,
// with one console line a second, until answers reach it again.
TEST_F(WebPageBridge, UnansweredMessagesAreBounded) {
    // Holding the commiters is what keeps the requests unanswered, since letting one go gives its
    // place back.
    std::vector<kivo::CommiterPtr> held;
    auto handler =
        ScriptedHandler::reg("test", "slow",
                             [&held](const kivo::OptText&, const kivo::OptText&,
                                     const kivo::CommiterPtr& commiter) { held.push_back(commiter); });
    openPage();
    EventBusRecorder events;
    kivo::test::ConsoleCapture console;
    const Json body = R"({"mainOrder":"test","subOrder":"slow","callbackId":1})";
    auto dropLines = [&] {
        int n = 0;
        for (const auto& line : console.lines()) n += line.find("unanswered") != std::string::npos;
        return n;
    };
    // The 50 posts beyond the bound reach neither the handler nor the 12101 trace, and as they
    // fall within one second only the first of them is told.
    for (int i = 0; i < kMaxQueuedPageMessages + 50; ++i) post(body);
    EXPECT_EQ(handler->calls().size(), size_t(kMaxQueuedPageMessages));
    EXPECT_EQ(events.withCode(12101).size(), size_t(kMaxQueuedPageMessages));
    EXPECT_EQ(dropLines(), 1);
    kivo::test::clock().advance(1.0);
    // The line that appears now counts the drops since the last one: 49 silent ones from the loop
    // and this one make 50.
    post(body);
    EXPECT_EQ(dropLines(), 2);
    EXPECT_TRUE(console.contains("50 dropped")) << ::testing::PrintToString(console.lines());
    // Once an answer has reached the page, the page may send again.
    held.front()->commitCallbackMsg(std::string("done"));
    held.erase(held.begin());
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(answers().size(), 1u);
    post(body);
    EXPECT_EQ(handler->calls().size(), size_t(kMaxQueuedPageMessages) + 1);
    // A reply object dropped unanswered frees its place too.
    held.pop_back();
    post(body);
    EXPECT_EQ(handler->calls().size(), size_t(kMaxQueuedPageMessages) + 2);
}

TEST(WebPageScript, TheLiteralGivesThePageExactlyTheText) {
    // The apostrophe gains a backslash and the two backslashes become four, so the script parser
    // reads back the text that went in. The line separator U+2028 in the next check is escaped
    // like a line break, as older JavaScript ends a string literal at it.
    EXPECT_EQ(kivo::WKWebView::functionCallScript("f", R"({"a":"it's \\"})"), R"(f('{"a":"it\'s \\\\"}'))");
    EXPECT_EQ(kivo::WKWebView::functionCallScript("f", "a\nb\rc\u2028d"), "f('a\\nb\\rc\\u2028d')");
}

// Compared as text because a comparison of parsed JSON would not notice a changed key order. The
// missing sub order becomes an empty text, and both numbers are written as texts.
TEST(WebPagePayloads, AnswerKeysInOrder) {
    EXPECT_EQ(
        KivoSDK_WebView_JSAndOC::getNavtiveCallWebDataWithMainOrder(std::string("m"), std::nullopt,
                                                                    std::string("x"), 4, 200),
        R"({  "mainOrder" : "m",  "subOrder" : "",  "content" : "x",  "callbackId" : "4",  "code" : "200"})");
}

}  // namespace
