// The page bridge: what a page script posts to "Kivo_WebCallNative", through the web view's
// script-message path, on an open page of an initialised SDK.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "adapters/webview/KivoSDK_BaseWebVC.h"
#include "adapters/webview/KivoSDK_BaseWebView.h"
#include "adapters/webview/KivoSDK_WebView_JSAndOC.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/bridge/KivoSDK_Unity_IOSPlugin.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "fuzz/FuzzEnvironment.h"
#include "platform/foundation/JsonReader.h"
#include "platform/foundation/Utf8.h"
#include "platform/webkit/WebKit.h"

using kivo::Json;

namespace {

std::shared_ptr<kivo::UIViewController> g_root;
int g_posted = 0;

std::shared_ptr<kivo::WKWebView> openWebView() {
    auto vc =
        std::dynamic_pointer_cast<KivoSDK_BaseWebVC>(g_root ? g_root->presentedViewController() : nullptr);
    // A fresh page now and then: the web view keeps every script it was asked to evaluate.
    if (vc && g_posted < 256) return vc->o_baseWebView()->o_webView();
    g_posted = 0;
    kivo::ApplicationWindows::shared().removeAll();
    auto window = kivo::UIWindow::makeForMainScreen();
    kivo::ApplicationWindows::shared().addWindow(window);
    g_root = kivo::UIViewController::make();
    window->setRootViewController(g_root);
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(std::string(
        R"({"mainOrder":"webView","subOrder":"show","args":"{\"url\":\"https://game.example/page\"}"})"));
    kivo::fuzz::drainMainQueue();
    vc = std::dynamic_pointer_cast<KivoSDK_BaseWebVC>(g_root->presentedViewController());
    if (!vc) abort();
    return vc->o_baseWebView()->o_webView();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    kivo::fuzz::environment();
    kivo::WKWebView::setHoldsLoads(true);
    KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    kivo::fuzz::drainMainQueue();
    kivo::fuzz::endWithoutTeardown();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // A script's string reaches native code as well-formed Unicode.
    if (!kivo::isValidUtf8(text)) return -1;
    auto webView = openWebView();
    ++g_posted;
    // The body is a text, as the page's bridge script sends it; an input that is itself JSON is
    // also posted as the value it spells (a page may post an object or a number).
    webView->postScriptMessage(KivoSDK_WebCallNative_Name, text);
    kivo::fuzz::drainMainQueue();
    // Read as the web engine reads what a page posts.
    std::optional<Json> value = kivo::readJson(text);
    if (value && !value->is_string()) {
        if (auto again = openWebView()) again->postScriptMessage(KivoSDK_WebCallNative_Name, *value);
        kivo::fuzz::drainMainQueue();
    }
    return 0;
}
