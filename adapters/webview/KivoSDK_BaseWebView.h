#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "adapters/webview/KivoSDK_WebViewStyleInfo.h"
#include "adapters/webview/PageOrigin.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/uikit/UIControls.h"
#include "platform/webkit/WebKit.h"

// Load states of a page, as reported to its handler.
enum KivoSDK_WebLoadState : int32_t {
    KivoSDK_WebLoad_Prepare = 1,
    KivoSDK_WebLoad_Started = 2,
    KivoSDK_WebLoad_Failed = 3,
    KivoSDK_WebLoad_Connected = 4,
    KivoSDK_WebLoad_TimedOut = 5,
    KivoSDK_WebLoad_Loaded = 6,
    KivoSDK_WebLoad_Closed = 7,
};

inline constexpr int KivoSDK_WebView_ViewTag = 1234;
inline constexpr double KivoSDK_WebLoad_TimeOut = 15.0;
// Page requests that may wait for their answer to reach the page; past it a page's messages are
// dropped, so that a page cannot queue without bound.
inline constexpr int kMaxQueuedPageMessages = 100;

// The host of a page's web view: loading, the title bar, navigation commands and the script
// bridge. Main thread; create it with make().
class KivoSDK_BaseWebView : public kivo::UIView,
                            public kivo::WKNavigationDelegate,
                            public kivo::WKUIDelegate,
                            public kivo::WKScriptMessageHandler {
public:
    using HandleBlock = std::function<void(int32_t state, const std::string& text)>;
    using JSCallOCBlock = std::function<void(const std::string& name, const kivo::Json& body)>;

    // The class name of the host view of an orientation: 0 portrait, 1 landscape, else nothing.
    static std::optional<std::string> getWebViewNameWithType(int32_t orientation);
    // A host view of that class; nothing for an orientation without one.
    static std::shared_ptr<KivoSDK_BaseWebView> makeWithType(int32_t orientation, kivo::CGRect frame);

    explicit KivoSDK_BaseWebView(kivo::CGRect frame) : UIView(frame) {}
    ~KivoSDK_BaseWebView() override;

    KivoSDK_WebViewStyleInfo o_styleInfo;
    int32_t o_loadWebResult = 0;
    HandleBlock o_handleWebViewblock;
    JSCallOCBlock o_JSCallOCBlock;

    std::shared_ptr<kivo::WKWebView> o_webView();
    std::shared_ptr<kivo::UIView> o_navView() const { return navView_; }
    std::shared_ptr<kivo::RepeatingTimer> o_timerOut() const { return timerOut_; }

    void b_LoadWeb(const kivo::OptText& url, bool encode, bool timeOut);
    void loadWebUrlResult(int32_t state, const std::string& text);
    void b_LoadWebTimeOut();
    void b_CloseWebView();
    // The layout step: installs the web view once, then the title bar.
    virtual void b_AddSubView();
    virtual void b_SetWebView();
    void addWebViewComConfig(bool asDelegate);
    bool b_HandleUrl(const std::shared_ptr<kivo::WKWebView>& webView, const std::string& url,
                     const kivo::WKNavigationAction& action);
    void openAssistWebVC(const std::string& url);
    // Calls a page function with the payload's JSON text, on the main thread; hold is kept until
    // the page has run the call.
    void evaluateJSWithMes(const std::string& function, const std::string& json,
                           std::shared_ptr<void> hold = {});
    void registerOCFunToWebWithMethods(const std::vector<std::string>& names);
    // An empty list removes every handler.
    void unRegisterOCFunToWebWithMethods(const std::vector<std::string>& names);
    void registerOCAndWebUniversal();
    void unRegisterOCAndWebUniversal();
    void KivoSDK_WebCallNative(const kivo::Json& body);

    std::shared_ptr<kivo::UIView> h_getNavView();
    std::shared_ptr<kivo::UILabel> getNavTitleLabWithSize(kivo::CGRect frame);
    std::shared_ptr<kivo::TappableView> getNavBackView(kivo::CGRect frame);
    void onClickBackBtnView(const std::shared_ptr<kivo::TappableView>& view);

    // WebKit callbacks.
    void webView_decidePolicyForNavigationAction(const kivo::WKWebViewPtr& webView,
                                                 const kivo::WKNavigationAction& action,
                                                 DecisionHandler decisionHandler) override;
    void webView_didStartProvisionalNavigation(const kivo::WKWebViewPtr&) override;
    void webView_didFailProvisionalNavigation(const kivo::WKWebViewPtr&, const kivo::NSError& error) override;
    void webView_didCommitNavigation(const kivo::WKWebViewPtr&) override;
    void webView_didFailNavigation(const kivo::WKWebViewPtr&, const kivo::NSError& error) override;
    void webView_didFinishNavigation(const kivo::WKWebViewPtr&) override;
    void webView_runJavaScriptTextInputPanelWithPrompt(
        const kivo::WKWebViewPtr& webView, const std::string& prompt,
        const std::optional<std::string>& defaultText,
        std::function<void(const std::optional<std::string>&)> completion) override;
    void webViewDidClose(const kivo::WKWebViewPtr& webView, const kivo::WKFrameInfo& closer) override;
    // Only the game's page (frames of its origin) may post: other origins, and messages longer
    // than the cap, are dropped with a console line at most once a second.
    void userContentController_didReceiveScriptMessage(const kivo::WKScriptMessage& message) override;
    bool userContentController_acceptsScriptMessage(const kivo::WKFrameInfo& frame, size_t length) override;

    // Why a frame may not use this page's bridge; nothing when it may.
    std::optional<std::string> bridgeRefusal(const kivo::WKFrameInfo& frame) const;

protected:
    std::shared_ptr<KivoSDK_BaseWebView> self() {
        return std::static_pointer_cast<KivoSDK_BaseWebView>(shared_from_this());
    }
    // The title bar over the web view, when the style asks for one.
    void addNavViewIfNeeded();

private:
    std::shared_ptr<kivo::WKWebView> webView_;
    std::shared_ptr<kivo::UIView> navView_;
    std::shared_ptr<kivo::RepeatingTimer> timerOut_;
    bool bridgeInstalled_ = false;
    // The origin of the address loaded, set by b_LoadWeb.
    std::optional<kivo::PageOrigin> pageOrigin_;
    // One per page request until its answer has reached the page (any thread).
    std::shared_ptr<void> queueTicket();
    void dropQueuedOverflow();
    std::shared_ptr<std::atomic<int>> queued_ = std::make_shared<std::atomic<int>>(0);
    // Console lines of one kind, at most one a second; each tells how many drops it stands for.
    class DropLine {
    public:
        void log(const std::function<std::string(int dropped)>& line);

    private:
        int dropped_ = 0;
        std::optional<double> last_;
    };
    DropLine overflowLine_;
    DropLine refusalLine_;
    void refuseMessage(const kivo::WKFrameInfo& frame, const std::string& why);
};

class KivoSDK_PRWebView : public KivoSDK_BaseWebView {
public:
    using KivoSDK_BaseWebView::KivoSDK_BaseWebView;
};

class KivoSDK_LSWebView : public KivoSDK_BaseWebView {
public:
    using KivoSDK_BaseWebView::KivoSDK_BaseWebView;
};
