#pragma once

#include <cstddef>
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

// The origin of a document: scheme, host and port (the scheme's default port when the address
// names none; 0 for schemes without one). A blob address has the origin of the web address inside it.
struct WKSecurityOrigin {
    std::string protocol;
    std::string host;
    int port = 0;

    static WKSecurityOrigin ofURL(const std::string& url);
    bool operator==(const WKSecurityOrigin&) const = default;
    // "scheme://host[:port]", the port only when it is not the scheme's default.
    std::string description() const;
};

// The frame a script message or a navigation comes from or goes to.
struct WKFrameInfo {
    bool mainFrame = true;
    NSURLRequest request;  // the frame's document address
    WKSecurityOrigin securityOrigin;

    static WKFrameInfo of(const std::string& url, bool mainFrame);
    // A frame the engine cannot name (it did not see the navigation or the call start in the main
    // frame's document): not the main frame, of no origin.
    static WKFrameInfo unknown();
};

struct WKNavigationAction {
    NSURLRequest request;
    WKFrameInfo targetFrame;
    // The frame whose document started the navigation; nothing for a load the app asked for;
    // WKFrameInfo::unknown() when the engine cannot tell (then the target frame is unknown too).
    std::optional<WKFrameInfo> sourceFrame;
};

enum class WKNavigationActionPolicy { Cancel, Allow };

struct WKScriptMessage {
    std::string name;
    Json body;  // what the page posted
    WKFrameInfo frameInfo;
};

class WKWebView;
using WKWebViewPtr = std::shared_ptr<WKWebView>;

// The longest text a page may post as one script message; a longer one is refused unread.
inline constexpr size_t kMaxScriptMessageLength = 4 * 1024 * 1024;

class WKScriptMessageHandler {
public:
    virtual ~WKScriptMessageHandler() = default;
    virtual void userContentController_didReceiveScriptMessage(const WKScriptMessage& message) = 0;
    // Asked before a message's body is read, with the length of its text (longer than
    // kMaxScriptMessageLength: refused whatever the answer); a refusing handler says why itself.
    virtual bool userContentController_acceptsScriptMessage(const WKFrameInfo& frame, size_t length) {
        (void)frame;
        return length <= kMaxScriptMessageLength;
    }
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
    // A script closed the page's window; closer is the frame whose document asked.
    virtual void webViewDidClose(const WKWebViewPtr&, const WKFrameInfo& closer) { (void)closer; }
};

// What does the work of a web view: a real web engine that palisk installs where a display is
// present. Without one, the web view is simulated (below). An engine calls back into its view on
// the main thread, through the view's report calls and deliverScriptMessage.
class WKWebViewEngine {
public:
    virtual ~WKWebViewEngine() = default;
    virtual void loadRequest(const NSURLRequest& request) = 0;
    // Runs in the main frame of the page shown now.
    virtual void evaluateJavaScript(
        const std::string& script,
        std::function<void(const Json& result, const std::optional<NSError>& error)> completion) = 0;
    // Calls the page's function name with text as its one argument in the main frame, only while
    // the main frame holds document's origin (for a file, the same file): the check is made inside
    // the page when the call runs. done gets whether it was made, on the main queue.
    virtual void callPageFunction(const std::string& name, const std::string& text,
                                  const WKFrameInfo& document, std::function<void(bool called)> done) = 0;
    // The script message handler names the page may post to; the engine stamps each message with
    // the frame it came from.
    virtual void setScriptMessageHandlerNames(const std::vector<std::string>& names) = 0;
    // The main frame's address now (empty before the first load).
    virtual std::string URL() const = 0;
};

// Makes the engine of a new web view, or nothing to keep it simulated. Main thread.
using WKWebViewEngineFactory = std::function<std::unique_ptr<WKWebViewEngine>(const WKWebViewPtr& view)>;

struct WKWebViewConfiguration {
    bool allowsInlineMediaPlayback = false;
    bool allowsPictureInPictureMediaPlayback = true;
};

inline constexpr int UIScrollViewContentInsetAdjustmentNever = 2;

// A web view. With an engine installed it shows real pages. The simulated one runs no script and
// fetches nothing: a load is a navigation that asks the policy, then starts, commits and finishes
// on the main queue, unless loads are held (tests then drive each callback). It records every load
// and every script evaluated; a view with an engine records nothing, since a page may make it
// evaluate without end. Main thread.
class WKWebView : public UIView {
public:
    static WKWebViewPtr make(CGRect frame, WKWebViewConfiguration configuration);
    WKWebView(CGRect frame, WKWebViewConfiguration configuration);
    ~WKWebView() override;

    // The engine of web views created from now on; an empty factory keeps them simulated.
    static void setEngineFactory(WKWebViewEngineFactory factory);
    bool hasEngine() const { return engine_ != nullptr; }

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
    // Calls the page's function name with text as its one argument, only while the main frame
    // holds document: its origin, or for a file the same file. With an engine the page itself
    // checks when the call runs, so a document that replaced it meanwhile is never called. The
    // simulated view makes every call and records it as the script functionCallScript(name, text).
    // done gets whether the call was made, on the main queue.
    void callPageFunction(const std::string& name, const std::string& text, const WKFrameInfo& document,
                          std::function<void(bool called)> done = {});
    // name('text'), the text as one single-quoted script string: backslash, quote and line
    // terminators escaped, so that the function receives exactly the text.
    static std::string functionCallScript(const std::string& name, const std::string& text);

    // The user content controller's script message handlers, by name. A name already taken is
    // refused with a console line.
    void addScriptMessageHandler(std::weak_ptr<WKScriptMessageHandler> handler, const std::string& name);
    void removeScriptMessageHandlerForName(const std::string& name);
    void removeAllScriptMessageHandlers();

    // The main frame's address: the last load asked for or main-frame navigation allowed.
    std::string URL() const;
    std::optional<std::string> title() const { return title_; }
    double estimatedProgress() const { return progress_; }

    // ---- engine callbacks ----
    // A message the page posted, with its frame; goes to the handler registered under its name.
    bool deliverScriptMessage(const WKScriptMessage& message);
    // Whether the handler registered under name takes a message of that frame and length, asked
    // before the body is read (false when there is none).
    bool acceptsScriptMessage(const std::string& name, const WKFrameInfo& frame, size_t length);
    WKNavigationActionPolicy decideNavigation(const WKNavigationAction& action);
    void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
    void setEstimatedProgress(double progress) { progress_ = progress; }
    void reportClosedByScript(const WKFrameInfo& closer);

    // ---- driver ----
    // Whether web views created from now on hold their loads for the test to drive (false: they
    // complete on their own).
    static void setHoldsLoads(bool hold);
    // The web view created most recently, while it is alive.
    static WKWebViewPtr lastCreated();

    std::vector<NSURLRequest> loadedRequests() const { return loads_; }
    std::vector<std::string> evaluatedScripts() const { return scripts_; }
    std::vector<std::string> scriptMessageHandlerNames() const;
    // Posts body to the handler registered under name, as a script of the page's main frame would;
    // false when no handler is.
    bool postScriptMessage(const std::string& name, const Json& body);
    // The same from a frame of the given document address.
    bool postScriptMessage(const std::string& name, const Json& body, const WKFrameInfo& frame);
    // A navigation to url as the page's main frame would start it: asks the navigation delegate
    // and returns its decision (Cancel when there is no delegate or it did not decide at once).
    WKNavigationActionPolicy navigate(const std::string& url);
    // The same for a navigation of the given target frame (a subframe: mainFrame false).
    WKNavigationActionPolicy navigate(const std::string& url, const WKFrameInfo& target);
    void reportStarted();
    void reportCommitted();
    void reportFinished();
    void reportFailedProvisional(const NSError& error);
    void reportFailed(const NSError& error);
    // The main frame's document closes the window.
    void reportClosedByScript() { reportClosedByScript(WKFrameInfo::of(URL(), true)); }
    // Opens a text-input prompt; what the UI delegate answered, or nothing without a delegate.
    std::optional<std::optional<std::string>> prompt(const std::string& text);

private:
    WKWebViewPtr self();
    void handlersChanged();
    std::shared_ptr<WKScriptMessageHandler> handlerFor(const std::string& name) const;

    WKWebViewConfiguration configuration_;
    std::unique_ptr<WKWebViewEngine> engine_;
    std::string url_;
    std::optional<std::string> title_;
    double progress_ = 0;
    bool holdsLoads_;
    std::weak_ptr<WKNavigationDelegate> navigationDelegate_;
    std::weak_ptr<WKUIDelegate> uiDelegate_;
    std::vector<std::pair<std::string, std::weak_ptr<WKScriptMessageHandler>>> handlers_;
    std::vector<NSURLRequest> loads_;
    std::vector<std::string> scripts_;
};

}  // namespace kivo
