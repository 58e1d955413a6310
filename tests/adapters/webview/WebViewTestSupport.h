#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/webview/KivoSDK_BaseWebVC.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/Json.h"
#include "platform/uikit/DeviceInfo.h"
#include "platform/webkit/WebKit.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {

// The argument text of every call of a page function that the web view was asked to evaluate,
// parsed; the script literal's escapes undone.
inline std::vector<Json> pageCalls(const std::shared_ptr<WKWebView>& webView, const std::string& function) {
    std::vector<Json> calls;
    if (!webView) return calls;
    const std::string prefix = function + "('";
    for (const auto& script : webView->evaluatedScripts()) {
        if (script.rfind(prefix, 0) != 0 || script.size() < prefix.size() + 2) continue;
        const std::string literal = script.substr(prefix.size(), script.size() - prefix.size() - 2);
        std::string text;
        for (size_t i = 0; i < literal.size(); ++i) {
            if (literal[i] == '\\' && i + 1 < literal.size()) {
                const char next = literal[++i];
                text += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
            } else {
                text += literal[i];
            }
        }
        calls.push_back(Json::parse(text, nullptr, false));
    }
    return calls;
}

// An initialised SDK over one window with a root controller; web views hold their loads unless
// a test lets them run.
class WebViewFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ApplicationWindows::shared().removeAll();
        DeviceInfo::setProfile(std::nullopt);
        window = UIWindow::makeForMainScreen();
        ApplicationWindows::shared().addWindow(window);
        root = UIViewController::make();
        window->setRootViewController(root);
        engine = EngineRecorder::install();
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
        WKWebView::setHoldsLoads(true);
    }
    void TearDown() override {
        WKWebView::setHoldsLoads(false);
        ApplicationWindows::shared().removeAll();
        DeviceInfo::setProfile(std::nullopt);
    }

    std::shared_ptr<RecordingCommiter> send(const std::string& subOrder, const std::string& args) {
        auto commiter = std::make_shared<RecordingCommiter>();
        KivoSDK::ShareInstance().receiveEngineMsg(std::string("webView"), subOrder, args, commiter);
        clock().runUntilIdle();
        return commiter;
    }

    // Opens a page with webView/show and returns its controller.
    std::shared_ptr<KivoSDK_BaseWebVC> openPage(
        const std::string& args = R"({"url":"https://game.example/page"})") {
        show = send("show", args);
        return page();
    }

    std::shared_ptr<KivoSDK_BaseWebVC> page() const {
        return std::dynamic_pointer_cast<KivoSDK_BaseWebVC>(root->presentedViewController());
    }
    std::shared_ptr<WKWebView> webView() const {
        auto vc = page();
        return vc ? vc->o_baseWebView()->o_webView() : nullptr;
    }
    std::vector<std::string> showTexts() const {
        std::vector<std::string> texts;
        for (const auto& a : show->answers()) texts.push_back(a.text.value_or(""));
        return texts;
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
    std::shared_ptr<EngineRecorder> engine;
    std::shared_ptr<RecordingCommiter> show;
};

}  // namespace kivo::test
