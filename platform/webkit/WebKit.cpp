/*
 * Drives a web view that hands its work to an engine from a replaceable factory or, without one,
 * records loads and scripts and plays the navigation callbacks from the main queue. Navigations
 * pass through one decision step, in which the delegate has to answer before its call returns.
 * Page messages are routed by name to weakly held handlers, and the engine is given the names
 * whenever that list changes. Origins are parsed from addresses to describe the frames involved.
 * The view's own members are used without a lock; a mutex covers just the reference to the last
 * created view.
 */
#include "platform/webkit/WebKit.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ResetForTesting.h"

namespace kivo {
namespace {

// Each view copies this flag when it is constructed, so a change affects views made afterwards.
std::atomic<bool> g_holdsLoads{false};
std::mutex g_lastMutex;
std::weak_ptr<WKWebView> g_last;
// Main thread only.
WKWebViewEngineFactory& engineFactory() {
    // Built on first use and never deleted, so it does not depend on the order in which static
    // objects are created or destroyed.
    static WKWebViewEngineFactory* factory = new WKWebViewEngineFactory();
    return *factory;
}

// Zero means that the scheme has no default port known here.
int defaultPort(const std::string& scheme) {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    return 0;
}

std::string lowered(std::string text) {
    // The cast matters: std::tolower is undefined for negative values, which a byte above 127 can
    // be when char is signed.
    for (auto& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

WKSecurityOrigin WKSecurityOrigin::ofURL(const std::string& url) {
    WKSecurityOrigin origin;
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0) return origin;
    const std::string scheme = lowered(url.substr(0, colon));
    if (scheme.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789+-.") != std::string::npos)
        return origin;
    // A blob address has the origin of the document that made it, named inside it.
    if (scheme == "blob") {
        WKSecurityOrigin inner = ofURL(url.substr(colon + 1));
        if (inner.protocol == "http" || inner.protocol == "https") return inner;
    }
    origin.protocol = scheme;
    origin.port = defaultPort(scheme);
    // Addresses without an authority stop here: "about:blank" keeps its protocol, with port 0 and
    // no host set. If the colon is the last character, compare starts at the end of the string,
    // which is allowed.
    if (url.compare(colon + 1, 2, "//") != 0) return origin;
    const size_t start = colon + 3;
    // The authority is cut off before credentials are looked for, so an "@" in the path or query
    // cannot be taken for one.
    const size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Credentials are no part of the origin.
    if (const size_t at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
    std::string host = authority;
    const size_t close = authority.rfind(']');
    const size_t portColon = authority.rfind(':');
    // An IPv6 host has colons of its own, so a port counts only after the closing bracket: "[::1]"
    // has none, while "[::1]:8080" splits into "[::1]" and 8080.
    if (portColon != std::string::npos && (close == std::string::npos || portColon > close)) {
        host = authority.substr(0, portColon);
        const std::string digits = authority.substr(portColon + 1);
        // The limit of five digits keeps std::stoi within the range of int. "host:" with nothing
        // after the colon keeps the default port, and "host:80a" gets -1.
        if (!digits.empty() && digits.size() <= 5 &&
            digits.find_first_not_of("0123456789") == std::string::npos)
            origin.port = std::stoi(digits);
        else if (!digits.empty())
            origin.port = -1;  // not a port: matches no origin of a real page
    }
    origin.host = lowered(host);
    return origin;
}

std::string WKSecurityOrigin::description() const {
    std::string text = protocol + "://" + host;
    if (port != defaultPort(protocol) && port != 0) text += ":" + std::to_string(port);
    return text;
}

WKFrameInfo WKFrameInfo::of(const std::string& url, bool mainFrame) {
    WKFrameInfo frame;
    frame.mainFrame = mainFrame;
    frame.request.url = url;
    frame.securityOrigin = WKSecurityOrigin::ofURL(url);
    return frame;
}

// For a frame whose address is not known: the request and the origin keep their default values,
// and it does not count as the main frame.
WKFrameInfo WKFrameInfo::unknown() {
    WKFrameInfo frame;
    frame.mainFrame = false;
    return frame;
}

std::string NSError::description() const {
    return "Error Domain=NSURLErrorDomain Code=" + std::to_string(code) + " \"" + localizedDescription + "\"";
}

WKWebViewPtr WKWebView::make(CGRect frame, WKWebViewConfiguration configuration) {
    auto view = std::make_shared<WKWebView>(frame, configuration);
    // The engine is attached after construction because the factory needs a shared pointer to the
    // view, which the constructor cannot give. A view built without make() has no engine and is
    // not seen by lastCreated().
    if (const auto& factory = engineFactory()) view->engine_ = factory(view);
    std::lock_guard lock(g_lastMutex);
    g_last = view;
    return view;
}

WKWebView::WKWebView(CGRect frame, WKWebViewConfiguration configuration)
    : UIView(frame), configuration_(configuration), holdsLoads_(g_holdsLoads.load()) {}

WKWebView::~WKWebView() = default;

void WKWebView::setEngineFactory(WKWebViewEngineFactory factory) {
    engineFactory() = std::move(factory);
}

std::string WKWebView::URL() const {
    // The engine's address wins when there is one; url_ serves the simulated view.
    return engine_ ? engine_->URL() : url_;
}

WKWebViewPtr WKWebView::self() {
    return std::static_pointer_cast<WKWebView>(shared_from_this());
}

void WKWebView::setHoldsLoads(bool hold) {
    g_holdsLoads = hold;
}

KIVO_RESET_FOR_TESTING(ResetStage::Platform, [] { WKWebView::setHoldsLoads(false); });

WKWebViewPtr WKWebView::lastCreated() {
    std::lock_guard lock(g_lastMutex);
    // The reference is weak, so this gives null once the view has been released.
    return g_last.lock();
}

void WKWebView::loadRequest(const NSURLRequest& request) {
    // Set before the delegate decides, so without an engine URL() gives the requested address at
    // once, even if the load is then cancelled.
    url_ = request.url;
    if (engine_) return engine_->loadRequest(request);
    loads_.push_back(request);
    Console::log("WKWebView load " + request.url);
    // A held load is recorded and goes no further; the caller then plays the navigation through
    // navigate() and the report methods.
    if (holdsLoads_) return;
    std::weak_ptr<WKWebView> weak = self();
    MainQueue::shared().async([weak, url = request.url] {
        auto view = weak.lock();
        // A view that is gone or a refused navigation ends here, with no started, finished or
        // failed callback. Without a navigation delegate the policy is Cancel.
        if (!view || view->navigate(url) != WKNavigationActionPolicy::Allow) return;
        view->reportStarted();
        view->reportCommitted();
        view->reportFinished();
    });
}

void WKWebView::evaluateJavaScript(
    const std::string& script, std::function<void(const Json&, const std::optional<NSError>&)> completion) {
    if (engine_) return engine_->evaluateJavaScript(script, std::move(completion));
    scripts_.push_back(script);
    // No script runs without an engine: the completion gets a null value and no error, queued
    // rather than called from inside this method.
    if (completion) MainQueue::shared().async([completion] { completion(Json(), std::nullopt); });
}

void WKWebView::callPageFunction(const std::string& name, const std::string& text,
                                 const WKFrameInfo& document, std::function<void(bool)> done) {
    if (engine_) return engine_->callPageFunction(name, text, document, std::move(done));
    // Records the complete call text, so the log in scripts_ reads the same as for
    // evaluateJavaScript; done is told true although no page ran it.
    scripts_.push_back(functionCallScript(name, text));
    if (done) MainQueue::shared().async([done] { done(true); });
}

// Escapes what would end or break a single-quoted literal: name "show" with text "it's" gives
// show('it\'s'). The name goes in unchanged, so it must already be a valid function expression.
std::string WKWebView::functionCallScript(const std::string& name, const std::string& text) {
    std::string literal;
    literal.reserve(text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                literal += "\\\\";
                break;
            case '\'':
                literal += "\\'";
                break;
            case '\n':
                literal += "\\n";
                break;
            case '\r':
                literal += "\\r";
                break;
            default:
                // U+2028 and U+2029 end a line inside a script string as well.
                if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                    (text[i + 2] == '\xA8' || text[i + 2] == '\xA9')) {
                    literal += text[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
                    // Skips the two trailing bytes of the three-byte sequence; the loop's own step
                    // passes the first. The length test above keeps a sequence cut short at the
                    // end of the text from being read past it.
                    i += 2;
                } else {
                    literal += c;
                }
        }
    }
    return name + "('" + literal + "')";
}

void WKWebView::addScriptMessageHandler(std::weak_ptr<WKScriptMessageHandler> handler,
                                        const std::string& name) {
    // The first registration of a name wins. An entry whose handler has died still occupies its
    // name until it is removed.
    for (const auto& h : handlers_) {
        if (h.first == name) {
            Console::log("Attempt to add script message handler with name '" + name +
                         "' when one already exists.");
            return;
        }
    }
    handlers_.emplace_back(name, std::move(handler));
    handlersChanged();
}

void WKWebView::removeScriptMessageHandlerForName(const std::string& name) {
    handlers_.erase(
        std::remove_if(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.first == name; }),
        handlers_.end());
    handlersChanged();
}

void WKWebView::removeAllScriptMessageHandlers() {
    handlers_.clear();
    handlersChanged();
}

void WKWebView::handlersChanged() {
    // The engine gets the whole list of names, not the difference, so this has to run after each
    // change to handlers_.
    if (engine_) engine_->setScriptMessageHandlerNames(scriptMessageHandlerNames());
}

std::vector<std::string> WKWebView::scriptMessageHandlerNames() const {
    std::vector<std::string> names;
    for (const auto& h : handlers_) names.push_back(h.first);
    return names;
}

std::shared_ptr<WKScriptMessageHandler> WKWebView::handlerFor(const std::string& name) const {
    for (const auto& h : handlers_) {
        // A registered name whose handler has died gives null, just like an unknown name.
        if (h.first == name) return h.second.lock();
    }
    return nullptr;
}

bool WKWebView::deliverScriptMessage(const WKScriptMessage& message) {
    // The strong pointer keeps the handler alive during its callback, even if the callback removes
    // it from the list.
    auto handler = handlerFor(message.name);
    if (!handler) return false;
    handler->userContentController_didReceiveScriptMessage(message);
    return true;
}

// Lets the handler refuse by frame and length, before a body is handed over. deliverScriptMessage
// does not ask again, so the question belongs before delivery.
bool WKWebView::acceptsScriptMessage(const std::string& name, const WKFrameInfo& frame, size_t length) {
    auto handler = handlerFor(name);
    return handler && handler->userContentController_acceptsScriptMessage(frame, length);
}

bool WKWebView::postScriptMessage(const std::string& name, const Json& body) {
    // Without a frame given, the message counts as sent by the main frame at the current address.
    return postScriptMessage(name, body, WKFrameInfo::of(URL(), true));
}

bool WKWebView::postScriptMessage(const std::string& name, const Json& body, const WKFrameInfo& frame) {
    return deliverScriptMessage(WKScriptMessage{name, body, frame});
}

WKNavigationActionPolicy WKWebView::decideNavigation(const WKNavigationAction& action) {
    auto delegate = navigationDelegate();
    if (!delegate) return WKNavigationActionPolicy::Cancel;
    // A decision that comes later than the call counts as none.
    auto decision = std::make_shared<std::optional<WKNavigationActionPolicy>>();
    // The slot is shared because the delegate may keep the callback and use it after this method
    // has returned, when a reference to a local would dangle. If it answers twice during the call,
    // the last answer counts.
    delegate->webView_decidePolicyForNavigationAction(
        self(), action, [decision](WKNavigationActionPolicy p) { *decision = p; });
    const auto policy = decision->value_or(WKNavigationActionPolicy::Cancel);
    // An allowed navigation of a subframe leaves the page's address as it was.
    if (policy == WKNavigationActionPolicy::Allow && action.targetFrame.mainFrame) url_ = action.request.url;
    return policy;
}

WKNavigationActionPolicy WKWebView::navigate(const std::string& url) {
    return navigate(url, WKFrameInfo::of(url, true));
}

WKNavigationActionPolicy WKWebView::navigate(const std::string& url, const WKFrameInfo& target) {
    WKNavigationAction action;
    action.request.url = url;
    action.targetFrame = target;
    // The document shown now started it; the first load is the app's own.
    if (!url_.empty()) action.sourceFrame = WKFrameInfo::of(url_, true);
    return decideNavigation(action);
}

void WKWebView::reportClosedByScript(const WKFrameInfo& closer) {
    if (auto d = uiDelegate()) d->webViewDidClose(self(), closer);
}

// The report methods check no order and do not change url_; the caller sends started, committed
// and finished in turn, as loadRequest does.
void WKWebView::reportStarted() {
    if (auto d = navigationDelegate()) d->webView_didStartProvisionalNavigation(self());
}

void WKWebView::reportCommitted() {
    if (auto d = navigationDelegate()) d->webView_didCommitNavigation(self());
}

void WKWebView::reportFinished() {
    if (auto d = navigationDelegate()) d->webView_didFinishNavigation(self());
}

void WKWebView::reportFailedProvisional(const NSError& error) {
    if (auto d = navigationDelegate()) d->webView_didFailProvisionalNavigation(self(), error);
}

void WKWebView::reportFailed(const NSError& error) {
    if (auto d = navigationDelegate()) d->webView_didFailNavigation(self(), error);
}

// The two levels differ: an outer nullopt means no delegate or no answer during the call, an inner
// nullopt means the delegate answered without text. An answer of "ok" comes back as a string
// inside both. A late answer goes into the shared slot and is not seen.
std::optional<std::optional<std::string>> WKWebView::prompt(const std::string& text) {
    auto delegate = uiDelegate();
    if (!delegate) return std::nullopt;
    auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
    delegate->webView_runJavaScriptTextInputPanelWithPrompt(
        self(), text, std::nullopt, [answer](const std::optional<std::string>& t) { *answer = t; });
    return *answer;
}

}  // namespace kivo
