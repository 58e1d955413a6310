#include "platform/webkit/WebKit.h"

#include <algorithm>
#include <atomic>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Console.h"

namespace kivo {
namespace {

std::atomic<bool> g_holdsLoads{false};
std::mutex g_lastMutex;
std::weak_ptr<WKWebView> g_last;

}  // namespace

std::string NSError::description() const {
    return "Error Domain=NSURLErrorDomain Code=" + std::to_string(code) + " \"" + localizedDescription + "\"";
}

WKWebViewPtr WKWebView::make(CGRect frame, WKWebViewConfiguration configuration) {
    auto view = std::make_shared<WKWebView>(frame, configuration);
    std::lock_guard lock(g_lastMutex);
    g_last = view;
    return view;
}

WKWebView::WKWebView(CGRect frame, WKWebViewConfiguration configuration)
    : UIView(frame), configuration_(configuration), holdsLoads_(g_holdsLoads.load()) {}

WKWebViewPtr WKWebView::self() {
    return std::static_pointer_cast<WKWebView>(shared_from_this());
}

void WKWebView::setHoldsLoads(bool hold) {
    g_holdsLoads = hold;
}

WKWebViewPtr WKWebView::lastCreated() {
    std::lock_guard lock(g_lastMutex);
    return g_last.lock();
}

void WKWebView::loadRequest(const NSURLRequest& request) {
    loads_.push_back(request);
    Console::log("WKWebView load " + request.url);
    if (holdsLoads_) return;
    std::weak_ptr<WKWebView> weak = self();
    MainQueue::shared().async([weak, url = request.url] {
        auto view = weak.lock();
        if (!view || view->navigate(url) != WKNavigationActionPolicy::Allow) return;
        view->reportStarted();
        view->reportCommitted();
        view->reportFinished();
    });
}

void WKWebView::evaluateJavaScript(
    const std::string& script, std::function<void(const Json&, const std::optional<NSError>&)> completion) {
    scripts_.push_back(script);
    if (completion) MainQueue::shared().async([completion] { completion(Json(), std::nullopt); });
}

void WKWebView::addScriptMessageHandler(std::weak_ptr<WKScriptMessageHandler> handler,
                                        const std::string& name) {
    for (const auto& h : handlers_) {
        if (h.first == name) {
            Console::log("Attempt to add script message handler with name '" + name +
                         "' when one already exists.");
            return;
        }
    }
    handlers_.emplace_back(name, std::move(handler));
}

void WKWebView::removeScriptMessageHandlerForName(const std::string& name) {
    handlers_.erase(
        std::remove_if(handlers_.begin(), handlers_.end(), [&](const auto& h) { return h.first == name; }),
        handlers_.end());
}

void WKWebView::removeAllScriptMessageHandlers() {
    handlers_.clear();
}

std::vector<std::string> WKWebView::scriptMessageHandlerNames() const {
    std::vector<std::string> names;
    for (const auto& h : handlers_) names.push_back(h.first);
    return names;
}

bool WKWebView::postScriptMessage(const std::string& name, const Json& body) {
    for (const auto& h : handlers_) {
        if (h.first != name) continue;
        auto handler = h.second.lock();
        if (!handler) return false;
        handler->userContentController_didReceiveScriptMessage(WKScriptMessage{name, body});
        return true;
    }
    return false;
}

WKNavigationActionPolicy WKWebView::navigate(const std::string& url) {
    auto delegate = navigationDelegate();
    if (!delegate) return WKNavigationActionPolicy::Cancel;
    // A decision that comes later than the call counts as none.
    auto decision = std::make_shared<std::optional<WKNavigationActionPolicy>>();
    NSURLRequest request;
    request.url = url;
    delegate->webView_decidePolicyForNavigationAction(
        self(), WKNavigationAction{request}, [decision](WKNavigationActionPolicy p) { *decision = p; });
    return decision->value_or(WKNavigationActionPolicy::Cancel);
}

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

std::optional<std::optional<std::string>> WKWebView::prompt(const std::string& text) {
    auto delegate = uiDelegate();
    if (!delegate) return std::nullopt;
    auto answer = std::make_shared<std::optional<std::optional<std::string>>>();
    delegate->webView_runJavaScriptTextInputPanelWithPrompt(
        self(), text, std::nullopt, [answer](const std::optional<std::string>& t) { *answer = t; });
    return *answer;
}

}  // namespace kivo
