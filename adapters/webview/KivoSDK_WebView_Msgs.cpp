/*
 * Turns the arguments of three web view messages into a style and a task for the main queue.
 * Opening a page or the browser view first parses the JSON arguments and stops if there are none;
 * closing needs no arguments. The page controller receives its success and failure callbacks
 * directly, while the two browser messages install a callback on the shared KivoSDK_SFSafari
 * instance before they queue their task.
 */
#include "adapters/webview/KivoSDK_WebView_Msgs.h"

#include <cmath>
#include <limits>

#include "adapters/webview/KivoSDK_BaseWebVC.h"
#include "adapters/webview/KivoSDK_SFSafari.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/BoolValue.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_GCD.h"

// Registration by name is what lets the web view component create these handlers without referring
// to their types.
KIVO_REGISTER_CLASS(KivoSDK_WebView_Msg_webView_show)
KIVO_REGISTER_CLASS(KivoSDK_WebView_Msg_webView_browserShow)
KIVO_REGISTER_CLASS(KivoSDK_WebView_Msg_webView_closeBrowser)

using kivo::CommiterPtr;
using kivo::Json;
using kivo::OptText;

namespace {

constexpr int kBrowserShowFailCode = 80302;
constexpr int kCloseBrowserFailCode = 80303;

// Casting a double outside the int32_t range is undefined behaviour, so the limits are tested
// first: 3e9 gives 2147483647, 1.9 truncates to 1, and NaN or an infinity gives 0.
int32_t clampedInt(double value) {
    if (!std::isfinite(value)) return 0;
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// A number, or a text read for its leading digits; anything else is 0.
int32_t intValue(const std::optional<Json>& value) {
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number()) return clampedInt(value->get<double>());
    if (value->is_string())
        return clampedInt(double(kivo::longLongValue(value->get_ref<const std::string&>())));
    return 0;
}

OptText textValue(const Json& args, const char* key) {
    return kivo::scalarText(args, key);
}

// With readEncode false, o_isEncoding keeps the default of the style struct, even if the message
// carries "isEncode".
KivoSDK_WebViewStyleInfo styleFrom(const Json& args, bool readEncode) {
    KivoSDK_WebViewStyleInfo style;
    style.o_title = textValue(args, "title");
    style.o_webUrlStr = textValue(args, "url");
    if (readEncode)
        style.o_isEncoding = kivo::boolValue(KivoSDK_Tool::getValueFromDicWithDic(args, "isEncode"));
    style.o_orientationType = intValue(KivoSDK_Tool::getValueFromDicWithDic(args, "orientation"));
    auto navBar = KivoSDK_Tool::getValueFromDicWithDic(args, "isNavBar");
    // A missing "isNavBar" means the bar is shown; only a value that is present goes through
    // boolValue.
    style.o_isNavBar = navBar ? kivo::boolValue(navBar) : true;
    return style;
}

// The result callback of the browser view: closing is success, anything else fails with failCode.
KivoSDK_SFSafari::HandleBlock answerer(const CommiterPtr& commiter, int failCode) {
    // The fail code tells the caller which request went wrong: 80302 for browserShow, 80303 for
    // closeBrowser.
    return [commiter, failCode](int32_t state, const std::string& text) {
        if (!commiter) return;
        if (state == KivoSDK_SFSafari::kClosedState) {
            commiter->commitCallbackMsg(text);
        } else {
            commiter->commitFail(failCode, text);
        }
    };
}

}  // namespace

void KivoSDK_WebView_Msg_webView_show::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                             const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    KivoSDK_WebViewStyleInfo style = styleFrom(*args, true);
    // Only portrait and landscape have a page to show.
    if (!KivoSDK_BaseWebView::getWebViewNameWithType(style.o_orientationType))
        return commiter->commitFail(kivo::kResultMalformedArgs, kivo::kTextMalformedArgs);
    // Style and commiter are captured by value because this method returns before the task runs.
    // Both callbacks hold the same commiter, so it stays available for each later load state.
    KivoSDK_Tool_GCD::addTaskToMainQueue([style, commiter] {
        auto vc = KivoSDK_BaseWebVC::getWebVCWithWebViewType(style.o_orientationType);
        vc->initWebViewWithStyleinfo(
            style, [commiter](const std::string& text) { commiter->commitCallbackMsg(text); },
            [commiter](int32_t code, const std::string& text) { commiter->commitFail(code, text); });
        vc->b_openOrCloseWebVC(true);
    });
}

void KivoSDK_WebView_Msg_webView_browserShow::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                    const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    KivoSDK_WebViewStyleInfo style = styleFrom(*args, false);
    // Set before the open is queued, so the callback is already in place when the view appears.
    KivoSDK_SFSafari::ShareInstance().setO_handleWebViewblock(answerer(commiter, kBrowserShowFailCode));
    KivoSDK_Tool_GCD::addTaskToMainQueue([style] { KivoSDK_SFSafari::ShareInstance().openSafariVC(style); });
}

void KivoSDK_WebView_Msg_webView_closeBrowser::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                     const CommiterPtr& commiter) {
    KivoSDK_SFSafari::ShareInstance().setO_handleWebViewblock(answerer(commiter, kCloseBrowserFailCode));
    KivoSDK_Tool_GCD::addTaskToMainQueue([] { KivoSDK_SFSafari::ShareInstance().closeSafariVC(); });
}
