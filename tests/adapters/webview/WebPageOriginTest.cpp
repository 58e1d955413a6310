/*
 * Checks which documents may talk to the bridge, which navigations act as commands, how much of an
 * address gets into traces and console lines, and how stacked views close. The game's page is
 * opened at one address, and frames, sources or whole documents of other origins are then put
 * against it. The handler info, registered before each WebPageOrigin test, shows by its call count
 * whether a request got through, and console lines tell why one did not. Those lines are limited
 * to one a second, so tests that expect one for each refusal move the clock between cases. The
 * last tests pile pages and browser views on each other and check that closing one leaves the
 * rest.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "adapters/webview/KivoSDK_SFSafari.h"
#include "adapters/webview/KivoSDK_WebView_MsgCommiter.h"
#include "adapters/webview/PageOrigin.h"
#include "core/bridge/KivoSDK_Component_Msg_Event_Tool.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/safariservices/SafariServices.h"
#include "platform/uikit/UrlOpener.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/webview/WebViewTestSupport.h"

using kivo::Json;
using kivo::WKFrameInfo;
using kivo::WKNavigationActionPolicy;
using kivo::test::ConsoleCapture;
using kivo::test::EventBusRecorder;
using kivo::test::pageCalls;
using kivo::test::ScriptedHandler;

namespace {

// Has a path and a query on purpose: frames of other paths on the same origin must be let in, so
// comparing whole addresses would not do.
const char* const kPage = "https://game.example/event/index.html?day=3";
const char* const kInfoRequest =
    R"({"mainOrder":"test","subOrder":"info","callbackId":1,"args":"{\"tag\":\"device_id\"}"})";

class WebPageOrigin : public kivo::test::WebViewFixture {
protected:
    // gtest calls only the most derived SetUp, so the one of the base fixture has to be called by
    // hand, before the handler is added.
    void SetUp() override {
        WebViewFixture::SetUp();
        info = ScriptedHandler::reg("test", "info", ScriptedHandler::answer("device-1234"));
    }
    // Opens the page and lets its first load through.
    void openGamePage(const std::string& url = kPage) {
        // The address goes in twice, as the argument of show and as the first navigation, so that
        // the page's own origin and the document shown in it agree when a test begins.
        openPage(Json{{"url", url}}.dump());
        ASSERT_TRUE(webView());
        ASSERT_EQ(webView()->navigate(url), WKNavigationActionPolicy::Allow);
        webView()->reportCommitted();
        kivo::test::clock().runUntilIdle();
    }
    // The result tells only that a handler is installed under the name. A message dropped for its
    // origin still returns true, so tests have to look at info or the console to learn what became
    // of it.
    bool post(const WKFrameInfo& frame, const std::string& body = kInfoRequest) {
        const bool posted = webView()->postScriptMessage("Kivo_WebCallNative", body, frame);
        kivo::test::clock().runUntilIdle();
        return posted;
    }
    std::vector<Json> answers() const { return pageCalls(webView(), "Kivo_NativeCallWeb"); }

    std::shared_ptr<ScriptedHandler> info;
};

TEST_F(WebPageOrigin, OnlyFramesOfThePagesOriginReachTheBridge) {
    // Scheme, host and port decide, and whether it is the main frame does not. GAME.example:443 is
    // the same origin, since host names ignore case and 443 is the default port of https; http and
    // port 8443 are other origins. game.example.evil.example begins like the page's host but is
    // another one, and a blob address has the origin of the address inside it.
    struct Case {
        const char* frameUrl;
        bool mainFrame;
        bool handled;
        const char* console;  // what the console says when dropped
    } cases[] = {
        {"https://game.example/other/page.html?x=1", true, true, nullptr},
        {"https://GAME.example:443/", true, true, nullptr},
        {"https://game.example/frame.html", false, true, nullptr},
        {"https://evil.example/steal", true, false,
         "from https://evil.example dropped: not the page's origin"},
        {"http://game.example/", true, false, "from http://game.example dropped"},
        {"https://game.example:8443/", true, false, "from https://game.example:8443 dropped"},
        {"https://game.example.evil.example/", true, false, "dropped"},
        {"https://evil.example/ad", false, false, "from https://evil.example dropped: not the page's origin"},
        {"blob:https://game.example/5f0c", true, true, nullptr},
        {"blob:https://evil.example/5f0c", true, false, "from https://evil.example dropped"},
    };
    openGamePage();
    // Grows with each accepted case and is compared after every case, so a dropped message shows
    // as a count that stayed the same.
    size_t handled = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameUrl);
        // Refusals are told once a second.
        kivo::test::clock().advance(1);
        // Made anew for each case, so a line written for an earlier refusal cannot satisfy the
        // check of this one.
        ConsoleCapture console;
        EventBusRecorder events;
        ASSERT_TRUE(post(WKFrameInfo::of(c.frameUrl, c.mainFrame)));
        if (c.handled) ++handled;
        EXPECT_EQ(info->calls().size(), handled);
        EXPECT_EQ(answers().size(), handled);
        if (!c.handled) {
            EXPECT_TRUE(console.contains(c.console)) << ::testing::PrintToString(console.lines());
            // A dropped message is not even traced.
            EXPECT_TRUE(events.withCode(12101).empty());
        }
    }
}

// The engine asks before it reads a message: another origin's frame and a text longer than the cap
// are refused unread, with one console line a second that counts the drops.
TEST_F(WebPageOrigin, MessagesAreRefusedBeforeTheirBodyIsRead) {
    openGamePage();
    auto web = webView();
    const auto game = WKFrameInfo::of("https://game.example/", true);
    const auto evil = WKFrameInfo::of("https://evil.example/", false);
    ConsoleCapture console;
    // The cap itself is still allowed: 4194304 characters pass and 4194305 are refused.
    EXPECT_TRUE(web->acceptsScriptMessage("Kivo_WebCallNative", game, kivo::kMaxScriptMessageLength));
    EXPECT_FALSE(web->acceptsScriptMessage("Kivo_WebCallNative", game, kivo::kMaxScriptMessageLength + 1));
    for (int i = 0; i < 50; ++i) EXPECT_FALSE(web->acceptsScriptMessage("Kivo_WebCallNative", evil, 10));
    // Another handler name is refused too, but without a line and without being counted, as the
    // total of 51 below shows.
    EXPECT_FALSE(web->acceptsScriptMessage("Kivo_Other", game, 10));
    ASSERT_EQ(console.lines().size(), 1u) << ::testing::PrintToString(console.lines());
    EXPECT_NE(
        console.lines()[0].find("message from https://game.example dropped: longer than 4194304 characters"),
        std::string::npos);
    kivo::test::clock().advance(1);
    // A second later the next refusal is told again, with its own reason and the number since the
    // last line: the 50 silent ones from the loop and this one make 51.
    EXPECT_FALSE(web->acceptsScriptMessage("Kivo_WebCallNative", evil, 10));
    ASSERT_EQ(console.lines().size(), 2u);
    EXPECT_NE(console.lines()[1].find("message from https://evil.example dropped: not the page's origin "
                                      "https://game.example (51 dropped since the last line)"),
              std::string::npos)
        << console.lines()[1];
    // The one accepted question did not reach the handler either, because acceptsScriptMessage
    // only decides and posts nothing.
    EXPECT_TRUE(info->calls().empty());
}

// The attacker's case: a link takes the page to another site, whose script asks for the device id.
TEST_F(WebPageOrigin, APageReachedThroughALinkGetsNothing) {
    openGamePage();
    // The handler puts its commiter in here, which lets the test answer the request after the page
    // has moved on.
    auto slot = std::make_shared<kivo::CommiterPtr>();
    ScriptedHandler::reg("test", "later", ScriptedHandler::hold(slot));
    // The game's page asked for something that answers late...
    ASSERT_TRUE(
        post(WKFrameInfo::of(kPage, true), R"({"mainOrder":"test","subOrder":"later","callbackId":2})"));
    ASSERT_TRUE(*slot);
    // ...then the player followed a link.
    ASSERT_EQ(webView()->navigate("https://evil.example/landing"), WKNavigationActionPolicy::Allow);
    ConsoleCapture console;
    // Posted without naming a frame, so it comes from the document the web view shows at this
    // moment, which is now the other site.
    EXPECT_TRUE(webView()->postScriptMessage("Kivo_WebCallNative", kInfoRequest));
    (*slot)->commitCallbackMsg(std::string("late answer"));
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("push"), std::string("{}"));
    KivoSDK::ShareInstance().onSDKError(10101, std::string("bad"));
    kivo::test::clock().runUntilIdle();
    EXPECT_TRUE(info->calls().empty());
    // No script ran at all. The late answer belongs to a request of the game's page, yet what
    // counts is the document that would receive it, and the push and the error are held back for
    // the same reason.
    EXPECT_TRUE(webView()->evaluatedScripts().empty());
    EXPECT_TRUE(console.contains("message from https://evil.example dropped: not the page's origin"));
    EXPECT_TRUE(console.contains("Kivo_NativeCallWeb not delivered to https://evil.example"));
    EXPECT_TRUE(console.contains("Kivo_Auto_NativeCallWeb not delivered to https://evil.example"));
    // Back on the game's page the bridge works again.
    ASSERT_EQ(webView()->navigate(kPage), WKNavigationActionPolicy::Allow);
    ASSERT_TRUE(post(WKFrameInfo::of(kPage, true)));
    // Only the new request is answered. The late answer was given up while the other site was
    // shown and is not kept for the return.
    EXPECT_EQ(answers().size(), 1u);
}

TEST_F(WebPageOrigin, CommandsActOnlyInTheMainFrameOfThePagesOrigin) {
    // A command acts only if it is aimed at the main frame and was started by a document of the
    // page's origin. One that does not act is still cancelled, so it is never loaded as an
    // ordinary address either. The help page shows that the KivoSDK_WebView_ prefix alone does not
    // make a command.
    struct Case {
        const char* url;
        bool mainFrame;
        const char* source;  // the document that started it; nothing: the page shown now; "": unknown
        bool acts;
        WKNavigationActionPolicy policy;
    } cases[] = {
        {"https://game.example/x?KivoSDK_WebView_specificUrl=1", true, nullptr, true,
         WKNavigationActionPolicy::Cancel},
        {"https://game.example/x?KivoSDK_WebView_specificUrl=2", false, nullptr, false,
         WKNavigationActionPolicy::Cancel},
        {"https://evil.example/x?KivoSDK_WebView_specificUrl=3", false, nullptr, false,
         WKNavigationActionPolicy::Cancel},
        {"https://game.example/x?KivoSDK_WebView_specificUrl=4", true, "https://evil.example/", false,
         WKNavigationActionPolicy::Cancel},
        // Started by a frame the engine cannot name: another frame's, as far as anyone knows.
        {"https://game.example/x?KivoSDK_WebView_specificUrl=5", true, "", false,
         WKNavigationActionPolicy::Cancel},
        // Not a command: loads wherever it comes from.
        {"https://game.example/KivoSDK_WebView_help.html", false, nullptr, false,
         WKNavigationActionPolicy::Allow},
    };
    openGamePage();
    size_t acted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ConsoleCapture console;
        kivo::WKNavigationAction action;
        action.request.url = c.url;
        // For a subframe case the target is a frame showing another site, while the address it is
        // about to load stays the one of the case.
        action.targetFrame = WKFrameInfo::of(c.mainFrame ? c.url : "https://evil.example/frame", c.mainFrame);
        action.sourceFrame = WKFrameInfo::of(c.source ? c.source : kPage, true);
        // An empty source stands for a frame without a known origin, which a null source does not:
        // that one means the game's page.
        if (c.source && !*c.source) action.sourceFrame = WKFrameInfo::unknown();
        EXPECT_EQ(webView()->decideNavigation(action), c.policy);
        if (c.acts) ++acted;
        // An accepted specificUrl command shows as one more message to the engine, so the count
        // must stay put for all the others.
        EXPECT_EQ(engine->messagesTo("onRecKivoPhoneMsg").size(), acted);
        if (!c.acts && c.policy == WKNavigationActionPolicy::Cancel) {
            EXPECT_TRUE(console.contains("command address from"))
                << ::testing::PrintToString(console.lines());
        }
    }
    // A close command from a subframe leaves the page open.
    kivo::WKNavigationAction close;
    close.request.url = "https://evil.example/KivoSDK_WebView_go_back";
    close.targetFrame = WKFrameInfo::of(close.request.url, false);
    close.sourceFrame = WKFrameInfo::of(kPage, true);
    webView()->decideNavigation(close);
    // Closing happens from the queue. Without this run the page would still be there even if the
    // command had been obeyed, and the check below would prove nothing.
    kivo::test::clock().runUntilIdle();
    EXPECT_TRUE(page());
}

TEST_F(WebPageOrigin, OnlyWebAddressesLeaveTheApp) {
    // Records what it is asked to open, so the test can compare the requests afterwards.
    auto opener = std::make_shared<kivo::DesktopUrlOpener>();
    kivo::UrlOpener::install(opener);
    openGamePage();
    // All four are commands and are cancelled, but only the http and https ones are handed on. The
    // javascript and file addresses carry the same marker and must go nowhere.
    for (const char* url : {"https://game.example/KivoSDK_WebView_outside_browser",
                            "javascript:alert(1)//KivoSDK_WebView_outside_browser",
                            "file:///etc/passwd?KivoSDK_WebView_outside_browser",
                            "http://shop.example/?KivoSDK_WebView_outside_browser"}) {
        SCOPED_TRACE(url);
        kivo::WKNavigationAction action;
        action.request.url = url;
        action.targetFrame = WKFrameInfo::of(url, true);
        action.sourceFrame = WKFrameInfo::of(kPage, true);
        EXPECT_EQ(webView()->decideNavigation(action), WKNavigationActionPolicy::Cancel);
    }
    kivo::test::clock().runUntilIdle();
    std::vector<std::string> opened;
    for (const auto& r : opener->requests()) opened.push_back(r.url);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://game.example/KivoSDK_WebView_outside_browser",
                                                "http://shop.example/?KivoSDK_WebView_outside_browser"}));
}

TEST_F(WebPageOrigin, AFilePageAdmitsFilesOfTheAppBundleOnly) {
    namespace fs = std::filesystem;
    // The process's own folder: test processes run side by side.
    const fs::path dir = fs::path(kivo::test::homeDir()) / "weborigin";
    // The folder outside the bundle is really there, so the paths that climb out of the bundle
    // lead to an existing place. The pages themselves are not created, so a file need not exist to
    // be admitted.
    fs::create_directories(dir / "Demo.app" / "web");
    fs::create_directories(dir / "outside");
    // Tells the app where its bundle is before the page opens, as file pages are judged against
    // that folder.
    kivo::AppEnvironment::configure((dir / "Demo.app").string(), (dir / "home").string());
    const std::string bundle = "file://" + (dir / "Demo.app").string();
    openGamePage(bundle + "/web/index.html");
    // Paths count after percent decoding and after the dots are resolved:
    // Demo.app/web/../../outside climbs two folders and ends beside the bundle, and %2E%2E is the
    // same climb spelled differently. Demo.app.evil shares the beginning of the name but is
    // another folder, so a plain prefix test would not do. The host may be empty or localhost, and
    // no other.
    struct Case {
        std::string frameUrl;
        bool handled;
    } cases[] = {
        {bundle + "/web/index.html", true},
        {bundle + "/web/other%20page.html?x=1", true},
        {"file://localhost" + (dir / "Demo.app").string() + "/web/index.html", true},
        {bundle + "/web/../../outside/page.html", false},
        {bundle + "/web/%2E%2E/%2E%2E/outside/page.html", false},
        {"file://" + (dir / "Demo.app.evil").string() + "/page.html", false},
        {"file:///etc/passwd", false},
        {"file://other-host" + (dir / "Demo.app").string() + "/web/index.html", false},
        {"https://game.example/", false},
    };
    size_t handled = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frameUrl);
        // Several refused cases follow each other, and without this second between them the later
        // ones would leave their console empty.
        kivo::test::clock().advance(1);
        ConsoleCapture console;
        post(WKFrameInfo::of(c.frameUrl, true));
        if (c.handled) ++handled;
        EXPECT_EQ(info->calls().size(), handled);
        if (!c.handled) {
            EXPECT_TRUE(console.contains("dropped"));
        }
    }
}

TEST_F(WebPageOrigin, TheMirrorsGoBackToThePageBelowWhenTheTopPageCloses) {
    openGamePage();
    // The test holds both web views itself, so the calls each has received can still be read after
    // the upper page is gone.
    auto below = webView();
    // A second page opened from the first one, over it.
    auto second = send("show", R"({"url":"https://game.example/second"})");
    auto top = std::dynamic_pointer_cast<KivoSDK_BaseWebVC>(page()->presentedViewController());
    ASSERT_TRUE(top);
    auto topWeb = top->o_baseWebView()->o_webView();
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("a"), std::string("1"));
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(pageCalls(topWeb, "Kivo_Auto_NativeCallWeb").size(), 1u);
    EXPECT_TRUE(pageCalls(below, "Kivo_Auto_NativeCallWeb").empty());
    // The top page closes with its close command.
    topWeb->navigate("https://game.example/KivoSDK_WebView_go_back");
    kivo::test::clock().runUntilIdle();
    EXPECT_FALSE(page()->presentedViewController());
    // Drops the test's own reference, which would otherwise keep the closed page alive; the
    // mirrors are given back when a page is released.
    top.reset();
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("b"), std::string("2"));
    kivo::test::clock().runUntilIdle();
    // The second push goes to the lower page alone: it has its first call, and the upper one still
    // has only the call from before it closed.
    EXPECT_EQ(pageCalls(below, "Kivo_Auto_NativeCallWeb").size(), 1u);
    EXPECT_EQ(pageCalls(topWeb, "Kivo_Auto_NativeCallWeb").size(), 1u);
}

TEST_F(WebPageOrigin, WindowCloseOfTheGamesPageClosesIt) {
    openGamePage();
    auto web = webView();
    ASSERT_EQ(web->navigate("https://evil.example/"), WKNavigationActionPolicy::Allow);
    // Without an argument the request comes from the document shown, here the other site, so it is
    // ignored. The same call closes the page further down, once the game's document is back.
    web->reportClosedByScript();
    kivo::test::clock().runUntilIdle();
    EXPECT_TRUE(page());
    ASSERT_EQ(web->navigate(kPage), WKNavigationActionPolicy::Allow);
    // A close the page's document did not ask for.
    web->reportClosedByScript(WKFrameInfo::unknown());
    kivo::test::clock().runUntilIdle();
    EXPECT_TRUE(page());
    web->reportClosedByScript();
    kivo::test::clock().runUntilIdle();
    EXPECT_FALSE(page());
    // The caller of show learns of the close through its last answer, the same text as when the
    // back button is used.
    EXPECT_EQ(showTexts().back(), "关闭网页");
}

TEST_F(WebPageOrigin, WebMessageTracesCarryAddressesWithoutTheirQuery) {
    ScriptedHandler::reg("test", "echo",
                         ScriptedHandler::answer(R"({"url":"https://shop.example/p?token=abc&u=1#top"})"));
    openGamePage();
    EventBusRecorder events;
    post(
        WKFrameInfo::of(kPage, true),
        R"({"mainOrder":"test","subOrder":"echo","callbackId":1,"args":"{\"url\":\"https://a.example/x?secret=1\"}"})");
    ASSERT_EQ(events.withCode(12101).size(), 1u);
    EXPECT_EQ(events.withCode(12101)[0].text.find("secret=1"), std::string::npos)
        << events.withCode(12101)[0].text;
    // Only the query is cut, so the trace still tells which host was meant, even though the
    // address sits in a JSON text inside another JSON text.
    EXPECT_NE(events.withCode(12101)[0].text.find("a.example"), std::string::npos);
    ASSERT_EQ(events.withCode(12102).size(), 1u);
    const std::string answer = events.withCode(12102)[0].text;
    EXPECT_EQ(answer.find("abc"), std::string::npos) << answer;
    // The page itself gets the whole address.
    EXPECT_EQ(answers().at(0)["content"]["url"], "https://shop.example/p?token=abc&u=1#top");
}

TEST_F(WebPageOrigin, CommandTracesAndLinesCarryAddressesWithoutTheirQuery) {
    auto opener = std::make_shared<kivo::DesktopUrlOpener>();
    kivo::UrlOpener::install(opener);
    openGamePage();
    EventBusRecorder events;
    ConsoleCapture console;
    const std::string specific = "https://game.example/x?KivoSDK_WebView_specificUrl&session=s3cr3t#top";
    const std::string outside = "https://shop.example/p?KivoSDK_WebView_outside_browser&access_token=t0k3n";
    EXPECT_EQ(webView()->navigate(specific), WKNavigationActionPolicy::Cancel);
    EXPECT_EQ(webView()->navigate(outside), WKNavigationActionPolicy::Cancel);
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(events.withCode(10101).size(), 1u);
    const std::string trace = events.withCode(10101)[0].text;
    EXPECT_EQ(trace.find("s3cr3t"), std::string::npos) << trace;
    EXPECT_NE(trace.find("https://game.example/x#top"), std::string::npos) << trace;
    EXPECT_TRUE(console.contains("UrlOpener: would open https://shop.example/p"))
        << ::testing::PrintToString(console.lines());
    // Goes through every line, since the address could also be written by a step other than the
    // opener.
    for (const auto& line : console.lines()) EXPECT_EQ(line.find("t0k3n"), std::string::npos) << line;
    // The engine and the opener get the whole addresses.
    ASSERT_EQ(engine->messagesTo("onRecKivoPhoneMsg").size(), 1u);
    EXPECT_EQ(engine->messagesTo("onRecKivoPhoneMsg")[0].json()["msg"], specific);
    ASSERT_EQ(opener->requests().size(), 1u);
    EXPECT_EQ(opener->requests()[0].url, outside);
}

TEST_F(WebPageOrigin, AnswerTracesOfWebViewMessagesCarryPageAddressesWithoutTheirQuery) {
    EventBusRecorder events;
    // The address stands both in the answer text and in the arguments, and its query has to be
    // gone from both. No page is needed, as the tool is called directly.
    KivoSDK_Component_Msg_Event_Tool::sendDealSucMsg(
        std::string("网页准备加载信息 url=https://acc.example/login?data=c2VjcmV0"), std::string("webView"),
        std::string("show"), std::string(R"({"url":"https://acc.example/login?data=c2VjcmV0"})"),
        std::string("t"));
    // The main order decides: this answer is for sys and not for webView, so its address stays
    // whole in the trace.
    KivoSDK_Component_Msg_Event_Tool::sendDealSucMsg(std::string("https://x.example/?q=kept"),
                                                     std::string("sys"), std::string("openUrl"),
                                                     std::string("{}"), std::string("t"));
    ASSERT_EQ(events.withCode(10102).size(), 2u);
    const std::string web = events.withCode(10102)[0].text;
    EXPECT_EQ(web.find("c2VjcmV0"), std::string::npos) << web;
    EXPECT_NE(web.find("acc.example"), std::string::npos) << web;
    // Other messages' traces are as they were.
    EXPECT_NE(events.withCode(10102)[1].text.find("q=kept"), std::string::npos);
}

TEST(WebAddressQueries, AreCutInPlainAndJsonTexts) {
    // A text that parses as JSON is written out again, which explains the added spaces and the
    // slashes turned into \/, and a JSON text inside it is treated the same way. Other text is
    // only cut in place. A question mark that belongs to no address stays, as in "no address?
    // none".
    struct Case {
        std::string text;
        std::string want;
    } cases[] = {
        {"url=https://a.example/p?q=1", "url=https://a.example/p"},
        {"go https://a.example/p?q=1#frag and http://b.example/?x",
         "go https://a.example/p#frag and http://b.example/"},
        {R"({"u":"https:\/\/a.example\/p?data=eyJ9","n":1})",
         R"({  "u" : "https:\/\/a.example\/p",  "n" : 1})"},
        {R"({"a":"{\"u\":\"https://a.example/p?x=1\"}"})",
         R"({  "a" : "{  \"u\" : \"https:\\\/\\\/a.example\\\/p\"}"})"},
        {R"(not json: {\"u\":\"https://a.example/p?x=1\"})", R"(not json: {\"u\":\"https://a.example/p\"})"},
        {"file:///app/web/index.html?day=1", "file:///app/web/index.html"},
        {"no address? none", "no address? none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kivo::withoutUrlQueries(c.text), c.want);
    }
}

class BrowserClosing : public kivo::test::WebViewFixture {};

// Every view leaves by itself, wherever it is among the views presented; the views over it stay.
TEST_F(BrowserClosing, EachViewDismissesOnlyItself) {
    // closeBrowser with a page over the browser view: the page stays, and is later answered.
    send("browserShow", R"({"url":"https://acc.example/login"})");
    auto browser = std::dynamic_pointer_cast<kivo::SFSafariViewController>(root->presentedViewController());
    ASSERT_TRUE(browser);
    // Presented by the browser view and not by root, so the pile is now root, browser, page.
    auto upper = send("show", R"({"url":"https://game.example/page"})");
    auto vc = std::dynamic_pointer_cast<KivoSDK_BaseWebVC>(browser->presentedViewController());
    ASSERT_TRUE(vc);
    auto closed = send("closeBrowser", "");
    ASSERT_EQ(closed->answers().size(), 1u);
    // The browser left from the middle, and the page that was over it is now presented by root
    // directly.
    EXPECT_EQ(root->presentedViewController(), vc);
    ASSERT_TRUE(vc->o_baseWebView()->o_navView());
    vc->o_baseWebView()->onClickBackBtnView(nullptr);
    kivo::test::clock().runUntilIdle();
    // Takes the last answer, since the close is what the caller hears at the end.
    EXPECT_EQ(upper->answers().back().text, "关闭网页");
    EXPECT_FALSE(root->presentedViewController());
    // A page under a browser view closes: the browser view stays.
    openPage();
    // Held before the browser covers it, because the page is closed from below while something
    // else is on top.
    auto lower = page();
    send("browserShow", R"({"url":"https://acc.example/login"})");
    browser = std::dynamic_pointer_cast<kivo::SFSafariViewController>(lower->presentedViewController());
    ASSERT_TRUE(browser);
    lower->o_baseWebView()->onClickBackBtnView(nullptr);
    kivo::test::clock().runUntilIdle();
    // The same move with the kinds swapped: the page leaves from under the browser, which takes
    // its place at root.
    EXPECT_EQ(root->presentedViewController(), browser);
    // The player closes that browser view with a page over it: the page stays.
    auto over = send("show", R"({"url":"https://game.example/page"})");
    auto overVc = std::dynamic_pointer_cast<KivoSDK_BaseWebVC>(browser->presentedViewController());
    ASSERT_TRUE(overVc);
    // The third way to close, by the player's tap, has to leave the page above in place just as
    // the message did.
    browser->tapCloseButton();
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), overVc);
}

TEST_F(BrowserClosing, CloseBrowserDismissesOnlyTheBrowserItOpened) {
    // A page is on top and no browser view is open: the page stays.
    openPage();
    ASSERT_TRUE(page());
    // The view to close is the one the singleton remembers, not whatever is on top. With none
    // remembered the caller gets its success and the page is left alone.
    auto closed = send("closeBrowser", "");
    ASSERT_EQ(closed->answers().size(), 1u);
    EXPECT_EQ(closed->answers()[0].text, "Safir界面关闭成功");
    EXPECT_TRUE(page());
    // A browser view opened over the page: only it goes.
    send("browserShow", R"({"url":"https://acc.example/login"})");
    auto browser = std::dynamic_pointer_cast<kivo::SFSafariViewController>(page()->presentedViewController());
    ASSERT_TRUE(browser);
    closed = send("closeBrowser", "");
    ASSERT_EQ(closed->answers().size(), 1u);
    // The browser was the page's child here, so the page has to stay presented by root while its
    // own child is gone.
    EXPECT_FALSE(page()->presentedViewController());
    EXPECT_TRUE(page());
    EXPECT_FALSE(KivoSDK_SFSafari::ShareInstance().o_safariViewController());
}

}  // namespace
