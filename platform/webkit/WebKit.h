#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"
#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

// A platform error as the navigation callbacks report it.
struct NSError {
    int64_t code = 0;
    std::string localizedDescription;
    // "%@" of the error.
    std::string description() const;
};

inline constexpr int64_t NSURLErrorCancelled = -999;
inline constexpr int NSURLRequestReloadIgnoringLocalCacheData = 1;

struct NSURLRequest {
    std::string url;
    int cachePolicy = 0;
    double timeoutInterval = 60.0;
};

struct WKNavigationAction {
    NSURLRequest request;
};

enum class WKNavigationActionPolicy { Cancel, Allow };

struct WKScriptMessage {
    std::string name;
    Json body;  // what the page posted
};

class WKWebView;
using WKWebViewPtr = std::shared_ptr<WKWebView>;

class WKScriptMessageHandler {
public:
    virtual ~WKScriptMessageHandler() = default;
    virtual void userContentController_didReceiveScriptMessage(const WKScriptMessage& message) = 0;
};

class WKNavigationDelegate {
public:
    using DecisionHandler = std::function<void(WKNavigationActionPolicy)>;
    virtual ~WKNavigationDelegate() = default;
    virtual void webView_decidePolicyForNavigationAction(const WKWebViewPtr& webView,
                                                         const WKNavigationAction& action,
                                                         DecisionHandler decisionHandler) = 0;
    virtual void webView_didStartProvisionalNavigation(const WKWebViewPtr&) {}
    virtual void webView_didFailProvisionalNavigation(const WKWebViewPtr&, const NSError&) {}
    virtual void webView_didCommitNavigation(const WKWebViewPtr&) {}
    virtual void webView_didFailNavigation(const WKWebViewPtr&, const NSError&) {}
    virtual void webView_didFinishNavigation(const WKWebViewPtr&) {}
};

class WKUIDelegate {
public:
    virtual ~WKUIDelegate() = default;
    // A text-input prompt of the page; completion gets the text typed, or nothing when cancelled.
    virtual void webView_runJavaScriptTextInputPanelWithPrompt(
        const WKWebViewPtr& webView, const std::string& prompt, const std::optional<std::string>& defaultText,
        std::function<void(const std::optional<std::string>&)> completion) = 0;
};

struct WKWebViewConfiguration {
    bool allowsInlineMediaPlayback = false;
    bool allowsPictureInPictureMediaPlayback = true;
};

inline constexpr int UIScrollViewContentInsetAdjustmentNever = 2;

// A web view. The desktop one runs no script and fetches nothing: a load is a navigation that asks
// the policy, then starts, commits and finishes on the main queue, unless loads are held (tests
// then drive each callback). Every load and every script evaluated is recorded. Main thread.
class WKWebView : public UIView {
public:
    static WKWebViewPtr make(CGRect frame, WKWebViewConfiguration configuration);
    WKWebView(CGRect frame, WKWebViewConfiguration configuration);

    const WKWebViewConfiguration& configuration() const { return configuration_; }
    int tag = 0;
    bool opaque = true;
    bool scrollViewBounces = true;
    int scrollViewContentInsetAdjustmentBehavior = 0;

    void setNavigationDelegate(std::weak_ptr<WKNavigationDelegate> delegate) {
        navigationDelegate_ = std::move(delegate);
    }
    void setUIDelegate(std::weak_ptr<WKUIDelegate> delegate) { uiDelegate_ = std::move(delegate); }
    std::shared_ptr<WKNavigationDelegate> navigationDelegate() const { return navigationDelegate_.lock(); }
    std::shared_ptr<WKUIDelegate> uiDelegate() const { return uiDelegate_.lock(); }

    void loadRequest(const NSURLRequest& request);
    // The script's result and error go to completion, on the main queue; the desktop view answers
    // null without an error.
    void evaluateJavaScript(
        const std::string& script,
        std::function<void(const Json& result, const std::optional<NSError>& error)> completion = {});

    // The user content controller's script message handlers, by name. A name already taken is
    // refused with a console line.
    void addScriptMessageHandler(std::weak_ptr<WKScriptMessageHandler> handler, const std::string& name);
    void removeScriptMessageHandlerForName(const std::string& name);
    void removeAllScriptMessageHandlers();

    // ---- driver ----
    // Whether web views created from now on hold their loads for the test to drive (false: they
    // complete on their own).
    static void setHoldsLoads(bool hold);
    // The web view created most recently, while it is alive.
    static WKWebViewPtr lastCreated();

    std::vector<NSURLRequest> loadedRequests() const { return loads_; }
    std::vector<std::string> evaluatedScripts() const { return scripts_; }
    std::vector<std::string> scriptMessageHandlerNames() const;
    // Posts body to the handler registered under name, as a page script would; false when none is.
    bool postScriptMessage(const std::string& name, const Json& body);
    // A navigation to url as the page would start it: asks the navigation delegate and returns
    // its decision (Cancel when there is no delegate or it did not decide at once).
    WKNavigationActionPolicy navigate(const std::string& url);
    void reportStarted();
    void reportCommitted();
    void reportFinished();
    void reportFailedProvisional(const NSError& error);
    void reportFailed(const NSError& error);
    // Opens a text-input prompt; what the UI delegate answered, or nothing without a delegate.
    std::optional<std::optional<std::string>> prompt(const std::string& text);

private:
    WKWebViewPtr self();

    WKWebViewConfiguration configuration_;
    bool holdsLoads_;
    std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WKUIDelegate> uiDelegate_;
    std::vector<std::pair<std::string, std::weak_ptr<WKScriptMessageHandler>>> handlers_;
    std::vector<NSURLRequest> loads_;
    std::vector<std::string> scripts_;
};

}  // namespace kivo
