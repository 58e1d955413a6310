/*
 * Drives the in-app browser view with the messages browserShow and closeBrowser and checks what
 * the caller is answered, which view the root controller presents and what the KivoSDK_SFSafari
 * singleton still holds. A test sends a message through the fixture, gets back a recorder of its
 * answers, and closes the view by a tap, by a message or by a direct dismissal. The singleton
 * outlives a single message, so a later message can take over the answer an earlier one was
 * waiting for.
 */
#include <gtest/gtest.h>

#include "adapters/webview/KivoSDK_SFSafari.h"
#include "adapters/webview/KivoSDK_WebView_Cp.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/uikit/Screen.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/webview/WebViewTestSupport.h"

namespace {

class BrowserView : public kivo::test::WebViewFixture {
protected:
    // Null when nothing is presented and also when root presents some other kind of controller. A
    // browser opened over a page is not found here, because only root's direct child is looked at.
    std::shared_ptr<kivo::SFSafariViewController> browser() const {
        return std::dynamic_pointer_cast<kivo::SFSafariViewController>(root->presentedViewController());
    }
};

TEST_F(BrowserView, ClosedByTheUserAnswersOnce) {
    auto c = send("browserShow", R"({"url":"https://acc.example/login","title":"t","isEncode":true})");
    auto safari = browser();
    ASSERT_TRUE(safari);
    EXPECT_EQ(safari->url(), "https://acc.example/login");
    EXPECT_EQ(safari->dismissButtonStyle, 1);
    EXPECT_EQ(KivoSDK_SFSafari::ShareInstance().o_safariViewController(), safari);
    EXPECT_TRUE(c->answers().empty());
    safari->tapCloseButton();
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_TRUE(c->answers()[0].success);
    EXPECT_EQ(c->answers()[0].text, "Safir界面点击完成");
    EXPECT_FALSE(browser());
    EXPECT_FALSE(KivoSDK_SFSafari::ShareInstance().o_safariViewController());
    // The test's own pointer keeps the controller alive after the singleton let go of it, so the
    // cleared delegate can still be read.
    EXPECT_FALSE(safari->delegate());
}

TEST_F(BrowserView, ABrowserLeftOpenByATestIsForgottenBetweenTests) {
    send("browserShow", R"({"url":"https://acc.example/login"})");
    ASSERT_TRUE(KivoSDK_SFSafari::ShareInstance().o_safariViewController());
    kivo::runResetsForTesting();
    EXPECT_FALSE(KivoSDK_SFSafari::ShareInstance().o_safariViewController());
    EXPECT_FALSE(KivoSDK_SFSafari::ShareInstance().o_handleWebViewblock());
}

// dy and dh are offsets from the screen bounds. With isNavBar false the view moves up 44 and grows
// by 88, so its bottom edge stays 44 below the screen, the same as without that key: -44 + 88 = 0
// + 44. The texts "0" and "1" count like false and the number 1, and only orientation 1 gives
// landscape.
TEST_F(BrowserView, FrameAndOrientationRules) {
    struct Case {
        const char* args;
        bool landscape;
        double dy;
        double dh;
    } cases[] = {
        {R"({"url":"u"})", false, 0, 44},
        {R"({"url":"u","isNavBar":false})", false, -44, 88},
        {R"({"url":"u","isNavBar":"0","orientation":"1"})", true, -44, 88},
        {R"({"url":"u","orientation":1})", true, 0, 44},
        {R"({"url":"u","orientation":0})", false, 0, 44},
        {R"({"url":"u","orientation":2})", false, 0, 44},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        // browser() looks at what root presents, so a view left from the previous case would be
        // measured in place of the new one.
        root->dismissViewControllerAnimated(false);
        send("browserShow", c.args);
        auto safari = browser();
        ASSERT_TRUE(safari);
        const auto screen = kivo::UIScreen::mainScreen().bounds();
        EXPECT_EQ(safari->view()->frame().origin.y, screen.origin.y + c.dy);
        EXPECT_EQ(safari->view()->frame().size.height, screen.size.height + c.dh);
        EXPECT_EQ(static_cast<bool>(std::dynamic_pointer_cast<KivoSDK_LSSafariVC>(safari)), c.landscape);
        EXPECT_EQ(safari->supportedInterfaceOrientations(), c.landscape ? 24 : 2);
        EXPECT_TRUE(safari->prefersStatusBarHidden());
    }
}

TEST_F(BrowserView, CloseBrowserTakesOverTheAnswer) {
    auto shown = send("browserShow", R"({"url":"u"})");
    ASSERT_TRUE(browser());
    auto closed = send("closeBrowser", "");
    EXPECT_FALSE(browser());
    EXPECT_TRUE(shown->answers().empty());
    ASSERT_EQ(closed->answers().size(), 1u);
    EXPECT_TRUE(closed->answers()[0].success);
    EXPECT_EQ(closed->answers()[0].text, "Safir界面关闭成功");
    EXPECT_FALSE(KivoSDK_SFSafari::ShareInstance().o_safariViewController());
}

TEST_F(BrowserView, CloseBrowserWithNothingOpenStillAnswers) {
    auto closed = send("closeBrowser", "ignored");
    ASSERT_EQ(closed->answers().size(), 1u);
    EXPECT_EQ(closed->answers()[0].text, "Safir界面关闭成功");
    // With no window left there is no controller to start a dismissal from, and the caller must
    // still get its success.
    kivo::ApplicationWindows::shared().removeAll();
    auto noWindow = send("closeBrowser", "");
    ASSERT_EQ(noWindow->answers().size(), 1u);
    EXPECT_TRUE(noWindow->answers()[0].success);
}

TEST_F(BrowserView, OtherStatesFailWithTheMessagesCode) {
    send("browserShow", R"({"url":"u"})");
    auto block = KivoSDK_SFSafari::ShareInstance().o_handleWebViewblock();
    ASSERT_TRUE(block);
    root->dismissViewControllerAnimated(false);
    auto c = std::make_shared<kivo::test::RecordingCommiter>();
    KivoSDK::ShareInstance().receiveEngineMsg(std::string("webView"), std::string("browserShow"),
                                              std::string(R"({"url":"v"})"), c);
    // The block is read from the singleton again after each message, as the newest message decides
    // who is answered and with which code: 80302 for browserShow, 80303 for closeBrowser.
    KivoSDK_SFSafari::ShareInstance().o_handleWebViewblock()(3, "x");
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_EQ(c->answers()[0].code, 80302);
    auto closing = std::make_shared<kivo::test::RecordingCommiter>();
    KivoSDK::ShareInstance().receiveEngineMsg(std::string("webView"), std::string("closeBrowser"),
                                              std::nullopt, closing);
    // Called with no clock run after the message, so the one answer recorded has to be the failure
    // forced here and not the usual success of a close.
    KivoSDK_SFSafari::ShareInstance().o_handleWebViewblock()(3, "y");
    ASSERT_EQ(closing->answers().size(), 1u);
    EXPECT_EQ(closing->answers()[0].code, 80303);
    kivo::test::clock().runUntilIdle();
}

TEST_F(BrowserView, MalformedArgumentsAreRefused) {
    auto c = send("browserShow", "[");
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_EQ(c->answers()[0].code, 10101);
    EXPECT_EQ(c->answers()[0].text, "参数格式有误");
    EXPECT_FALSE(browser());
}

TEST_F(BrowserView, TheComponentRegistersItsThreeMessages) {
    KivoSDK_WebView_Cp cp;
    EXPECT_EQ(cp.getComponentVersion()->getVersion(), "0.1.4.0");
    EXPECT_EQ(cp.getComponentVersion()->getComponentTag(), "KivoSDK_WebView");
    EXPECT_TRUE(cp.b_adapterDependenceLibVersion());
    auto dealer = KivoSDK_MsgDispather::ShareInstance().mainDealer("webView");
    ASSERT_TRUE(dealer);
    for (const char* sub : {"show", "browserShow", "closeBrowser"}) {
        SCOPED_TRACE(sub);
        EXPECT_TRUE(dealer->subDealer(sub));
    }
}

}  // namespace
