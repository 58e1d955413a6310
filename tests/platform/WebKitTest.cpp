#include "platform/webkit/WebKit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/safariservices/SafariServices.h"
#include "tests/support/TestEnvironment.h"

namespace {

using kivo::WKNavigationActionPolicy;

// Records every callback of the web view in order; refuses addresses holding "deny".
class RecordingDelegate : public kivo::WKNavigationDelegate, public kivo::WKScriptMessageHandler {
public:
    std::vector<std::string> journal;

    void webView_decidePolicyForNavigationAction(const kivo::WKWebViewPtr&,
                                                 const kivo::WKNavigationAction& action,
                                                 DecisionHandler decide) override {
        journal.push_back("policy " + action.request.url);
        // Decides inside the callback, and matches "deny" anywhere in the address, so a host or
        // query holding it would be refused as well.
        decide(action.request.url.find("deny") == std::string::npos ? WKNavigationActionPolicy::Allow
                                                                    : WKNavigationActionPolicy::Cancel);
    }
    void webView_didStartProvisionalNavigation(const kivo::WKWebViewPtr&) override {
        journal.push_back("start");
    }
    void webView_didCommitNavigation(const kivo::WKWebViewPtr&) override { journal.push_back("commit"); }
    void webView_didFinishNavigation(const kivo::WKWebViewPtr&) override { journal.push_back("finish"); }
    void webView_didFailNavigation(const kivo::WKWebViewPtr&, const kivo::NSError& e) override {
        journal.push_back("fail " + std::to_string(e.code));
    }
    void userContentController_didReceiveScriptMessage(const kivo::WKScriptMessage& m) override {
        // The body is written as JSON, so a string keeps its quotes: "hi" sent to handler "a" is
        // logged as message a "hi".
        journal.push_back("message " + m.name + " " + m.body.dump());
    }
};

// Runs one allowed and one refused address. The refused one stops after its policy line, with
// neither a start nor a failure callback.
TEST(DesktopWebView, ALoadAsksThePolicyThenCompletesOnTheMainQueue) {
    struct Case {
        std::string url;
        std::vector<std::string> want;
    } cases[] = {
        {"https://a.example/", {"policy https://a.example/", "start", "commit", "finish"}},
        {"https://a.example/deny", {"policy https://a.example/deny"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto delegate = std::make_shared<RecordingDelegate>();
        auto web = kivo::WKWebView::make({}, {});
        EXPECT_EQ(kivo::WKWebView::lastCreated(), web);
        web->setNavigationDelegate(delegate);
        web->loadRequest({c.url, 1, 15});
        // Even the policy question is put off until the queue runs, so loadRequest() never calls
        // the delegate from within itself.
        EXPECT_TRUE(delegate->journal.empty());
        kivo::test::clock().runUntilIdle();
        EXPECT_EQ(delegate->journal, c.want);
        // The request is listed for the refused address too, so loadedRequests() tells what was
        // asked for, not what was allowed.
        ASSERT_EQ(web->loadedRequests().size(), 1u);
        EXPECT_EQ(web->loadedRequests()[0].url, c.url);
    }
}

TEST(DesktopWebView, HeldLoadsAreDrivenByTheTest) {
    // The flag is static, but a view takes it up when it is made: it is switched off again before
    // loadRequest() below, and this view's load is still held. Switching it off straight away
    // keeps views made later from being held.
    kivo::WKWebView::setHoldsLoads(true);
    auto delegate = std::make_shared<RecordingDelegate>();
    auto web = kivo::WKWebView::make({}, {});
    kivo::WKWebView::setHoldsLoads(false);
    web->setNavigationDelegate(delegate);
    web->loadRequest({"https://a.example/"});
    kivo::test::clock().runUntilIdle();
    EXPECT_TRUE(delegate->journal.empty());
    // navigate() consults the delegate and returns its decision directly, and reportFailed()
    // likewise journals its error without a drain.
    EXPECT_EQ(web->navigate("https://b.example/deny"), WKNavigationActionPolicy::Cancel);
    web->reportFailed({-1001, "timed out"});
    EXPECT_EQ(delegate->journal, (std::vector<std::string>{"policy https://b.example/deny", "fail -1001"}));
    // Without a delegate nothing is allowed.
    web->setNavigationDelegate({});
    // This address does not hold "deny", so the refusal comes from the missing delegate and not
    // from the recorder's rule.
    EXPECT_EQ(web->navigate("https://c.example/"), WKNavigationActionPolicy::Cancel);
}

TEST(DesktopWebView, ScriptMessageHandlersByName) {
    auto delegate = std::make_shared<RecordingDelegate>();
    auto web = kivo::WKWebView::make({}, {});
    web->addScriptMessageHandler(delegate, "a");
    // Registering the same name twice leaves one entry, and the single post to "a" below is
    // journaled once.
    web->addScriptMessageHandler(delegate, "a");
    web->addScriptMessageHandler(delegate, "b");
    EXPECT_EQ(web->scriptMessageHandlerNames(), (std::vector<std::string>{"a", "b"}));
    // The return value tells whether a handler took the message: true for "a", false for the
    // unknown "c", and false for "a" once it has been removed.
    EXPECT_TRUE(web->postScriptMessage("a", "hi"));
    EXPECT_FALSE(web->postScriptMessage("c", "hi"));
    web->removeScriptMessageHandlerForName("a");
    EXPECT_FALSE(web->postScriptMessage("a", "again"));
    web->removeAllScriptMessageHandlers();
    EXPECT_TRUE(web->scriptMessageHandlerNames().empty());
    EXPECT_EQ(delegate->journal, std::vector<std::string>{"message a \"hi\""});
    // A handler that is gone receives nothing.
    web->addScriptMessageHandler(std::make_shared<RecordingDelegate>(), "gone");
    // The handler's only owner was the temporary shared_ptr in the previous statement. The view
    // does not keep handlers alive, so callers must hold on to theirs.
    EXPECT_FALSE(web->postScriptMessage("gone", "x"));
}

TEST(DesktopWebView, ScriptsAreRecordedAndAnsweredLater) {
    auto web = kivo::WKWebView::make({}, {});
    bool answered = false;
    web->evaluateJavaScript("f('x')",
                            [&](const kivo::Json& result, const std::optional<kivo::NSError>& error) {
                                // The simulated answer is a null result without an error, so
                                // answered turns true only if both hold.
                                answered = result.is_null() && !error;
                            });
    // The completion may be left out, and the script is still recorded in call order.
    web->evaluateJavaScript("g()");
    EXPECT_FALSE(answered);
    kivo::test::clock().runUntilIdle();
    EXPECT_TRUE(answered);
    EXPECT_EQ(web->evaluatedScripts(), (std::vector<std::string>{"f('x')", "g()"}));
}

class FinishRecorder : public kivo::SFSafariViewControllerDelegate {
public:
    int finished = 0;
    bool dismissedFirst = false;
    void safariViewControllerDidFinish(const std::shared_ptr<kivo::SFSafariViewController>& c) override {
        ++finished;
        // Samples the state at the moment of the callback: no presenting controller means the
        // dismissal had already taken place. Checking after the drain could not show which came
        // first.
        dismissedFirst = !c->presentingViewController();
    }
};

// A controller that counts its layout passes.
class LayoutCounter : public kivo::UIViewController {
public:
    int passes = 0;
    void viewWillLayoutSubviews() override { ++passes; }
};

TEST(DesktopSafari, TheCloseButtonDismissesThenTellsTheDelegate) {
    auto root = kivo::UIViewController::make();
    auto safari = kivo::SFSafariViewController::make("https://a.example/");
    auto delegate = std::make_shared<FinishRecorder>();
    safari->setDelegate(delegate);
    root->presentViewController(safari, true);
    // The tap follows the presentation without a drain between them, so one runUntilIdle() has to
    // carry through the presentation, the dismissal and the delegate call.
    safari->tapCloseButton();
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_TRUE(delegate->dismissedFirst);
    EXPECT_FALSE(root->presentedViewController());
}

TEST(Presentation, RunsALayoutPassBeforeItsCompletion) {
    auto root = kivo::UIViewController::make();
    auto presented = std::make_shared<LayoutCounter>();
    // Starting at -1 tells a completion that never ran apart from one that ran before any layout
    // pass, which would leave 0.
    int passesAtCompletion = -1;
    root->presentViewController(presented, true, [&] { passesAtCompletion = presented->passes; });
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(passesAtCompletion, 1);
}

}  // namespace
