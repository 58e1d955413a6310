#include <gtest/gtest.h>

#include "core/tools/KivoSDK_MBProgressHUD.h"
#include "platform/safariservices/SafariServices.h"
#include "platform/uikit/UrlOpener.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/webview/WebViewTestSupport.h"

using kivo::Json;
using kivo::NSError;
using kivo::WKNavigationActionPolicy;

namespace {

class WebPageView : public kivo::test::WebViewFixture {};

const char* const kUrl = "https://game.example/page";
const std::string kPrepare = std::string("网页准备加载信息 url=") + kUrl;

TEST_F(WebPageView, ShowPresentsThePageAndLoadsTheAddress) {
    auto vc = openPage(R"({"url":"https://game.example/p?q=a b%","isEncode":"1","title":"Shop"})");
    ASSERT_TRUE(vc);
    EXPECT_TRUE(std::dynamic_pointer_cast<KivoSDK_PRWebVC>(vc));
    EXPECT_EQ(vc->supportedInterfaceOrientations(), 2);
    EXPECT_EQ(vc->modalPresentationStyle, 0);
    EXPECT_EQ(vc->modalTransitionStyle, 2);
    EXPECT_TRUE(vc->prefersStatusBarHidden());
    ASSERT_EQ(webView()->loadedRequests().size(), 1u);
    const auto request = webView()->loadedRequests()[0];
    EXPECT_EQ(request.url, "https://game.example/p?q=a%20b%25");
    EXPECT_EQ(request.cachePolicy, 1);
    EXPECT_EQ(request.timeoutInterval, 15.0);
    EXPECT_TRUE(KivoSDK_MBProgressHUD::shareInstance().isShowReqProgress());
    // Opening again while open does nothing.
    vc->b_openOrCloseWebVC(true);
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(webView()->loadedRequests().size(), 1u);
}

TEST_F(WebPageView, EachLoadStateAnswersTheShowRequestUntilTheLoadFinished) {
    openPage();
    auto web = webView();
    EXPECT_EQ(web->navigate(kUrl), WKNavigationActionPolicy::Allow);
    web->reportStarted();
    web->reportCommitted();
    web->reportFinished();
    // After the page loaded only closing is reported.
    web->navigate(kUrl);
    web->reportStarted();
    web->reportFailed(NSError{-1001, "timed out"});
    kivo::test::clock().advance(20);
    EXPECT_EQ(showTexts(),
              (std::vector<std::string>{kPrepare, "网页开始加载",
                                        "与远端服务器链接成功，正在从远端服务器拉取数据", "网页加载成功"}));
    for (const auto& a : show->answers()) EXPECT_TRUE(a.success);
    EXPECT_FALSE(KivoSDK_MBProgressHUD::shareInstance().isShowReqProgress());
}

TEST_F(WebPageView, FailuresAndTheTimeOutAnswer80301AndLeaveThePageOpen) {
    struct Case {
        const char* name;
        std::function<void(kivo::WKWebView&)> drive;
        double advance;
        std::vector<std::pair<bool, std::string>> want;
    } cases[] = {
        {"provisional failure",
         [](kivo::WKWebView& w) {
             w.reportFailedProvisional({-1009, "offline"});
         },
         0,
         {{false,
           "网页加载失败,当开始加载主文档数据失败时调用。error:Error Domain=NSURLErrorDomain Code=-1009 "
           "\"offline\""}}},
        {"failure after commit",
         [](kivo::WKWebView& w) {
             w.reportFailed({-1005, "lost"});
         },
         0,
         {{false,
           "网页加载失败,当主文档已committed，如果发生错误将进行调用。error:Error Domain=NSURLErrorDomain "
           "Code=-1005 \"lost\""}}},
        {"cancelled is ignored",
         [](kivo::WKWebView& w) {
             w.reportFailed({-999, "cancelled"});
         },
         0,
         {}},
        {"time-out", [](kivo::WKWebView&) {}, 15, {{false, "网页加载超时"}}},
        {"no time-out before 15 s", [](kivo::WKWebView&) {}, 14.9, {}},
        {"no time-out once connected",
         [](kivo::WKWebView& w) { w.reportCommitted(); },
         30,
         {{true, "与远端服务器链接成功，正在从远端服务器拉取数据"}}},
        {"the time-out fires once", [](kivo::WKWebView&) {}, 60, {{false, "网页加载超时"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root->dismissViewControllerAnimated(false);
        auto vc = openPage();
        ASSERT_TRUE(vc);
        c.drive(*webView());
        kivo::test::clock().advance(c.advance);
        ASSERT_EQ(show->answers().size(), c.want.size());
        for (size_t i = 0; i < c.want.size(); ++i) {
            EXPECT_EQ(show->answers()[i].success, c.want[i].first);
            if (!c.want[i].first) {
                EXPECT_EQ(show->answers()[i].code, 80301);
            }
            EXPECT_EQ(show->answers()[i].text, c.want[i].second);
        }
        EXPECT_EQ(page(), vc);
    }
}

TEST_F(WebPageView, TheCloseCommandClosesThePage) {
    openPage();
    auto web = webView();
    const std::string url = "https://game.example/KivoSDK_WebView_go_back?x=1";
    EXPECT_EQ(web->navigate(url), WKNavigationActionPolicy::Cancel);
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(showTexts(), (std::vector<std::string>{"网页准备加载信息 url=" + url, "接收指令-关闭web"}));
    EXPECT_FALSE(page());
    EXPECT_FALSE(web->navigationDelegate());
    EXPECT_TRUE(web->scriptMessageHandlerNames().empty());
    // The time-out was stopped with the page.
    kivo::test::clock().advance(30);
    EXPECT_EQ(show->answers().size(), 2u);
}

TEST_F(WebPageView, TheCloseButtonClosesOnce) {
    auto vc = openPage();
    webView()->reportFinished();
    auto bar = vc->o_baseWebView()->o_navView();
    ASSERT_TRUE(bar);
    auto button = std::dynamic_pointer_cast<kivo::TappableView>(bar->subviews().at(0));
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->tap());
    EXPECT_FALSE(button->tap());
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(showTexts(), (std::vector<std::string>{"网页加载成功", "关闭网页"}));
    EXPECT_FALSE(page());
}

TEST_F(WebPageView, OtherCommandsAreCarriedOutAndNotLoaded) {
    auto opener = std::make_shared<kivo::DesktopUrlOpener>();
    kivo::UrlOpener::install(opener);
    openPage();
    auto web = webView();
    const std::string outside = "https://shop.example/?KivoSDK_WebView_outside_browser";
    const std::string specific = "https://x.example/KivoSDK_WebView_specificUrl#a";
    const std::string assist = "https://help.example/KivoSDK_WebView_assist_webVC";
    EXPECT_EQ(web->navigate(outside), WKNavigationActionPolicy::Cancel);
    EXPECT_EQ(web->navigate(specific), WKNavigationActionPolicy::Cancel);
    EXPECT_EQ(web->navigate(assist), WKNavigationActionPolicy::Cancel);
    kivo::test::clock().runUntilIdle();

    ASSERT_EQ(opener->requests().size(), 1u);
    EXPECT_EQ(opener->requests()[0].url, outside);
    auto pushes = engine->messagesTo("onRecKivoPhoneMsg");
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].json()["subOrder"], "specificUrl");
    EXPECT_EQ(pushes[0].json()["msg"], specific);
    auto safari = std::dynamic_pointer_cast<kivo::SFSafariViewController>(page()->presentedViewController());
    ASSERT_TRUE(safari);
    EXPECT_EQ(safari->url(), assist);
    EXPECT_EQ(safari->modalPresentationStyle, 1);
    // Each navigation was reported as prepared, and the page stays.
    EXPECT_EQ(show->answers().size(), 3u);
}

TEST_F(WebPageView, TitleBarLayout) {
    struct Case {
        const char* name;
        const char* args;
        bool notch;
        bool bar;
        double barHeight;
    } cases[] = {
        {"bar by default", R"({"url":"u","title":"Shop"})", false, true, 40},
        {"no bar", R"({"url":"u","isNavBar":false})", false, false, 0},
        {"notch", R"({"url":"u","isNavBar":"true","title":"Shop"})", true, true, 70},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root->dismissViewControllerAnimated(false);
        kivo::ApplicationWindows::shared().setDelegateWindow(c.notch ? window : nullptr);
        auto vc = openPage(c.args);
        ASSERT_TRUE(vc);
        auto host = vc->o_baseWebView();
        const auto hostFrame = host->frame();
        const auto webFrame = webView()->frame();
        EXPECT_EQ(webFrame.origin.y, c.barHeight);
        EXPECT_EQ(webFrame.size.height, hostFrame.size.height - c.barHeight);
        EXPECT_EQ(webFrame.size.width, hostFrame.size.width);
        if (!c.bar) {
            EXPECT_FALSE(host->o_navView());
            continue;
        }
        auto bar = host->o_navView();
        ASSERT_TRUE(bar);
        EXPECT_EQ(host->subviews().back(), bar);
        EXPECT_EQ(bar->frame().size.height, c.barHeight);
        std::shared_ptr<kivo::UIView> row = bar;
        double h = 40;
        if (c.notch) {
            row = bar->subviews().back();
            EXPECT_EQ(row->frame().origin.y, 35);
            EXPECT_EQ(row->frame().size.height, 30);
            h = 30;
        }
        ASSERT_EQ(row->subviews().size(), 2u);
        EXPECT_EQ(row->subviews()[0]->frame().size.width, h);
        EXPECT_EQ(row->subviews()[0]->frame().origin.x, 10);
        auto title = std::dynamic_pointer_cast<kivo::UILabel>(row->subviews()[1]);
        ASSERT_TRUE(title);
        EXPECT_EQ(title->text, "Shop");
        EXPECT_EQ(title->frame().origin.x, h + 10);
        EXPECT_EQ(title->frame().size.width, hostFrame.size.width - 2 * h);
        auto icon = std::dynamic_pointer_cast<kivo::UIImageView>(row->subviews()[0]->subviews().at(0));
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->frame().origin.y, (h - 25) / 2);
        // Without the custom icon in the bundle the built-in one is used.
        EXPECT_EQ(icon->imageName, "web_nav_icon_close");
    }
}

TEST_F(WebPageView, OrientationChoosesTheFormAndOtherValuesAreRefused) {
    auto vc = openPage(R"({"url":"u","orientation":"1"})");
    ASSERT_TRUE(std::dynamic_pointer_cast<KivoSDK_LSWebVC>(vc));
    EXPECT_EQ(vc->supportedInterfaceOrientations(), 24);
    EXPECT_TRUE(std::dynamic_pointer_cast<KivoSDK_LSWebView>(vc->o_baseWebView()));
    root->dismissViewControllerAnimated(false);

    auto refused = send("show", R"({"url":"u","orientation":2})");
    ASSERT_EQ(refused->answers().size(), 1u);
    EXPECT_EQ(refused->answers()[0].code, 10101);
    EXPECT_FALSE(page());
    auto malformed = send("show", "{not json");
    ASSERT_EQ(malformed->answers().size(), 1u);
    EXPECT_EQ(malformed->answers()[0].code, 10101);
    EXPECT_EQ(malformed->answers()[0].text, "参数格式有误");
}

TEST_F(WebPageView, APromptIsAnsweredWithNothing) {
    openPage();
    auto answer = webView()->prompt("name?");
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
}

TEST_F(WebPageView, ADesktopPageLoadsOnItsOwn) {
    kivo::WKWebView::setHoldsLoads(false);
    openPage();
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(showTexts(),
              (std::vector<std::string>{kPrepare, "网页开始加载",
                                        "与远端服务器链接成功，正在从远端服务器拉取数据", "网页加载成功"}));
}

}  // namespace
