/*
 * Hosts one web page, reports its loading and carries messages between its script and the SDK.
 * b_LoadWeb fixes the origin the bridge will accept, and navigation callbacks, the timer and close
 * actions meet in loadWebUrlResult, which filters states and tells the owner. A script message
 * passes the origin, length and queue checks, becomes a KivoSDK_WebView_MsgCommiter and goes to
 * the SDK; its answer returns through evaluateJSWithMes. A process-wide stack of open pages
 * decides which one receives the messages and errors the SDK sends unasked. Closing takes down
 * delegates, timer, handlers and stack entry.
 */
#include "adapters/webview/KivoSDK_BaseWebView.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "adapters/webview/KivoSDK_WebView_JSAndOC.h"
#include "adapters/webview/KivoSDK_WebView_MsgCommiter.h"
#include "adapters/webview/PageOrigin.h"
#include "core/KivoSDK.h"
#include "core/tools/JsonWriter.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "core/tools/TraceScrub.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/safariservices/SafariServices.h"

using kivo::CGRect;
using kivo::Json;
using kivo::OptText;

namespace {

const char* const kCloseByButtonText = "关闭网页";
const char* const kCloseByCommandText = "接收指令-关闭web";

// The open pages, oldest first: the facade's mirrors serve the top one, and when it closes the
// page below gets them back.
struct PageStack {
    std::mutex mutex;
    std::vector<std::pair<const void*, std::weak_ptr<KivoSDK_BaseWebView>>> pages;
};

// Allocated once and left undeleted, so a page destroyed during process exit still finds a valid
// stack and mutex.
PageStack& pageStack() {
    static PageStack* stack = new PageStack();
    return *stack;
}

void installMirrors(const std::weak_ptr<KivoSDK_BaseWebView>& weak);

// Takes page (when given) off the stack, or puts it on top, then hands the mirrors to the top.
void updatePageStack(const void* page, const std::shared_ptr<KivoSDK_BaseWebView>& pushed) {
    std::weak_ptr<KivoSDK_BaseWebView> top;
    bool changed = false;
    {
        auto& stack = pageStack();
        std::lock_guard lock(stack.mutex);
        auto& pages = stack.pages;
        // Read before the erase, which would hide it. With A below B, removing A changes nothing
        // for the mirrors, while removing B hands them to A. Pages are matched by address because
        // a weak pointer has already expired when the destructor calls.
        const bool wasTop = !pages.empty() && pages.back().first == page;
        const size_t before = pages.size();
        // Runs for a push too, so a page that is pushed again moves to the top and does not appear
        // twice.
        pages.erase(
            std::remove_if(pages.begin(), pages.end(), [page](const auto& p) { return p.first == page; }),
            pages.end());
        if (pushed) pages.emplace_back(page, pushed);
        changed = pushed || (wasTop && pages.size() != before);
        if (!pages.empty()) top = pages.back().second;
    }
    // Done after the lock is released, so the SDK's setters are not called while the stack's mutex
    // is held.
    if (changed) installMirrors(top);
}

// The characters a URL query may hold unescaped.
bool isQueryAllowed(unsigned char c) {
    // Neither '%' nor '#' is in the set, so an address that already carries escapes belongs with
    // encode set to false. Scheme and path separators such as ':' and '/' are kept.
    return kivo::isAsciiAlphanumeric(c) ||
           std::string_view("-._~!$&'()*+,;=:@/?").find(char(c)) != std::string_view::npos;
}

// The page posts its request as JSON text; an object posted in its place is taken as its text.
OptText bodyText(const Json& body) {
    return kivo::textOrContainerText(&body);
}

// The argument text travels as it is; a container given in its place is passed on as its text.
OptText argumentText(const Json& request) {
    return kivo::textOrContainerText(kivo::member(request, "args"));
}

void installMirrors(const std::weak_ptr<KivoSDK_BaseWebView>& weak) {
    auto& sdk = KivoSDK::ShareInstance();
    // True for an empty stack as well as for a top page that is already gone; both blocks are then
    // cleared together.
    if (weak.expired()) {
        sdk.setO_kivosdkAutoSendMsgToEngineBlock(nullptr);
        sdk.setO_kivosdkAutoSendErrorToEngineBlock(nullptr);
        return;
    }
    // Both blocks hold the page weakly, so being the mirrors' target does not keep a page alive. A
    // message that comes after the page has gone is dropped.
    sdk.setO_kivosdkAutoSendMsgToEngineBlock(
        [weak](const OptText& mainOrder, const OptText& subOrder, const OptText& msg) {
            auto host = weak.lock();
            if (!host) return;
            Json data = KivoSDK_WebView_JSAndOC::getNavtiveCallWebDataWithMainOrder(mainOrder, subOrder, msg);
            host->evaluateJSWithMes(KivoSDK_Auto_NativeCallWeb_Fun, KivoSDK_Tool::getJsonStrWithDic(data));
        });
    sdk.setO_kivosdkAutoSendErrorToEngineBlock([weak](int code, const OptText& failMsg) {
        auto host = weak.lock();
        if (!host) return;
        Json data = KivoSDK_WebView_JSAndOC::getNavtiveCallWebDataWithBackMsg(failMsg, code);
        host->evaluateJSWithMes(KivoSDK_Auto_NativeCallWebError_Fun, KivoSDK_Tool::getJsonStrWithDic(data));
    });
}

// Compares the parsed scheme and not a text prefix, so mailto: or tel: addresses are turned down.
bool isWebAddress(const std::string& url) {
    const auto scheme = kivo::WKSecurityOrigin::ofURL(url).protocol;
    return scheme == "http" || scheme == "https";
}

}  // namespace

// Just 0 and 1 have a host view. For 2 the answer is nullopt, makeWithType returns null and the
// controller's set-up reports false.
std::optional<std::string> KivoSDK_BaseWebView::getWebViewNameWithType(int32_t orientation) {
    if (orientation == 0) return std::string("KivoSDK_PRWebView");
    if (orientation == 1) return std::string("KivoSDK_LSWebView");
    return std::nullopt;
}

std::shared_ptr<KivoSDK_BaseWebView> KivoSDK_BaseWebView::makeWithType(int32_t orientation, CGRect frame) {
    auto name = getWebViewNameWithType(orientation);
    if (!name) return nullptr;
    if (*name == "KivoSDK_PRWebView") return std::make_shared<KivoSDK_PRWebView>(frame);
    return std::make_shared<KivoSDK_LSWebView>(frame);
}

KivoSDK_BaseWebView::~KivoSDK_BaseWebView() {
    // The timer belongs to the main queue, so it is stopped here and not left to run for a view
    // that is gone.
    if (timerOut_) timerOut_->invalidate();
    // For a page that was closed before, this finds no stack entry and leaves the mirrors with
    // their present page.
    unRegisterOCAndWebUniversal();
}

std::shared_ptr<kivo::WKWebView> KivoSDK_BaseWebView::o_webView() {
    // Created on first use with the host's full frame; b_SetWebView shrinks it later when there is
    // a title bar. The tag is how b_AddSubView recognises it among the subviews.
    if (!webView_) {
        kivo::WKWebViewConfiguration configuration;
        configuration.allowsInlineMediaPlayback = true;
        configuration.allowsPictureInPictureMediaPlayback = false;
        webView_ = kivo::WKWebView::make(frame(), configuration);
        webView_->opaque = false;
        webView_->scrollViewBounces = false;
        webView_->scrollViewContentInsetAdjustmentBehavior = kivo::UIScrollViewContentInsetAdjustmentNever;
        webView_->tag = KivoSDK_WebView_ViewTag;
    }
    return webView_;
}

// ---- loading ----

void KivoSDK_BaseWebView::b_LoadWeb(const OptText& url, bool encode, bool timeOut) {
    // Back to 0, because a result left at loaded would make loadWebUrlResult swallow the reports
    // of this new load.
    o_loadWebResult = 0;
    addWebViewComConfig(true);
    std::string address = url.value_or("");
    if (encode) address = kivo::percentEncode(address, isQueryAllowed);
    // Set before loadRequest: navigation decisions and script messages are judged against this
    // origin. It is taken from the address after encoding, the same text that is loaded.
    pageOrigin_ = kivo::PageOrigin::ofAddress(address);
    kivo::NSURLRequest request;
    request.url = address;
    request.cachePolicy = kivo::NSURLRequestReloadIgnoringLocalCacheData;
    request.timeoutInterval = KivoSDK_WebLoad_TimeOut;
    o_webView()->loadRequest(request);
    if (timeOut) {
        // A timer left from an earlier load would otherwise go off during this one and judge it
        // too soon.
        if (timerOut_) timerOut_->invalidate();
        std::weak_ptr<KivoSDK_BaseWebView> weak = self();
        // One shot: the timer stops itself when it fires.
        auto timer = std::make_shared<std::shared_ptr<kivo::RepeatingTimer>>();
        *timer = kivo::MainQueue::shared().scheduleRepeating(KivoSDK_WebLoad_TimeOut, [weak, timer] {
            if (*timer) (*timer)->invalidate();
            if (auto view = weak.lock()) view->b_LoadWebTimeOut();
        });
        timerOut_ = *timer;
    }
}

void KivoSDK_BaseWebView::b_LoadWebTimeOut() {
    // Having connected is enough: the limit covers reaching the server, so a page that is still
    // receiving data when the timer fires is left to finish.
    if (o_loadWebResult == KivoSDK_WebLoad_Loaded || o_loadWebResult == KivoSDK_WebLoad_Connected) return;
    loadWebUrlResult(KivoSDK_WebLoad_TimedOut, "网页加载超时");
}

void KivoSDK_BaseWebView::loadWebUrlResult(int32_t state, const std::string& text) {
    // Closing gets through in any state. Other reports stop once the page has loaded: after
    // loaded, a tapped link's prepare report is swallowed, while the back button still closes the
    // page. The teardown comes before the handler, because the handler may dismiss the controller.
    if (state == KivoSDK_WebLoad_Closed) {
        b_CloseWebView();
    } else if (o_loadWebResult == KivoSDK_WebLoad_Loaded) {
        return;
    }
    o_loadWebResult = state;
    if (o_handleWebViewblock) o_handleWebViewblock(state, text);
}

void KivoSDK_BaseWebView::b_CloseWebView() {
    // Delegates go first, so navigation callbacks that come late no longer reach this view.
    addWebViewComConfig(false);
    if (timerOut_) {
        timerOut_->invalidate();
        timerOut_.reset();
    }
    // The empty list stands for all handlers; see unRegisterOCFunToWebWithMethods.
    unRegisterOCFunToWebWithMethods({});
    // A closed page serves no mirrors, whoever still holds it.
    updatePageStack(this, nullptr);
}

// Returns the reason for refusing, or nullopt when the frame may use the bridge. Without an
// origin, as before the first b_LoadWeb, each frame is refused.
std::optional<std::string> KivoSDK_BaseWebView::bridgeRefusal(const kivo::WKFrameInfo& frame) const {
    if (!pageOrigin_) return std::string("the page has no origin");
    return pageOrigin_->refusal(frame);
}

void KivoSDK_BaseWebView::addWebViewComConfig(bool asDelegate) {
    auto webView = o_webView();
    if (asDelegate) {
        auto me = self();
        webView->setUIDelegate(std::weak_ptr<kivo::WKUIDelegate>(me));
        webView->setNavigationDelegate(std::weak_ptr<kivo::WKNavigationDelegate>(me));
    } else {
        webView->setUIDelegate({});
        webView->setNavigationDelegate({});
    }
}

// ---- navigation ----

void KivoSDK_BaseWebView::webView_decidePolicyForNavigationAction(const kivo::WKWebViewPtr& webView,
                                                                  const kivo::WKNavigationAction& action,
                                                                  DecisionHandler decisionHandler) {
    const std::string& url = action.request.url;
    loadWebUrlResult(KivoSDK_WebLoad_Prepare, "网页准备加载信息 url=" + url);
    // Evaluated before the policy is given because a command is carried out here and then
    // cancelled as a navigation. WebKit expects the decision handler to be called for either
    // outcome.
    const bool allow = b_HandleUrl(webView, url, action);
    if (decisionHandler)
        decisionHandler(allow ? kivo::WKNavigationActionPolicy::Allow
                              : kivo::WKNavigationActionPolicy::Cancel);
}

bool KivoSDK_BaseWebView::b_HandleUrl(const std::shared_ptr<kivo::WKWebView>&, const std::string& url,
                                      const kivo::WKNavigationAction& action) {
    // The words are searched in the whole address, so a command may sit in the host, the path or a
    // query parameter.
    auto holds = [&url](const char* word) { return url.find(word) != std::string::npos; };
    const bool command = holds("KivoSDK_WebView_go_back") || holds("KivoSDK_WebView_assist_webVC") ||
                         holds("KivoSDK_WebView_outside_browser") || holds("KivoSDK_WebView_specificUrl");
    if (!command) return true;
    // Commands are navigations of the main frame that the game's own page starts (from any frame
    // of its origin); any other neither acts on them nor loads them.
    std::optional<std::string> refusal;
    // The target is tested first, then the source. A navigation with no source frame, which no
    // page script can be named for, passes if the page has an origin.
    if (!action.targetFrame.mainFrame) {
        refusal = "not the main frame";
    } else if (action.sourceFrame) {
        refusal = bridgeRefusal(*action.sourceFrame);
    } else if (!pageOrigin_) {
        refusal = "the page has no origin";
    }
    if (refusal) {
        // Names the frame that caused the refusal: the source when the target was the main frame,
        // otherwise the target.
        const std::string from = action.sourceFrame && action.targetFrame.mainFrame
                                     ? kivo::frameOriginText(*action.sourceFrame)
                                     : kivo::frameOriginText(action.targetFrame);
        kivo::Console::log("KivoSDK_WebView: command address from " + from + " ignored: " + *refusal);
        return false;
    }
    // The commands are tested in a fixed order and the first match returns, so an address holding
    // both go_back and specificUrl closes the page and sends nothing to the engine. Returning
    // false keeps the command address itself from loading.
    if (holds("KivoSDK_WebView_go_back")) {
        loadWebUrlResult(KivoSDK_WebLoad_Closed, kCloseByCommandText);
        return false;
    }
    if (holds("KivoSDK_WebView_assist_webVC")) {
        openAssistWebVC(url);
        return false;
    }
    if (holds("KivoSDK_WebView_outside_browser")) {
        // Only web addresses leave the app: another scheme could start any installed handler.
        if (isWebAddress(url)) {
            KivoSDK_ViewTool::jumpOtherAppWithUrlStr(url, nullptr);
        } else {
            kivo::Console::log("KivoSDK_WebView: outside-browser address refused: not http or https");
        }
        return false;
    }
    if (holds("KivoSDK_WebView_specificUrl")) {
        // The engine gets the whole address as its message, so parameters written into it arrive
        // unparsed.
        KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("specificUrl"), url);
        return false;
    }
    return true;
}

void KivoSDK_BaseWebView::openAssistWebVC(const std::string& url) {
    // Presented as a sheet over the current controller; the host page stays open beneath it with
    // its load state untouched.
    auto safari = kivo::SFSafariViewController::make(url);
    safari->modalPresentationStyle = kivo::UIModalPresentationPageSheet;
    if (auto top = KivoSDK_ViewTool::getPresentedViewController()) top->presentViewController(safari, true);
}

void KivoSDK_BaseWebView::webView_didStartProvisionalNavigation(const kivo::WKWebViewPtr&) {
    loadWebUrlResult(KivoSDK_WebLoad_Started, "网页开始加载");
}

void KivoSDK_BaseWebView::webView_didFailProvisionalNavigation(const kivo::WKWebViewPtr&,
                                                               const kivo::NSError& error) {
    loadWebUrlResult(KivoSDK_WebLoad_Failed,
                     "网页加载失败,当开始加载主文档数据失败时调用。error:" + error.description());
}

void KivoSDK_BaseWebView::webView_didCommitNavigation(const kivo::WKWebViewPtr&) {
    loadWebUrlResult(KivoSDK_WebLoad_Connected, "与远端服务器链接成功，正在从远端服务器拉取数据");
}

void KivoSDK_BaseWebView::webView_didFailNavigation(const kivo::WKWebViewPtr&, const kivo::NSError& error) {
    // Cancellation is what WebKit reports when a load is stopped or replaced by another, so it
    // does not count as a failed page.
    if (error.code == kivo::NSURLErrorCancelled) return;
    loadWebUrlResult(
        KivoSDK_WebLoad_Failed,
        "网页加载失败,当主文档已committed，如果发生错误将进行调用。error:" + error.description());
}

void KivoSDK_BaseWebView::webView_didFinishNavigation(const kivo::WKWebViewPtr&) {
    loadWebUrlResult(KivoSDK_WebLoad_Loaded, "网页加载成功");
}

void KivoSDK_BaseWebView::webView_runJavaScriptTextInputPanelWithPrompt(
    const kivo::WKWebViewPtr&, const std::string&, const std::optional<std::string>&,
    std::function<void(const std::optional<std::string>&)> completion) {
    // The script waiting in prompt() goes on only after completion is called; nullopt answers it
    // as a cancelled prompt, without showing a panel.
    if (completion) completion(std::nullopt);
}

void KivoSDK_BaseWebView::webViewDidClose(const kivo::WKWebViewPtr&, const kivo::WKFrameInfo& closer) {
    // The same origin rule as for messages applies, so a document of another origin cannot shut
    // the page by window.close().
    if (auto refusal = bridgeRefusal(closer)) {
        kivo::Console::log("KivoSDK_WebView: window.close() of " + kivo::frameOriginText(closer) +
                           " ignored: " + *refusal);
        return;
    }
    loadWebUrlResult(KivoSDK_WebLoad_Closed, kCloseByButtonText);
}

// ---- layout and title bar ----

void KivoSDK_BaseWebView::b_AddSubView() {
    bool installed = false;
    // Layout runs repeatedly, so the tag is looked up first. A second insertion would also repeat
    // b_SetWebView, which sets the frame and installs the bridge.
    for (const auto& view : subviews()) {
        auto web = std::dynamic_pointer_cast<kivo::WKWebView>(view);
        if (web && web->tag == KivoSDK_WebView_ViewTag) installed = true;
    }
    if (!installed) {
        b_SetWebView();
        addSubview(o_webView());
    }
    addNavViewIfNeeded();
}

void KivoSDK_BaseWebView::addNavViewIfNeeded() {
    if (o_styleInfo.o_isNavBar) addSubview(h_getNavView());
}

void KivoSDK_BaseWebView::b_SetWebView() {
    if (o_styleInfo.o_isNavBar) {
        // The web view takes what the bar leaves. In a host 844 high with a notch, the bar is 70,
        // so the page starts at y 70 and is 774 high.
        const double barHeight = h_getNavView()->frame().size.height;
        const CGRect host = frame();
        o_webView()->setFrame(CGRect{{0, barHeight}, {host.size.width, host.size.height - barHeight}});
    }
    registerOCAndWebUniversal();
}

// Built once and cached, so the width, the notch state and the title are those of the first call.
std::shared_ptr<kivo::UIView> KivoSDK_BaseWebView::h_getNavView() {
    if (navView_) return navView_;
    const double width = frame().size.width;
    const bool notch = KivoSDK_ViewTool::isIPhoneNotchScreen();
    // The notch adds 30 to the bar: 70 high in place of 40.
    const double n = notch ? 30 : 0;
    navView_ = kivo::UIView::make(CGRect{{0, 0}, {width, 40 + n}});
    if (auto background = kivo::imageNamed("w_top_bg")) {
        auto imageView = std::make_shared<kivo::UIImageView>(CGRect{{0, 0}, {width, 40 + n}});
        imageView->image = background;
        imageView->imageName = "w_top_bg";
        navView_->addSubview(imageView);
    }
    std::shared_ptr<kivo::UIView> row = navView_;
    double h = 40;
    // With a notch the controls move to a row of their own, at y 35 and 30 high, which ends 5
    // above the bar's lower edge. Without one they sit directly in the 40-high bar.
    if (notch) {
        row = kivo::UIView::make(CGRect{{0, n + 5}, {width, n}});
        navView_->addSubview(row);
        h = 30;
    }
    row->addSubview(getNavBackView(CGRect{{10, 0}, {h, h}}));
    // Starts where the back button ends. At width 390 and h 40 the button covers x 10 to 50 and
    // the title 50 to 360; at h 30 the title runs from 40 to 370.
    row->addSubview(getNavTitleLabWithSize(CGRect{{h + 10, 0}, {width - 2 * h, h}}));
    return navView_;
}

std::shared_ptr<kivo::UILabel> KivoSDK_BaseWebView::getNavTitleLabWithSize(CGRect frame) {
    auto label = std::make_shared<kivo::UILabel>(frame);
    label->lineBreakMode = kivo::NSLineBreakByTruncatingTail;
    label->systemFontSize = 18;
    label->textAlignment = kivo::NSTextAlignmentCenter;
    label->text = o_styleInfo.o_title.value_or("");
    return label;
}

std::shared_ptr<kivo::TappableView> KivoSDK_BaseWebView::getNavBackView(CGRect frame) {
    auto button = std::make_shared<kivo::TappableView>(frame);
    button->clearBackground = true;
    // The view owns the bar, the bar owns the button and the button owns this block, so a strong
    // pointer would close a cycle.
    std::weak_ptr<KivoSDK_BaseWebView> weak = self();
    button->onTap = [weak](const std::shared_ptr<kivo::TappableView>& view) {
        if (auto host = weak.lock()) host->onClickBackBtnView(view);
    };
    const double h = frame.size.height;
    // Centres the 25-high icon: its y is 7.5 in a 40-high button and 2.5 in a 30-high one.
    auto icon = std::make_shared<kivo::UIImageView>(CGRect{{0, (h - 25) / 2}, {25, 25}});
    icon->contentMode = kivo::UIViewContentModeScaleAspectFit;
    icon->imageName = "w_nav_cus_icon_close";
    icon->image = kivo::imageNamed(icon->imageName);
    // Falls back to the second icon name when the first has no image.
    if (!icon->image) {
        icon->imageName = "web_nav_icon_close";
        icon->image = kivo::imageNamed(icon->imageName);
    }
    button->addSubview(icon);
    return button;
}

void KivoSDK_BaseWebView::onClickBackBtnView(const std::shared_ptr<kivo::TappableView>& view) {
    // Disabled before closing, so a second tap during the dismissal does not report another close.
    if (view) view->userInteractionEnabled = false;
    loadWebUrlResult(KivoSDK_WebLoad_Closed, kCloseByButtonText);
}

// ---- script bridge ----

void KivoSDK_BaseWebView::evaluateJSWithMes(const std::string& function, const std::string& json,
                                            std::shared_ptr<void> hold) {
    // Callers may be on any thread, while the web view has to be used on the main one. The weak
    // pointer lets the page go in the meantime; the task then ends and releases hold.
    std::weak_ptr<KivoSDK_BaseWebView> weak = self();
    KivoSDK_Tool_GCD::addTaskToMainQueue([weak, function, json, hold = std::move(hold)] {
        auto host = weak.lock();
        if (!host) return;
        auto webView = host->o_webView();
        // Checked when the call is made, and again by the page as it runs the call: the main frame
        // may hold another document by then.
        const auto frame = kivo::WKFrameInfo::of(webView->URL(), true);
        if (auto refusal = host->bridgeRefusal(frame)) {
            kivo::Console::log("KivoSDK_WebView: " + function + " not delivered to " +
                               kivo::frameOriginText(frame) + ": " + *refusal);
            return;
        }
        // The completion captures hold, so the message's ticket still counts as unanswered until
        // the page has run the call or turned it down.
        webView->callPageFunction(function, json, frame, [hold, function](bool called) {
            if (!called)
                kivo::Console::log("KivoSDK_WebView: " + function +
                                   " not delivered: the main frame holds another origin's document");
        });
    });
}

void KivoSDK_BaseWebView::registerOCFunToWebWithMethods(const std::vector<std::string>& names) {
    auto webView = o_webView();
    for (const auto& name : names)
        webView->addScriptMessageHandler(std::weak_ptr<kivo::WKScriptMessageHandler>(self()), name);
}

void KivoSDK_BaseWebView::unRegisterOCFunToWebWithMethods(const std::vector<std::string>& names) {
    auto webView = o_webView();
    // No names means all handlers, not none, so a caller with a computed list must not pass an
    // empty one by accident.
    if (names.empty()) {
        webView->removeAllScriptMessageHandlers();
        return;
    }
    for (const auto& name : names) webView->removeScriptMessageHandlerForName(name);
}

void KivoSDK_BaseWebView::registerOCAndWebUniversal() {
    // Guards against a second handler under the same name, which WebKit rejects.
    if (bridgeInstalled_) return;
    bridgeInstalled_ = true;
    registerOCFunToWebWithMethods({KivoSDK_WebCallNative_Name});
    std::weak_ptr<KivoSDK_BaseWebView> weak = self();
    // Stored in the view itself, hence the weak capture. Messages posted under another handler
    // name are ignored.
    o_JSCallOCBlock = [weak](const std::string& name, const Json& body) {
        if (name != KivoSDK_WebCallNative_Name) return;
        if (auto host = weak.lock()) host->KivoSDK_WebCallNative(body);
    };
    // Puts this page on top of the stack, so from here on the SDK's unasked messages go to it and
    // not to the page below.
    updatePageStack(this, self());
}

void KivoSDK_BaseWebView::unRegisterOCAndWebUniversal() {
    updatePageStack(this, nullptr);
}

bool KivoSDK_BaseWebView::userContentController_acceptsScriptMessage(const kivo::WKFrameInfo& frame,
                                                                     size_t length) {
    if (auto refusal = bridgeRefusal(frame)) {
        refuseMessage(frame, *refusal);
        return false;
    }
    // Judged by the length alone, without looking at the body. A message of exactly
    // kMaxScriptMessageLength characters still passes.
    if (length > kivo::kMaxScriptMessageLength) {
        refuseMessage(frame, "longer than " + std::to_string(kivo::kMaxScriptMessageLength) +
                                 " characters (" + std::to_string(length) + ")");
        return false;
    }
    return true;
}

void KivoSDK_BaseWebView::userContentController_didReceiveScriptMessage(
    const kivo::WKScriptMessage& message) {
    // The origin comes before the queue count, so a foreign frame's message is logged as refused
    // and not as overflow.
    if (auto refusal = bridgeRefusal(message.frameInfo)) return refuseMessage(message.frameInfo, *refusal);
    // Bounds the work a page can pile up: with kMaxQueuedPageMessages tickets out, further
    // messages are dropped until an answer releases one.
    if (queued_->load() >= kMaxQueuedPageMessages) return dropQueuedOverflow();
    if (o_JSCallOCBlock) o_JSCallOCBlock(message.name, message.body);
}

void KivoSDK_BaseWebView::refuseMessage(const kivo::WKFrameInfo& frame, const std::string& why) {
    const std::string from = kivo::frameOriginText(frame);
    // One counter serves all refusal reasons, so the line names the latest frame and reason, while
    // the count may include others.
    refusalLine_.log([&](int dropped) {
        return "KivoSDK_WebView: message from " + from + " dropped: " + why +
               (dropped > 1 ? " (" + std::to_string(dropped) + " dropped since the last line)" : "");
    });
}

void KivoSDK_BaseWebView::dropQueuedOverflow() {
    overflowLine_.log([](int dropped) {
        return "KivoSDK_WebView: the page has " + std::to_string(kMaxQueuedPageMessages) +
               " messages unanswered: " + std::to_string(dropped) + " dropped";
    });
}

void KivoSDK_BaseWebView::DropLine::log(const std::function<std::string(int dropped)>& line) {
    // Logs at most once a second and counts what falls between. With drops at 0, 0.3, 0.6 and 1.2
    // seconds, the first is logged at once, the next two are counted, and the last writes a line
    // saying 3. Drops after the latest line show up when another one follows.
    ++dropped_;
    const double now = kivo::Clock::current().uptime();
    if (last_ && now - *last_ < 1.0) return;
    last_ = now;
    kivo::Console::log(line(dropped_));
    dropped_ = 0;
}

std::shared_ptr<void> KivoSDK_BaseWebView::queueTicket() {
    // The count rises here and falls when the last copy of the returned pointer goes. A shared_ptr
    // made with a deleter runs it even for a null pointer, so no object is needed. The deleter
    // shares the counter, which keeps it valid after the view is gone.
    ++*queued_;
    // Released from whichever thread last holds the answer, once the page has run it.
    return std::shared_ptr<void>(nullptr, [queued = queued_](void*) { --*queued; });
}

void KivoSDK_BaseWebView::KivoSDK_WebCallNative(const Json& body) {
    const OptText text = bodyText(body);
    auto& sdk = KivoSDK::ShareInstance();
    auto request = KivoSDK_Tool::getJsonWithStr(text);
    // Sent before the request is checked, so malformed messages are traced as well, through
    // traceText and not as raw text.
    sdk.sendKivoSDKEventAnalytic(12101, KivoSDK_WebView_MsgCommiter::traceText(text));
    // No commiter exists yet, so a malformed or empty request gets an analytics event and no
    // answer to the page.
    if (!request || !request->is_object() || request->empty()) {
        sdk.sendKivoSDKEventAnalytic(12100, std::string("消息接收Json格式有误"));
        return;
    }
    const OptText mainOrder = kivo::textMember(*request, "mainOrder");
    const OptText subOrder = kivo::textMember(*request, "subOrder");
    const OptText args = argumentText(*request);
    const Json* callbackValue = kivo::member(*request, "callbackId");
    // The id is read through its text form, and a request without one uses 0.
    const int64_t callbackId = callbackValue ? kivo::longLongValue(kivo::describe(*callbackValue)) : 0;

    auto commiter = std::make_shared<KivoSDK_WebView_MsgCommiter>(callbackId, mainOrder, subOrder, args);
    std::weak_ptr<KivoSDK_BaseWebView> weak = self();
    // The ticket lives in this block until the commiter lets go of it, so a request still being
    // worked on counts against the limit. Each answer passes a copy on to the delivery.
    commiter->setO_sdkDealResultBlock([weak, ticket = queueTicket()](const std::string& json) {
        if (auto host = weak.lock()) host->evaluateJSWithMes(KivoSDK_NativeCallWeb_Fun, json, ticket);
    });
    sdk.receiveEngineMsg(mainOrder, subOrder, args, commiter);
}
