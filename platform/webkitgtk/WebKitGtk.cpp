#include "platform/webkitgtk/WebKitGtk.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/JsonReader.h"
#include "platform/uikit/UIControls.h"

namespace kivo {
namespace {

// The script world of the bridge, which page scripts cannot reach; its one handler receives
// every message with the frame it came from, as that world sees it.
constexpr const char* kBridgeWorld = "palisk_bridge";
constexpr const char* kBridgeHandler = "palisk_bridge";
constexpr const char* kBridgeEvent = "palisk-bridge-message";

// Runs in every frame of the bridge world: takes the page's messages from the shared document
// and stamps them with the frame and the origin its document really has ("null" when opaque),
// which a page script cannot change from its own world. Only the main frame and frames of its
// origin may post: another origin's frame never sends anything, and a message longer than the cap
// leaves as its length alone. A body that is no well-formed text leaves as no body. In the main
// frame it also tells of the navigations and closes that its own document starts (the navigate
// event fires only for those started by a document of the main frame's origin, never for another
// origin's frame), and of those that will come to no decision: intercepted, cancelled, finished
// or failed within the document, or moving within it.
std::string bridgeWorldScript() {
    return R"JS((function () {
  var handler = window.webkit.messageHandlers.palisk_bridge;
  var main = window.top === window;
  var limit = )JS" +
           std::to_string(kMaxScriptMessageLength) + R"JS(;
  function post(kind, extra) {
    var m = {kind: kind, main: main, href: String(location.href), origin: String(self.origin)};
    for (var k in extra) m[k] = extra[k];
    handler.postMessage(m);
  }
  function mayPost() {
    if (main || location.protocol === 'file:') return true;
    try { return top.origin === self.origin; } catch (e) { return false; }
  }
  function wellFormed(s) {
    if (typeof s.isWellFormed === 'function') return s.isWellFormed();
    return !/[\ud800-\udbff](?![\udc00-\udfff])|(^|[^\ud800-\udbff])[\udc00-\udfff]/.test(s);
  }
  document.addEventListener('palisk-bridge-message', function (e) {
    var detail = e.detail;
    if (typeof detail !== 'string' || !mayPost()) return;
    if (detail.length > limit) {
      // Named by the head of its text alone, as the page's side writes it.
      var head = /^\{"name":("(?:[^"\\]|\\.){0,200}")/.exec(detail.slice(0, 512)), name = '';
      try { name = head ? JSON.parse(head[1]) : ''; } catch (x) {}
      return post('message', {name: name, length: detail.length});
    }
    var m;
    try { m = JSON.parse(detail); } catch (x) { return; }
    if (!m || typeof m.name !== 'string' || !wellFormed(m.name)) return;
    var body = typeof m.body === 'string' && wellFormed(m.body) ? m.body : null;
    post('message', {name: m.name, body: body, length: detail.length});
  }, true);
  if (!main) return;
  var last = 0;
  function settled(id) { post('settled', {id: id}); }
  if (window.navigation) {
    navigation.addEventListener('navigate', function (e) {
      var id = ++last;
      post('navigate', {url: String(e.destination.url), id: id,
                        moves: !!e.destination.sameDocument && !e.hashChange});
      setTimeout(function () {
        if (e.defaultPrevented || e.destination.sameDocument || navigation.transition) settled(id);
      }, 0);
    });
    navigation.addEventListener('navigatesuccess', function () { settled(last); });
    navigation.addEventListener('navigateerror', function () { settled(last); });
  }
  document.addEventListener('palisk-bridge-stop', function () { settled(last); }, true);
  document.addEventListener('palisk-bridge-close', function () { post('close', {}); }, true);
})();)JS";
}

// The main frame's page world: window.close() of its own scripts tells the bridge world first
// (another origin's frame reaches the original close, not this one), so do a navigation's
// cancelling and taking over, and the bridge world's calls of page functions arrive as events.
constexpr const char* kMainPageScript = R"JS((function () {
  var close = window.close;
  try {
    window.close = function () {
      document.dispatchEvent(new CustomEvent('palisk-bridge-close'));
      return close.apply(window, arguments);
    };
  } catch (e) {}
  // A navigation the page's router cancels or takes over comes to no decision: told at once.
  try {
    var proto = window.NavigateEvent && NavigateEvent.prototype;
    ['preventDefault', 'intercept'].forEach(function (name) {
      var f = proto && proto[name];
      if (typeof f !== 'function') return;
      proto[name] = function () {
        document.dispatchEvent(new CustomEvent('palisk-bridge-stop'));
        return f.apply(this, arguments);
      };
    });
  } catch (e) {}
  document.addEventListener('palisk-bridge-call', function (e) {
    var call;
    try { call = JSON.parse(e.detail); } catch (x) { return; }
    var f = window[call.fn];
    // A function declared with let or const is no property of the window.
    if (typeof f !== 'function' && /^[A-Za-z_$][\w$]*$/.test(call.fn))
      try { f = (0, eval)(call.fn); } catch (x) {}
    if (typeof f === 'function') f(call.arg);
  }, true);
})();)JS";

// Runs in the main frame's bridge world: calls the page function only when the document there is
// the one the app admitted, so that a call never reaches the document that replaced it.
std::string pageCallScript(const std::string& name, const std::string& text, const WKFrameInfo& document) {
    const bool file = document.securityOrigin.protocol == "file";
    const std::string& url = document.request.url;
    Json expected = {{"file", file},
                     {"origin", document.securityOrigin.description()},
                     {"path", url.substr(0, url.find_first_of("?#"))}};
    const std::string call =
        Json{{"fn", name}, {"arg", text}}.dump(-1, ' ', false, Json::error_handler_t::replace);
    return "(function (expected, call) {\n"
           "  if (window.top !== window) return false;\n"
           "  var here = expected.file ? location.protocol === 'file:' &&\n"
           "      String(location.href).split(/[?#]/)[0] === expected.path : String(self.origin) === "
           "expected.origin;\n"
           "  if (!here) return false;\n"
           "  document.dispatchEvent(new CustomEvent('palisk-bridge-call', {detail: "
           "JSON.stringify(call)}));\n"
           "  return true;\n"
           "})(" +
           expected.dump(-1, ' ', false, Json::error_handler_t::replace) + ", " + call + ")";
}

// The page's side: window.webkit.messageHandlers.<name>.postMessage(body) for each name.
std::string pageWorldScript(const std::vector<std::string>& names) {
    const std::string list = Json(names).dump();
    return "(function () {\n"
           // Another origin's frame gets nothing to post through.
           "  if (window.top !== window && location.protocol !== 'file:') {\n"
           "    try { if (top.origin !== self.origin) return; } catch (e) { return; }\n"
           "  }\n"
           "  var names = " +
           list +
           ";\n"
           "  var handlers = {};\n"
           "  names.forEach(function (name) {\n"
           "    handlers[name] = {postMessage: function (body) {\n"
           "      var text = typeof body === 'string' ? body : JSON.stringify(body);\n"
           "      document.dispatchEvent(new CustomEvent('" +
           std::string(kBridgeEvent) +
           "', {detail:\n"
           "        JSON.stringify({name: name, body: text === undefined ? null : text})}));\n"
           "    }};\n"
           "  });\n"
           "  var w = window.webkit;\n"
           "  try { names.forEach(function (name) { w.messageHandlers[name] = handlers[name]; }); } catch "
           "(e) {}\n"
           "  if (!w || !w.messageHandlers ||\n"
           "      names.some(function (name) { return w.messageHandlers[name] !== handlers[name]; })) {\n"
           "    try { Object.defineProperty(window, 'webkit', {value: {messageHandlers: handlers},\n"
           "                                                   configurable: true}); } catch (e) {}\n"
           "  }\n"
           "})();";
}

int screenDimension(double value, int fallback) {
    return value >= 1 && value < 10000 ? int(value) : fallback;
}

// ---- the main queue on the GLib main loop ----

struct QueueSource {
    GSource source;
};

gboolean queuePrepare(GSource*, gint* timeout) {
    auto due = MainQueue::shared().nextDueTime();
    if (!due) {
        *timeout = -1;
        return FALSE;
    }
    const double wait = *due - Clock::current().uptime();
    if (wait <= 0) {
        *timeout = 0;
        return TRUE;
    }
    // A manual clock moves without waking the loop: look again at least every second.
    *timeout = int(std::ceil(std::min(wait, 1.0) * 1000));
    return FALSE;
}

gboolean queueCheck(GSource*) {
    auto due = MainQueue::shared().nextDueTime();
    return due && *due <= Clock::current().uptime();
}

gboolean queueDispatch(GSource*, GSourceFunc, gpointer) {
    MainQueue::shared().runUntilIdle();
    return G_SOURCE_CONTINUE;
}

GSourceFuncs g_queueFuncs = {queuePrepare, queueCheck, queueDispatch, nullptr, nullptr, nullptr};

class GLibMainQueueLoop : public MainQueueLoop {
public:
    GLibMainQueueLoop() {
        GSource* source = g_source_new(&g_queueFuncs, sizeof(QueueSource));
        g_source_set_name(source, "palisk main queue");
        g_source_attach(source, nullptr);
        g_source_unref(source);
    }
    void wake() override { g_main_context_wakeup(nullptr); }
    void run() override {
        // A quit that came before the loop started still ends it.
        while (!quit_.exchange(false)) g_main_context_iteration(nullptr, TRUE);
    }
    void quit() override {
        quit_ = true;
        g_main_context_wakeup(nullptr);
    }

private:
    std::atomic<bool> quit_{false};
};

// ---- shared state ----

struct Gtk {
    WebKitWebContext* context = nullptr;
};

Gtk* g_gtk = nullptr;  // main thread

// GTK objects outlive the engine that made them until the loop is idle again: an engine may be
// destroyed from inside one of its own signals. The window goes off screen at once all the same.
void destroyLater(GtkWidget* window) {
    gtk_widget_hide(window);
    g_idle_add(
        [](gpointer data) -> gboolean {
            gtk_widget_destroy(GTK_WIDGET(data));
            g_object_unref(data);
            return G_SOURCE_REMOVE;
        },
        window);
}

GtkWidget* makeWindow(const std::string& title, int width, int height) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    g_object_ref_sink(window);
    gtk_window_set_title(GTK_WINDOW(window), title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), width, height);
    return window;
}

NSError errorOf(const GError* error) {
    NSError e;
    if (!error) return e;
    e.code = error->code;
    e.localizedDescription = error->message ? error->message : "";
    const bool cancelled =
        (error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED) ||
        (error->domain == WEBKIT_POLICY_ERROR &&
         error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE);
    if (cancelled) e.code = NSURLErrorCancelled;
    return e;
}

// ---- pages ----

class GtkPageEngine : public WKWebViewEngine {
public:
    explicit GtkPageEngine(const WKWebViewPtr& view) : view_(view) {
        manager_ = webkit_user_content_manager_new();
        g_signal_connect(manager_, "script-message-received::palisk_bridge", G_CALLBACK(onMessage), this);
        webkit_user_content_manager_register_script_message_handler_in_world(manager_, kBridgeHandler,
                                                                             kBridgeWorld);
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
        enableNavigationEvents(settings);
        webView_ =
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", g_gtk->context,
                                         "user-content-manager", manager_, "settings", settings, nullptr));
        g_object_unref(settings);
        g_object_ref_sink(webView_);
        g_signal_connect(webView_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
        g_signal_connect(webView_, "load-changed", G_CALLBACK(onLoadChanged), this);
        g_signal_connect(webView_, "load-failed", G_CALLBACK(onLoadFailed), this);
        g_signal_connect(webView_, "web-process-terminated", G_CALLBACK(onProcessTerminated), this);
        g_signal_connect(webView_, "close", G_CALLBACK(onClose), this);
        g_signal_connect(webView_, "script-dialog", G_CALLBACK(onScriptDialog), this);
        g_signal_connect(webView_, "notify::title", G_CALLBACK(onTitle), this);
        g_signal_connect(webView_, "notify::estimated-load-progress", G_CALLBACK(onProgress), this);

        const CGRect frame = view->frame();
        window_ = makeWindow("palisk", screenDimension(frame.size.width, 390),
                             screenDimension(frame.size.height, 844));
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webView_));
        g_signal_connect(window_, "delete-event", G_CALLBACK(onWindowDelete), this);
        installScripts();
    }

    ~GtkPageEngine() override {
        g_signal_handlers_disconnect_by_data(manager_, this);
        g_signal_handlers_disconnect_by_data(webView_, this);
        g_signal_handlers_disconnect_by_data(window_, this);
        webkit_web_view_stop_loading(webView_);
        destroyLater(window_);
        g_object_unref(webView_);
        g_object_unref(manager_);
    }

    void loadRequest(const NSURLRequest& request) override {
        gtk_widget_show_all(window_);
        appLoad_ = true;
        WebKitURIRequest* r = webkit_uri_request_new(request.url.c_str());
        webkit_web_view_load_request(webView_, r);
        g_object_unref(r);
    }

    void evaluateJavaScript(
        const std::string& script,
        std::function<void(const Json&, const std::optional<NSError>&)> completion) override {
        auto* pending =
            new std::function<void(const Json&, const std::optional<NSError>&)>(std::move(completion));
        webkit_web_view_evaluate_javascript(
            webView_, script.c_str(), gssize(script.size()), nullptr, nullptr, nullptr,
            [](GObject* object, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::function<void(const Json&, const std::optional<NSError>&)>> done(
                    static_cast<std::function<void(const Json&, const std::optional<NSError>&)>*>(data));
                GError* error = nullptr;
                JSCValue* value =
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
                Json json;
                std::optional<NSError> failure;
                if (error) {
                    failure = errorOf(error);
                    g_error_free(error);
                } else if (value) {
                    if (char* text = jsc_value_to_json(value, 0)) {
                        json = readJson(text).value_or(Json());
                        g_free(text);
                    }
                }
                if (value) g_object_unref(value);
                if (*done)
                    MainQueue::shared().async(
                        [done = std::move(*done), json, failure] { done(json, failure); });
            },
            pending);
    }

    void callPageFunction(const std::string& name, const std::string& text, const WKFrameInfo& document,
                          std::function<void(bool)> done) override {
        const std::string script = pageCallScript(name, text, document);
        auto* pending = new std::function<void(bool)>(std::move(done));
        webkit_web_view_evaluate_javascript(
            webView_, script.c_str(), gssize(script.size()), kBridgeWorld, nullptr, nullptr,
            [](GObject* object, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::function<void(bool)>> finish(
                    static_cast<std::function<void(bool)>*>(data));
                GError* error = nullptr;
                JSCValue* value =
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(object), result, &error);
                const bool called =
                    !error && value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
                if (error) g_error_free(error);
                if (value) g_object_unref(value);
                if (*finish) MainQueue::shared().async([f = std::move(*finish), called] { f(called); });
            },
            pending);
    }

    void setScriptMessageHandlerNames(const std::vector<std::string>& names) override {
        if (names == names_) return;
        names_ = names;
        installScripts();
    }

    std::string URL() const override {
        const char* uri = webkit_web_view_get_uri(webView_);
        return uri ? uri : "";
    }

private:
    // The names take effect with the next document.
    void installScripts() {
        webkit_user_content_manager_remove_all_scripts(manager_);
        WebKitUserScript* bridge = webkit_user_script_new_for_world(
            bridgeWorldScript().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
            WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager_, bridge);
        webkit_user_script_unref(bridge);
        WebKitUserScript* main =
            webkit_user_script_new(kMainPageScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager_, main);
        webkit_user_script_unref(main);
        if (names_.empty()) return;
        // In every frame; one of another origin than the main frame's skips it and has nothing to
        // post through.
        WebKitUserScript* page =
            webkit_user_script_new(pageWorldScript(names_).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(manager_, page);
        webkit_user_script_unref(page);
    }

    static void enableNavigationEvents(WebKitSettings* settings) {
        WebKitFeatureList* features = webkit_settings_get_all_features();
        bool found = false;
        for (gsize i = 0; i < webkit_feature_list_get_length(features); ++i) {
            WebKitFeature* feature = webkit_feature_list_get(features, i);
            if (g_strcmp0(webkit_feature_get_identifier(feature), "NavigationAPI") != 0) continue;
            webkit_settings_set_feature_enabled(settings, feature, TRUE);
            found = true;
        }
        webkit_feature_list_unref(features);
        static bool told = false;
        if (!found && !told) {
            told = true;
            Console::log(
                "WKWebView: this WebKitGTK has no navigate event: navigations a page starts are "
                "told to the app as of an unknown frame");
        }
    }

    // The stamp is read field by field, the body last: a message its handler refuses is never read.
    static void onMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
        auto* self = static_cast<GtkPageEngine*>(data);
        auto view = self->view_.lock();
        if (!view) return;
        JSCValue* stamped = webkit_javascript_result_get_js_value(result);
        if (!jsc_value_is_object(stamped)) return;
        const WKFrameInfo frame = frameOf(textProperty(stamped, "href"), textProperty(stamped, "origin"),
                                          boolProperty(stamped, "main"));
        const std::string kind = textProperty(stamped, "kind");
        if (kind == "navigate" || kind == "settled" || kind == "close") {
            if (frame.mainFrame) self->toldOfNavigation(kind, stamped, frame);
            return;
        }
        if (kind != "message") return;
        WKScriptMessage message;
        message.frameInfo = frame;
        message.name = textProperty(stamped, "name");
        const double length = numberProperty(stamped, "length");
        if (!(length >= 0)) return;
        // A message longer than the cap arrives as its length alone.
        const bool tooLong = length > double(kMaxScriptMessageLength);
        // Only names registered now are delivered.
        bool known = false;
        for (const auto& n : self->names_) known = known || n == message.name;
        if (!known || !view->acceptsScriptMessage(message.name, frame, size_t(std::min(length, 1e15))) ||
            tooLong)
            return;
        if (auto body = optionalText(stamped, "body")) message.body = *body;
        view->deliverScriptMessage(message);
    }

    // What the main frame's document told of: a navigation it starts, one of them that will come to
    // no decision, or a close.
    void toldOfNavigation(const std::string& kind, JSCValue* stamped, const WKFrameInfo& frame) {
        const double id = numberProperty(stamped, "id");
        if (kind == "close") {
            closing_ = frame;
        } else if (kind == "settled") {
            if (announced_ && announced_->id == id) announced_.reset();
        } else if (boolProperty(stamped, "moves")) {
            // A move within the document (history pushed or replaced) asks for no decision.
            announced_.reset();
        } else {
            announced_ = Announced{textProperty(stamped, "url"), frame, id};
        }
    }

    static std::optional<std::string> optionalText(JSCValue* object, const char* name) {
        JSCValue* value = jsc_value_object_get_property(object, name);
        std::optional<std::string> text;
        if (value && jsc_value_is_string(value)) {
            char* chars = jsc_value_to_string(value);
            if (chars) text = std::string(chars);
            g_free(chars);
        }
        if (value) g_object_unref(value);
        return text;
    }
    static std::string textProperty(JSCValue* object, const char* name) {
        return optionalText(object, name).value_or("");
    }
    static bool boolProperty(JSCValue* object, const char* name) {
        JSCValue* value = jsc_value_object_get_property(object, name);
        const bool yes = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
        if (value) g_object_unref(value);
        return yes;
    }
    // NaN when the property is no number.
    static double numberProperty(JSCValue* object, const char* name) {
        JSCValue* value = jsc_value_object_get_property(object, name);
        const double number = value && jsc_value_is_number(value) ? jsc_value_to_double(value) : NAN;
        if (value) g_object_unref(value);
        return number;
    }

    // A frame as its document sees itself. A frame without an address of its own (about:blank,
    // srcdoc) has its creator's origin; a sandboxed document has an opaque one ("null"), which is
    // no origin of an address. A file frame is known by its address.
    static WKFrameInfo frameOf(const std::string& href, const std::string& origin, bool mainFrame) {
        WKFrameInfo frame = WKFrameInfo::of(href, mainFrame);
        if (frame.securityOrigin.protocol == "file") return frame;
        frame.securityOrigin =
            origin == "null" || origin.empty() ? WKSecurityOrigin{} : WKSecurityOrigin::ofURL(origin);
        return frame;
    }

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer data) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            Console::log("WKWebView: a new window was refused");
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        auto* self = static_cast<GtkPageEngine*>(data);
        auto view = self->view_.lock();
        if (!view) return FALSE;
        WebKitNavigationAction* navigation = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(navigation));
        // Decided here, before any of it loads: a refused navigation never reaches its document.
        const WKNavigationAction action = self->actionFor(uri ? uri : "");
        if (view->decideNavigation(action) == WKNavigationActionPolicy::Allow) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }

    // WebKitGTK names neither the frame a navigation is for nor the one that started it. The first
    // decision after the app's load is that load; the decision that comes right after the main
    // frame's document told of a navigation to its address is that navigation; any other
    // (another frame's, a redirect, one started in a way the document does not see) is of an
    // unknown frame, and the navigation told of is over.
    WKNavigationAction actionFor(const std::string& url) {
        WKNavigationAction action;
        action.request.url = url;
        const std::optional<Announced> announced = std::exchange(announced_, std::nullopt);
        if (appLoad_) {
            appLoad_ = false;
            action.targetFrame = WKFrameInfo::of(url, true);
        } else if (announced && announced->url == url) {
            action.targetFrame = WKFrameInfo::of(url, true);
            action.sourceFrame = announced->frame;
        } else {
            action.targetFrame = WKFrameInfo::unknown();
            action.sourceFrame = WKFrameInfo::unknown();
        }
        return action;
    }

    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        auto* self = static_cast<GtkPageEngine*>(data);
        auto view = self->view_.lock();
        if (!view) return;
        switch (event) {
            case WEBKIT_LOAD_STARTED:
                self->failed_ = false;
                view->reportStarted();
                break;
            case WEBKIT_LOAD_REDIRECTED:
                break;
            case WEBKIT_LOAD_COMMITTED:
                // What the document before it told of is over.
                self->announced_.reset();
                self->closing_.reset();
                view->reportCommitted();
                break;
            case WEBKIT_LOAD_FINISHED:
                if (!self->failed_) view->reportFinished();
                break;
        }
    }

    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent event, gchar*, GError* error,
                                 gpointer data) {
        auto* self = static_cast<GtkPageEngine*>(data);
        self->failed_ = true;
        self->announced_.reset();
        auto view = self->view_.lock();
        if (!view) return TRUE;
        const NSError e = errorOf(error);
        if (event == WEBKIT_LOAD_COMMITTED) {
            view->reportFailed(e);
        } else {
            view->reportFailedProvisional(e);
        }
        // No error page: the app tells the player itself.
        return TRUE;
    }

    static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer data) {
        auto* self = static_cast<GtkPageEngine*>(data);
        auto view = self->view_.lock();
        if (!view) return;
        NSError e;
        e.code = reason == WEBKIT_WEB_PROCESS_CRASHED ? -1 : -2;
        e.localizedDescription =
            reason == WEBKIT_WEB_PROCESS_CRASHED ? "web process crashed" : "web process ended";
        Console::log("WKWebView: " + e.localizedDescription);
        view->reportFailed(e);
    }

    // Only a close that the main frame's own document told of is named as its; a frame of
    // another origin reaches window.close() past the page's scripts.
    static void onClose(WebKitWebView*, gpointer data) {
        auto* self = static_cast<GtkPageEngine*>(data);
        const WKFrameInfo closer = self->closing_ ? *self->closing_ : WKFrameInfo::unknown();
        self->closing_.reset();
        auto weak = self->view_;
        MainQueue::shared().async([weak, closer] {
            if (auto view = weak.lock()) view->reportClosedByScript(closer);
        });
    }

    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
        if (webkit_script_dialog_get_dialog_type(dialog) != WEBKIT_SCRIPT_DIALOG_PROMPT) return FALSE;
        auto view = static_cast<GtkPageEngine*>(data)->view_.lock();
        auto answer = view ? view->prompt(webkit_script_dialog_get_message(dialog)) : std::nullopt;
        if (answer && *answer) webkit_script_dialog_prompt_set_text(dialog, (*answer)->c_str());
        return TRUE;  // no text set: cancelled
    }

    static void onTitle(WebKitWebView* webView, GParamSpec*, gpointer data) {
        auto view = static_cast<GtkPageEngine*>(data)->view_.lock();
        if (!view) return;
        const char* title = webkit_web_view_get_title(webView);
        view->setTitle(title ? std::optional<std::string>(title) : std::nullopt);
    }

    static void onProgress(WebKitWebView* webView, GParamSpec*, gpointer data) {
        if (auto view = static_cast<GtkPageEngine*>(data)->view_.lock())
            view->setEstimatedProgress(webkit_web_view_get_estimated_load_progress(webView));
    }

    // Closing the window is the page's own close button, where it has one.
    static gboolean onWindowDelete(GtkWidget*, GdkEvent*, gpointer data) {
        auto weak = static_cast<GtkPageEngine*>(data)->view_;
        MainQueue::shared().async([weak] {
            auto view = weak.lock();
            auto host = view ? view->superview() : nullptr;
            if (host) tapFirstButton(host);
        });
        return TRUE;
    }

    static bool tapFirstButton(const std::shared_ptr<UIView>& view) {
        if (auto button = std::dynamic_pointer_cast<TappableView>(view)) return button->tap();
        for (const auto& sub : view->subviews()) {
            if (tapFirstButton(sub)) return true;
        }
        return false;
    }

    std::weak_ptr<WKWebView> view_;
    WebKitUserContentManager* manager_ = nullptr;
    WebKitWebView* webView_ = nullptr;
    GtkWidget* window_ = nullptr;
    std::vector<std::string> names_;
    struct Announced {
        std::string url;
        WKFrameInfo frame;
        double id = 0;  // its number in that document
    };
    // The navigation and the close the main frame's document told of last: a navigation counts
    // only for the one decision that follows it.
    std::optional<Announced> announced_;
    std::optional<WKFrameInfo> closing_;
    bool appLoad_ = false;  // the app's own load waits for its decision
    bool failed_ = false;
};

// ---- browser views ----

// A second web view without the bridge, in a window whose close button is the view's own.
class GtkBrowserEngine : public SFSafariViewControllerEngine {
public:
    explicit GtkBrowserEngine(const std::shared_ptr<SFSafariViewController>& controller)
        : controller_(controller) {
        webView_ =
            WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", g_gtk->context, nullptr));
        g_object_ref_sink(webView_);
        const CGRect frame = controller->view()->frame();
        window_ = makeWindow(controller->url(), screenDimension(frame.size.width, 390),
                             screenDimension(frame.size.height, 844));
        GtkWidget* bar = gtk_header_bar_new();
        gtk_header_bar_set_title(GTK_HEADER_BAR(bar), controller->url().c_str());
        close_ = gtk_button_new_with_label("Close");
        gtk_header_bar_pack_start(GTK_HEADER_BAR(bar), close_);
        gtk_window_set_titlebar(GTK_WINDOW(window_), bar);
        gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(webView_));
        g_signal_connect(close_, "clicked", G_CALLBACK(onCloseClicked), this);
        g_signal_connect(window_, "delete-event", G_CALLBACK(onWindowDelete), this);
        g_signal_connect(webView_, "notify::title", G_CALLBACK(onTitle), bar);
        gtk_widget_show_all(window_);
        webkit_web_view_load_uri(webView_, controller->url().c_str());
    }

    ~GtkBrowserEngine() override {
        g_signal_handlers_disconnect_by_data(webView_, this);
        g_signal_handlers_disconnect_by_data(window_, this);
        g_signal_handlers_disconnect_by_data(close_, this);
        GtkWidget* bar = gtk_window_get_titlebar(GTK_WINDOW(window_));
        if (bar)
            g_signal_handlers_disconnect_matched(webView_, G_SIGNAL_MATCH_DATA, 0, 0, nullptr, nullptr, bar);
        webkit_web_view_stop_loading(webView_);
        destroyLater(window_);
        g_object_unref(webView_);
    }

    // The button the player pressed, as the test driver presses it.
    void userClosed() {
        auto weak = controller_;
        MainQueue::shared().async([weak] {
            if (auto controller = weak.lock(); controller && controller->presentingViewController())
                controller->tapCloseButton();
        });
    }

private:
    static void onCloseClicked(GtkButton*, gpointer data) {
        static_cast<GtkBrowserEngine*>(data)->userClosed();
    }
    static gboolean onWindowDelete(GtkWidget*, GdkEvent*, gpointer data) {
        static_cast<GtkBrowserEngine*>(data)->userClosed();
        return TRUE;
    }
    static void onTitle(WebKitWebView* webView, GParamSpec*, gpointer bar) {
        const char* title = webkit_web_view_get_title(webView);
        if (title && *title) gtk_header_bar_set_subtitle(GTK_HEADER_BAR(bar), title);
    }

    std::weak_ptr<SFSafariViewController> controller_;
    WebKitWebView* webView_ = nullptr;
    GtkWidget* window_ = nullptr;
    GtkWidget* close_ = nullptr;  // owned by the window
};

}  // namespace

bool startWebKitGtk(WebEngineFactories& out) {
    if (!g_gtk) {
        if (!gtk_init_check(nullptr, nullptr)) {
            Console::log("palisk: GTK could not start (no display?)");
            return false;
        }
        g_gtk = new Gtk();
        g_gtk->context = webkit_web_context_new();
        MainQueue::shared().adoptLoop(std::make_shared<GLibMainQueueLoop>());
        Console::log(std::string("palisk: web pages on WebKitGTK ") +
                     std::to_string(webkit_get_major_version()) + "." +
                     std::to_string(webkit_get_minor_version()) + "." +
                     std::to_string(webkit_get_micro_version()));
    }
    out.page = [](const WKWebViewPtr& view) -> std::unique_ptr<WKWebViewEngine> {
        return std::make_unique<GtkPageEngine>(view);
    };
    out.browser = [](const std::shared_ptr<SFSafariViewController>& controller)
        -> std::unique_ptr<SFSafariViewControllerEngine> {
        return std::make_unique<GtkBrowserEngine>(controller);
    };
    return true;
}

}  // namespace kivo

extern "C" bool palisk_webkitgtk_start(kivo::WebEngineFactories* out) {
    return out && kivo::startWebKitGtk(*out);
}
