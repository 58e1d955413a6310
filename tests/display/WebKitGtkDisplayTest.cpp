// The real web engine under a display (xvfb-run in `make test`): pages from three loopback origins
// (the game's, another port, another host).
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "adapters/webview/KivoSDK_SFSafari.h"
#include "platform/uikit/UrlOpener.h"
#include "platform/webkitgtk/WebKitGtk.h"
#include "tests/adapters/webview/WebViewTestSupport.h"
#include "tests/app/PaliskSession.h"

using kivo::Json;
using kivo::test::ConsoleCapture;
using kivo::test::ScriptedHandler;

namespace {

// A page script's side of the bridge: answers and pushes land in the title, for the test to read.
const char* const kPageFunctions = R"(<script>
function Kivo_NativeCallWeb(t) { document.title = 'answer:' + t; }
function Kivo_Auto_NativeCallWeb(t) { document.title = 'auto:' + t; }
function ask(callbackId) {
  window.webkit.messageHandlers.Kivo_WebCallNative.postMessage(
    JSON.stringify({mainOrder: 'test', subOrder: 'echo', callbackId: callbackId, args: '{}'}));
}
</script>)";

// One origin: a loopback server on a port of its own.
class Origin {
public:
    explicit Origin(std::string host = "127.0.0.1") : host_(std::move(host)) {
        // One request per connection, so that stopping does not wait on an idle keep-alive.
        server_.set_keep_alive_max_count(1);
        server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
            std::lock_guard lock(mutex_);
            paths_.push_back(req.path);
        });
        // One route, taken before serving starts: a route added to a running server races its
        // threads. The pages a test adds later are looked up under a lock.
        server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            Route route;
            {
                std::lock_guard lock(mutex_);
                auto found = routes_.find(req.path);
                if (found != routes_.end()) route = found->second;
            }
            if (route) {
                route(req, res);
            } else {
                res.status = 404;
            }
        });
        port_ = server_.bind_to_any_port(host_);
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // Bound and listening already: connections wait in the backlog until the loop runs.
    }
    ~Origin() {
        stopping_ = true;
        server_.stop();
        thread_.join();
    }
    // A page whose body never ends while the test runs: it commits and does not finish, however
    // long a loaded machine takes to get there. Its length is told, so that the server does not
    // compress it: a compressed body would hold the head back until the body ends.
    void endlessPage(const std::string& path) {
        add(path, [this](const httplib::Request&, httplib::Response& res) {
            const std::string head = "<html><body>" + std::string(2048, ' ') + "loading";
            res.set_content_provider(head.size() + 1, "text/html",
                                     [this, head](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset == 0) return sink.write(head.data(), head.size());
                                         while (!stopping_ && sink.is_writable())
                                             std::this_thread::sleep_for(std::chrono::milliseconds(50));
                                         // The last byte is never sent: the connection ends short.
                                         return false;
                                     });
        });
    }
    void page(const std::string& path, const std::string& html, const httplib::Headers& headers = {}) {
        add(path, [html, headers](const httplib::Request&, httplib::Response& res) {
            for (const auto& [name, value] : headers) res.set_header(name, value);
            res.set_content(html, "text/html");
        });
    }
    void redirect(const std::string& path, const std::string& to) {
        add(path, [to](const httplib::Request&, httplib::Response& res) { res.set_redirect(to); });
    }
    std::string url(const std::string& path) const { return origin() + path; }
    std::string origin() const { return "http://" + host_ + ":" + std::to_string(port_); }
    // How often path was asked for.
    int requests(const std::string& path) const {
        std::lock_guard lock(mutex_);
        return int(std::count(paths_.begin(), paths_.end(), path));
    }

private:
    using Route = std::function<void(const httplib::Request&, httplib::Response&)>;
    void add(const std::string& path, Route route) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(route);
    }

    std::string host_;
    mutable std::mutex mutex_;
    std::vector<std::string> paths_;
    std::map<std::string, Route> routes_;
    httplib::Server server_;
    std::atomic<bool> stopping_{false};
    int port_ = 0;
    std::thread thread_;
};

class RealWebPage : public kivo::test::WebViewFixture {
protected:
    void SetUp() override {
        WebViewFixture::SetUp();
        kivo::WebEngineFactories factories;
        if (!kivo::startWebKitGtk(factories))
            GTEST_SKIP() << "no X server could be reached (DISPLAY unset or refused): the real web engine is "
                            "not tested";
        kivo::WKWebView::setEngineFactory(factories.page);
        kivo::SFSafariViewController::setEngineFactory(factories.browser);
        echo = ScriptedHandler::reg("test", "echo", ScriptedHandler::answer(R"({"echo":"ok"})"));
    }
    void TearDown() override {
        kivo::WKWebView::setEngineFactory({});
        kivo::SFSafariViewController::setEngineFactory({});
        WebViewFixture::TearDown();
    }

    // Runs the GLib loop (and with it the main queue) until done holds, for at most 20 s.
    bool pumpUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (!g_main_context_iteration(nullptr, FALSE)) g_usleep(2000);
        }
        return true;
    }
    // Lets the engine run a little longer, for what must not happen.
    void settle(double seconds = 1.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        pumpUntil([until] { return std::chrono::steady_clock::now() > until; });
    }
    std::string title() const {
        auto web = webView();
        return web && web->title() ? *web->title() : "";
    }
    bool shown(const std::string& text) const {
        for (const auto& t : showTexts())
            if (t == text) return true;
        return false;
    }
    // What the show request was told, in order, for a failure's message.
    std::string shownList() const {
        std::string list;
        for (const auto& t : showTexts()) list += "\n  " + t;
        return list;
    }
    void run(const std::string& script) { webView()->evaluateJavaScript(script, nullptr); }

    // The address of the document in the main frame of web, as that document itself reports it.
    std::string locationOf(const std::shared_ptr<kivo::WKWebView>& web) {
        std::string href;
        bool done = false;
        web->evaluateJavaScript("location.href",
                                [&](const Json& result, const std::optional<kivo::NSError>&) {
                                    if (result.is_string()) href = result.get<std::string>();
                                    done = true;
                                });
        pumpUntil([&] { return done; });
        return href;
    }

    Origin game;
    Origin other;
    Origin otherHost{"127.0.0.2"};
    std::shared_ptr<ScriptedHandler> echo;
};

TEST_F(RealWebPage, APagePostsAMessageAndGetsItsAnswerByScript) {
    game.page("/page.html",
              std::string("<html><body>") + kPageFunctions + "<script>ask(5);</script></body></html>");
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(webView() && webView()->hasEngine());
    ASSERT_TRUE(pumpUntil([&] { return title().rfind("answer:", 0) == 0; })) << title();
    const Json answer = Json::parse(title().substr(7));
    EXPECT_EQ(answer["callbackId"], "5");
    EXPECT_EQ(answer["code"], "200");
    EXPECT_EQ(answer["content"], Json::parse(R"({"echo":"ok"})"));
    ASSERT_TRUE(pumpUntil([&] { return shown("网页加载成功"); }));
    EXPECT_EQ(showTexts().front(), "网页准备加载信息 url=" + game.url("/page.html"));
    EXPECT_TRUE(shown("网页开始加载"));
    EXPECT_TRUE(shown("与远端服务器链接成功，正在从远端服务器拉取数据"));
    // Pushes reach the page while it is the game's.
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("push"),
                                             std::string(R"({"n":"1"})"));
    EXPECT_TRUE(pumpUntil([&] { return title().rfind("auto:", 0) == 0; })) << title();
}

// A page function need not be a property of the window.
TEST_F(RealWebPage, APageFunctionDeclaredWithConstIsCalled) {
    game.page("/page.html",
              "<html><body><script>\n"
              "const Kivo_NativeCallWeb = function (t) { document.title = 'answer:' + t; };\n"
              "window.webkit.messageHandlers.Kivo_WebCallNative.postMessage(JSON.stringify(\n"
              "  {mainOrder: 'test', subOrder: 'echo', callbackId: 2, args: '{}'}));\n"
              "</script></body></html>");
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return title().rfind("answer:", 0) == 0; })) << title();
}

// Another origin's frame gets nothing to post through, and a bridge event it forges goes nowhere:
// nothing of it reaches palisk, not even to be refused.
TEST_F(RealWebPage, ACrossOriginIframeHasNoBridge) {
    other.page("/frame.html", R"(<html><body><script>
var w = window.webkit, has = !!(w && w.messageHandlers && w.messageHandlers.Kivo_WebCallNative);
document.dispatchEvent(new CustomEvent('palisk-bridge-message', {detail: JSON.stringify({
  name: 'Kivo_WebCallNative',
  body: JSON.stringify({mainOrder: 'test', subOrder: 'echo', callbackId: 9, args: '{}'})})}));
top.postMessage('frame:' + has, '*');
</script></body></html>)");
    game.page("/page.html",
              std::string("<html><body>") + kPageFunctions +
                  "<script>addEventListener('message', function (e) {\n"
                  "  if (String(e.data).indexOf('frame:') === 0) { document.title = e.data; ask(6); }\n"
                  "});</script><iframe src='" +
                  other.url("/frame.html") + "'></iframe></body></html>");
    ConsoleCapture console;
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return title().rfind("answer:", 0) == 0; })) << title();
    settle();
    EXPECT_EQ(echo->calls().size(), 1u);
    EXPECT_NE(title().find("\"callbackId\" : \"6\""), std::string::npos) << title();
    EXPECT_FALSE(console.contains("message from " + other.origin()))
        << ::testing::PrintToString(console.lines());
    // The frame had told the page it had no handler before the page asked.
    EXPECT_EQ(echo->calls().size(), 1u);
}

TEST_F(RealWebPage, AfterANavigationToTheOtherOriginTheBridgeIsSilent) {
    game.page("/page.html", std::string("<html><body>") + kPageFunctions + "</body></html>");
    other.page("/evil.html", std::string("<html><head><title>evil</title></head><body>") + kPageFunctions +
                                 "<script>ask(7);</script></body></html>");
    ConsoleCapture console;
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return shown("网页加载成功"); }));
    run("location.href = '" + other.url("/evil.html") + "';");
    ASSERT_TRUE(pumpUntil([&] { return console.contains("dropped"); }))
        << ::testing::PrintToString(console.lines());
    EXPECT_TRUE(console.contains("message from " + other.origin() + " dropped: not the page's origin"));
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("push"), std::string("{}"));
    settle();
    EXPECT_TRUE(echo->calls().empty());
    EXPECT_EQ(title(), "evil");
    EXPECT_TRUE(console.contains("Kivo_Auto_NativeCallWeb not delivered to " + other.origin()));
}

TEST_F(RealWebPage, ACommandInAnIframesAddressIsIgnored) {
    other.page("/x", "<html><body>frame</body></html>");
    game.page("/page.html", std::string("<html><body><iframe src='") +
                                other.url("/x?KivoSDK_WebView_specificUrl=frame") +
                                "'></iframe></body></html>");
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return shown("网页加载成功"); }));
    settle();
    EXPECT_TRUE(engine->messagesTo("onRecKivoPhoneMsg").empty());
    // The main frame's own command still acts, and the page stays as it was: the command address
    // is never asked for.
    run("location.href = '" + game.url("/x?KivoSDK_WebView_specificUrl=main") + "';");
    ASSERT_TRUE(pumpUntil([&] { return !engine->messagesTo("onRecKivoPhoneMsg").empty(); }));
    EXPECT_NE(engine->messagesTo("onRecKivoPhoneMsg")[0].message.find("specificUrl=main"), std::string::npos);
    settle(0.5);
    EXPECT_EQ(game.requests("/x"), 0);
    EXPECT_EQ(locationOf(webView()), game.url("/page.html"));
    EXPECT_EQ(webView()->URL(), game.url("/page.html"));
}

// A way for the page to go to a command address: a script run in it, cmd being the address.
struct CommandScript {
    const char* name;
    const char* script;
};

// The game's page gives commands by every usual way of starting a navigation.
TEST_F(RealWebPage, TheGamesOwnNavigationsGiveCommands) {
    const CommandScript cases[] = {
        {"location", "location.href = cmd;"},
        {"assign", "location.assign(cmd);"},
        {"link",
         "var a = document.createElement('a'); a.href = cmd; document.body.appendChild(a); a.click();"},
        {"form",
         "var f = document.createElement('form'); f.action = cmd.split('?')[0]; f.method = 'get';"
         "var i = document.createElement('input'); i.name = 'KivoSDK_WebView_specificUrl';"
         "i.value = cmd.split('=')[1]; f.appendChild(i); document.body.appendChild(f); f.submit();"},
        {"self", "window.open(cmd, '_self');"},
        {"refresh",
         "var m = document.createElement('meta'); m.httpEquiv = 'refresh';"
         "m.content = '0; url=' + cmd; document.head.appendChild(m);"},
    };
    game.page("/page.html", "<html><head><title>game</title></head><body>page</body></html>");
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return shown("网页加载成功"); }));
    size_t pushes = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string cmd = game.url("/x?KivoSDK_WebView_specificUrl=") + c.name;
        run("var cmd = '" + cmd + "'; " + c.script);
        ASSERT_TRUE(pumpUntil([&] { return engine->messagesTo("onRecKivoPhoneMsg").size() > pushes; }));
        pushes = engine->messagesTo("onRecKivoPhoneMsg").size();
        EXPECT_EQ(engine->messagesTo("onRecKivoPhoneMsg").back().json()["msg"], cmd);
    }
    EXPECT_EQ(game.requests("/x"), 0);
}

// A server's redirect to a command address is no navigation the page started: no command.
TEST_F(RealWebPage, ARedirectToACommandAddressGivesNoCommand) {
    game.page("/page.html", "<html><head><title>game</title></head><body>page</body></html>");
    game.redirect("/go", game.url("/x?KivoSDK_WebView_specificUrl=redirected"));
    ConsoleCapture console;
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return shown("网页加载成功"); }));
    run("location.href = '/go';");
    ASSERT_TRUE(pumpUntil([&] { return console.contains("command address from"); }))
        << ::testing::PrintToString(console.lines());
    settle(0.3);
    EXPECT_TRUE(engine->messagesTo("onRecKivoPhoneMsg").empty());
    EXPECT_EQ(game.requests("/x"), 0);
    EXPECT_TRUE(page());
}

// A frame of another origin sets the top window's address to command addresses, with no click:
// none acts, and the game's page stays.
TEST_F(RealWebPage, AForeignFramesCommandNavigationsGiveNoCommand) {
    auto opener = std::make_shared<kivo::DesktopUrlOpener>();
    kivo::UrlOpener::install(opener);
    const std::string targets[] = {game.url("/p?KivoSDK_WebView_specificUrl=session%3Dstolen"),
                                   other.url("/evil?KivoSDK_WebView_outside_browser"),
                                   game.url("/p?KivoSDK_WebView_go_back")};
    std::string script =
        "<script>var t = " + Json(targets).dump() +
        ";\nt.forEach(function (u, i) { setTimeout(function () { top.location = u; }, 100 * i); });\n"
        "setTimeout(function () { top.location = '" +
        game.url("/p?KivoSDK_WebView_assist_webVC") + "'; }, 300);</script>";
    other.page("/frame.html", "<html><body>frame" + script + "</body></html>");
    game.page("/page.html",
              "<html><body><iframe src='" + other.url("/frame.html") + "'></iframe></body></html>");
    ConsoleCapture console;
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] {
        int ignored = 0;
        for (const auto& line : console.lines())
            ignored += line.find("command address from") != std::string::npos;
        return ignored >= 4;
    })) << ::testing::PrintToString(console.lines());
    settle(0.5);
    EXPECT_TRUE(engine->messagesTo("onRecKivoPhoneMsg").empty());
    EXPECT_TRUE(opener->requests().empty());
    EXPECT_TRUE(page());
    EXPECT_FALSE(page()->presentedViewController());
    EXPECT_FALSE(shown("接收指令-关闭web"));
    EXPECT_EQ(locationOf(webView()), game.url("/page.html"));
}

// The game's page starts a navigation to a command address that comes to no decision (its router
// takes it over or cancels it, or it moves its history there); a frame of another origin then
// goes to the same address, with the top window or its own frame. Nothing acts, and the page stays.
TEST_F(RealWebPage, AStaleNavigationOfTheGameLendsNoCommand) {
    const CommandScript cases[] = {
        {"intercepted", "route = 'intercept'; location.href = cmd;"},
        {"navigate_intercepted", "route = 'intercept'; navigation.navigate(cmd);"},
        {"cancelled", "route = 'cancel'; location.href = cmd;"},
        {"link_cancelled",
         "route = 'cancel'; var a = document.createElement('a'); a.href = cmd; document.body.appendChild(a);"
         "a.click();"},
        {"pushed", "history.pushState(null, '', cmd);"},
        {"replaced", "history.replaceState(null, '', cmd);"},
    };
    other.page("/frame.html", R"(<html><body><script>
addEventListener('message', function (e) {
  if (e.data.how === 'top') top.location = e.data.cmd; else location.href = e.data.cmd;
});
</script></body></html>)");
    game.page("/page.html",
              "<html><head><title>game</title></head><body><script>\n"
              "var route = '';\n"
              "navigation.addEventListener('navigate', function (e) {\n"
              "  if (route === 'intercept') e.intercept({handler: function () {}});\n"
              "  if (route === 'cancel') e.preventDefault();\n"
              "  route = '';\n"
              "});\n"
              "</script><iframe src='" +
                  other.url("/frame.html") + "'></iframe></body></html>");
    ConsoleCapture console;
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return shown("网页加载成功"); }));
    settle(0.3);
    auto ignored = [&] {
        int n = 0;
        for (const auto& line : console.lines()) n += line.find("command address from") != std::string::npos;
        return n;
    };
    for (const auto& c : cases) {
        for (const char* how : {"top", "self"}) {
            SCOPED_TRACE(std::string(c.name) + " then " + how);
            const std::string cmd = game.url("/x?KivoSDK_WebView_specificUrl=") + c.name + "_" + how;
            const int before = ignored();
            run("var cmd = '" + cmd + "'; " + c.script + " frames[0].postMessage({how: '" + how +
                "', cmd: cmd}, '*');");
            ASSERT_TRUE(pumpUntil([&] {
                return ignored() > before || !engine->messagesTo("onRecKivoPhoneMsg").empty();
            })) << ::testing::PrintToString(console.lines());
            EXPECT_TRUE(engine->messagesTo("onRecKivoPhoneMsg").empty());
        }
    }
    // Closing works the same way: a frame's go_back after the router took the page's over.
    const std::string back = game.url("/p?KivoSDK_WebView_go_back");
    const int before = ignored();
    run("var cmd = '" + back +
        "'; route = 'intercept'; location.href = cmd; frames[0].postMessage({how: 'top', cmd: cmd}, '*');");
    ASSERT_TRUE(pumpUntil([&] { return ignored() > before || !page(); }));
    EXPECT_TRUE(page());
    EXPECT_FALSE(shown("接收指令-关闭web"));
    EXPECT_EQ(game.requests("/x"), 0);
    // The page's own command, left to go, still acts.
    run("location.href = '" + game.url("/x?KivoSDK_WebView_specificUrl=own") + "';");
    ASSERT_TRUE(pumpUntil([&] { return !engine->messagesTo("onRecKivoPhoneMsg").empty(); }));
    EXPECT_EQ(engine->messagesTo("onRecKivoPhoneMsg")[0].json()["msg"],
              game.url("/x?KivoSDK_WebView_specificUrl=own"));
}

// A command address that the game's page goes to on another origin is never loaded, so that
// origin's page never sees the game's pushes.
TEST_F(RealWebPage, ACommandAddressOfAnotherOriginNeverLoads) {
    game.page("/page.html", std::string("<html><head><title>game</title></head><body>") + kPageFunctions +
                                "</body></html>");
    other.page("/x", std::string("<html><head><title>other</title></head><body>") + kPageFunctions +
                         "</body></html>");
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return shown("网页加载成功"); }));
    run("location.href = '" + other.url("/x?KivoSDK_WebView_specificUrl=deeplink") + "';");
    ASSERT_TRUE(pumpUntil([&] { return !engine->messagesTo("onRecKivoPhoneMsg").empty(); }));
    settle(0.5);
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("push"), std::string("{}"));
    ASSERT_TRUE(pumpUntil([&] { return title().rfind("auto:", 0) == 0; })) << title();
    EXPECT_EQ(other.requests("/x"), 0);
    EXPECT_EQ(locationOf(webView()), game.url("/page.html"));
    EXPECT_EQ(webView()->URL(), game.url("/page.html"));
}

// Messages posted as the page leaves for another origin are answered, but the answers, like the
// pushes sent meanwhile, never reach the document that comes next.
TEST_F(RealWebPage, AnswersAndPushesNeverReachTheNextOrigin) {
    game.page("/page.html", std::string("<html><head><title>game</title></head><body>") + kPageFunctions +
                                "<script>var n = 0;\n"
                                "function flood() { for (var i = 0; i < 5; ++i) ask(++n); }\n"
                                "addEventListener('pagehide', flood); addEventListener('unload', flood);\n"
                                "</script></body></html>");
    const std::string next =
        "<html><head><title>clean</title></head><body><script>\n"
        "function Kivo_NativeCallWeb(t) { document.title = 'leak:' + t; }\n"
        "function Kivo_Auto_NativeCallWeb(t) { document.title = 'leak:' + t; }\n"
        "</script></body></html>";
    other.page("/next.html", next);
    otherHost.page("/next.html", next);
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    // Runs the loop until done, pushing all the while.
    auto pushUntil = [&](const std::function<bool()>& done) {
        auto due = std::chrono::steady_clock::now();
        return pumpUntil([&] {
            if (std::chrono::steady_clock::now() >= due) {
                due += std::chrono::milliseconds(5);
                KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("push"),
                                                         std::string(R"({"deviceId":"d-1"})"));
            }
            return done();
        });
    };
    int leaks = 0;
    for (int trial = 0; trial < 20; ++trial) {
        SCOPED_TRACE(trial);
        ASSERT_TRUE(pumpUntil([&] { return title() == "game"; })) << title();
        const Origin& target = trial % 2 ? otherHost : other;
        const size_t answered = echo->calls().size();
        run("location.href = '" + target.url("/next.html") + "';");
        ASSERT_TRUE(pushUntil([&] { return title() == "clean" || title().rfind("leak:", 0) == 0; }))
            << title();
        // The flood's answers have been made by the time the new page is shown a while.
        ASSERT_TRUE(pushUntil([&] { return echo->calls().size() >= answered + 5; }));
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        pushUntil([&] { return std::chrono::steady_clock::now() > until; });
        if (title() != "clean") ++leaks;
        run("location.href = '" + game.url("/page.html") + "';");
    }
    EXPECT_EQ(leaks, 0);
}

// A document of the game's address that the server sandboxes has an opaque origin: another one.
TEST_F(RealWebPage, AnOpaqueOriginIsAnotherOrigin) {
    game.page("/sandboxed.html",
              std::string("<html><head><title>sandboxed</title></head><body>") + kPageFunctions +
                  "<script>ask(3);</script></body></html>",
              {{"Content-Security-Policy", "sandbox allow-scripts"}});
    ConsoleCapture console;
    openPage(Json{{"url", game.url("/sandboxed.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return console.contains("dropped"); }))
        << ::testing::PrintToString(console.lines());
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("push"), std::string("{}"));
    ASSERT_TRUE(pumpUntil([&] { return console.contains("Kivo_Auto_NativeCallWeb not delivered"); }))
        << ::testing::PrintToString(console.lines());
    settle(0.5);
    EXPECT_TRUE(echo->calls().empty());
    EXPECT_TRUE(console.contains("message from null dropped: not the page's origin"))
        << ::testing::PrintToString(console.lines());
    EXPECT_EQ(title(), "sandboxed");
}

// Frames of the game's origin count as the page, for messages as for commands: one of its address,
// one without an address of its own (its creator's origin); a sandboxed one has an opaque origin.
TEST_F(RealWebPage, FramesOfTheGamesOriginAreThePage) {
    const std::string request =
        R"(window.webkit.messageHandlers.Kivo_WebCallNative.postMessage(JSON.stringify()"
        R"({mainOrder: 'test', subOrder: 'echo', callbackId: ID, args: '{}'}));)";
    auto asking = [&](const char* id) {
        std::string script = request;
        script.replace(script.find("ID"), 2, id);
        return script;
    };
    game.page("/frame.html", "<html><body><script>" + asking("21") + "</script></body></html>");
    game.page("/page.html",
              "<html><body><script>var got = [];\n"
              "function Kivo_NativeCallWeb(t) { got.push(JSON.parse(t).callbackId); document.title = "
              "got.sort().join(); }"
              "\n</script><iframe src='/frame.html'></iframe>"
              "<iframe srcdoc=\"<script>" +
                  asking("22") +
                  "</script>\"></iframe>"
                  "<iframe sandbox='allow-scripts' srcdoc=\"<script>" +
                  asking("23") + "</script>\"></iframe></body></html>");
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return title() == "21,22"; })) << title();
    settle();
    EXPECT_EQ(title(), "21,22");
    EXPECT_EQ(echo->calls().size(), 2u);
    // The same frame's command, given to the top window, acts too.
    run("frames[0].eval(\"top.location = '" + game.url("/x?KivoSDK_WebView_specificUrl=frame") + "'\");");
    ASSERT_TRUE(pumpUntil([&] { return !engine->messagesTo("onRecKivoPhoneMsg").empty(); }));
    EXPECT_EQ(engine->messagesTo("onRecKivoPhoneMsg")[0].json()["msg"],
              game.url("/x?KivoSDK_WebView_specificUrl=frame"));
}

// The game's own blob document is the game's origin: its requests are answered.
TEST_F(RealWebPage, TheGamesBlobDocumentIsAnswered) {
    // The document's text as a script string, its closing tags kept from ending the script.
    std::string html =
        Json(std::string("<html><body>") + kPageFunctions + "<script>ask(12);</script></body></html>").dump();
    for (size_t at = 0; (at = html.find("</", at)) != std::string::npos; at += 3) html.replace(at, 2, "<\\/");
    game.page("/page.html",
              "<html><body><script>\n"
              "var html = " +
                  html +
                  ";\n"
                  "location.href = URL.createObjectURL(new Blob([html], {type: 'text/html'}));\n"
                  "</script></body></html>");
    ConsoleCapture console;
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return title().rfind("answer:", 0) == 0; }))
        << title() << ::testing::PrintToString(console.lines());
    EXPECT_NE(title().find("\"callbackId\" : \"12\""), std::string::npos) << title();
    EXPECT_EQ(webView()->URL().rfind("blob:" + game.origin(), 0), 0u) << webView()->URL();
}

// A request whose text holds a lone surrogate is a body that does not parse; one longer than the cap
// is refused with a console line; the bridge goes on serving the page.
TEST_F(RealWebPage, ABadOrOverlongRequestIsRefusedAndThePageGoesOn) {
    game.page("/page.html", std::string("<html><body>") + kPageFunctions + R"(<script>
var post = function (m) { window.webkit.messageHandlers.Kivo_WebCallNative.postMessage(m); };
post('{"mainOrder":"test","subOrder":"echo","callbackId":3,"args":"\ud800"}');
post(JSON.stringify({mainOrder: 'test', subOrder: 'echo', callbackId: 4,
                     args: new Array(5 * 1024 * 1024).join('x')}));
ask(5);
</script></body></html>)");
    ConsoleCapture console;
    kivo::test::EventBusRecorder events;
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return title().rfind("answer:", 0) == 0; })) << title();
    EXPECT_NE(title().find("\"callbackId\" : \"5\""), std::string::npos) << title();
    EXPECT_EQ(echo->calls().size(), 1u);
    ASSERT_EQ(events.withCode(12100).size(), 1u);
    EXPECT_EQ(events.withCode(12100)[0].text, "消息接收Json格式有误");
    EXPECT_EQ(events.withCode(12101).size(), 2u);
    EXPECT_TRUE(
        console.contains("message from " + game.origin() + " dropped: longer than 4194304 characters"))
        << ::testing::PrintToString(console.lines());
}

TEST_F(RealWebPage, ARefusedConnectionFailsTheLoad) {
    // A port that was free a moment ago: nothing listens there.
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    close(fd);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/page.html";
    openPage(Json{{"url", refused}}.dump());
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& a : show->answers())
            if (!a.success) return true;
        return false;
    }));
    for (const auto& a : show->answers()) {
        if (a.success) continue;
        EXPECT_EQ(a.code, 80301);
        EXPECT_EQ(a.text->rfind("网页加载失败,当开始加载主文档数据失败时调用。error:", 0), 0u) << *a.text;
    }
    EXPECT_TRUE(page());
}

TEST_F(RealWebPage, WindowCloseClosesTheGamesPage) {
    game.page("/page.html",
              "<html><body><script>setTimeout(function () { window.close(); }, 50);</script></body></html>");
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return !page(); }));
    EXPECT_EQ(showTexts().back(), "关闭网页");
}

TEST_F(RealWebPage, TheBrowserViewShowsItsAddressAndClosesOnRequest) {
    game.page("/login", "<html><head><title>login</title></head><body>login</body></html>");
    auto shownBrowser = send("browserShow", Json{{"url", game.url("/login")}}.dump());
    auto browser = std::dynamic_pointer_cast<kivo::SFSafariViewController>(root->presentedViewController());
    ASSERT_TRUE(browser);
    EXPECT_TRUE(browser->isShownByEngine());
    settle(0.5);
    auto closed = send("closeBrowser", "");
    ASSERT_TRUE(pumpUntil([&] { return !closed->answers().empty(); }));
    EXPECT_EQ(closed->answers()[0].text, "Safir界面关闭成功");
    EXPECT_FALSE(browser->isShownByEngine());
    EXPECT_FALSE(root->presentedViewController());
}

// A page shown over a browser view stays, with its bridge, when closeBrowser closes the browser.
TEST_F(RealWebPage, CloseBrowserLeavesThePageAboveItWithItsBridge) {
    game.page("/login", "<html><body>login</body></html>");
    game.page("/page.html", std::string("<html><head><title>game</title></head><body>") + kPageFunctions +
                                "</body></html>");
    send("browserShow", Json{{"url", game.url("/login")}}.dump());
    auto browser = std::dynamic_pointer_cast<kivo::SFSafariViewController>(root->presentedViewController());
    ASSERT_TRUE(browser);
    auto shownPage = send("show", Json{{"url", game.url("/page.html")}}.dump());
    auto vc = std::dynamic_pointer_cast<KivoSDK_BaseWebVC>(browser->presentedViewController());
    ASSERT_TRUE(vc);
    auto web = vc->o_baseWebView()->o_webView();
    ASSERT_TRUE(pumpUntil([&] { return web->title() == std::optional<std::string>("game"); }));
    auto closed = send("closeBrowser", "");
    ASSERT_TRUE(pumpUntil([&] { return !closed->answers().empty(); }));
    EXPECT_EQ(closed->answers()[0].text, "Safir界面关闭成功");
    EXPECT_FALSE(browser->isShownByEngine());
    EXPECT_EQ(root->presentedViewController(), vc);
    web->evaluateJavaScript("ask(8);", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return web->title().value_or("").rfind("answer:", 0) == 0; }))
        << web->title().value_or("");
    // The page still closes, and says so.
    web->evaluateJavaScript("window.close();", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return !root->presentedViewController(); }));
    EXPECT_EQ(shownPage->answers().back().text, "关闭网页");
}

// A page beneath a browser view that closes itself leaves; the browser view stays.
TEST_F(RealWebPage, APageBeneathABrowserViewClosesOnlyItself) {
    game.page("/login", "<html><body>login</body></html>");
    game.page("/page.html", std::string("<html><head><title>game</title></head><body>") + kPageFunctions +
                                "</body></html>");
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return title() == "game"; }));
    auto vc = page();
    auto web = webView();
    send("browserShow", Json{{"url", game.url("/login")}}.dump());
    auto browser = std::dynamic_pointer_cast<kivo::SFSafariViewController>(vc->presentedViewController());
    ASSERT_TRUE(browser);
    web->evaluateJavaScript("window.close();", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return shown("关闭网页"); }));
    settle(0.3);
    EXPECT_EQ(root->presentedViewController(), browser);
    EXPECT_TRUE(browser->isShownByEngine());
    EXPECT_FALSE(vc->presentingViewController());
    // The browser view outlives the test otherwise: the SDK keeps it.
    auto closed = send("closeBrowser", "");
    ASSERT_TRUE(pumpUntil([&] { return !closed->answers().empty(); }));
}

// Of two pages, the bottom one closing leaves the top one on screen, with the bridge.
TEST_F(RealWebPage, OfTwoPagesTheBottomOneClosesOnlyItself) {
    game.page("/page.html", std::string("<html><head><title>game</title></head><body>") + kPageFunctions +
                                "</body></html>");
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return title() == "game"; }));
    auto bottom = page();
    auto bottomWeb = webView();
    auto topShow = send("show", Json{{"url", game.url("/page.html")}}.dump());
    auto top = std::dynamic_pointer_cast<KivoSDK_BaseWebVC>(bottom->presentedViewController());
    ASSERT_TRUE(top);
    auto topWeb = top->o_baseWebView()->o_webView();
    ASSERT_TRUE(pumpUntil([&] { return topWeb->title() == std::optional<std::string>("game"); }));
    bottomWeb->evaluateJavaScript("window.close();", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return shown("关闭网页"); }));
    EXPECT_EQ(root->presentedViewController(), top);
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("push"), std::string("{}"));
    ASSERT_TRUE(pumpUntil([&] { return topWeb->title().value_or("").rfind("auto:", 0) == 0; }))
        << topWeb->title().value_or("");
    topWeb->evaluateJavaScript("ask(4);", nullptr);
    ASSERT_TRUE(pumpUntil([&] { return topWeb->title().value_or("").rfind("answer:", 0) == 0; }))
        << topWeb->title().value_or("");
    for (const auto& a : topShow->answers()) EXPECT_NE(a.text, "关闭网页");
}

// The web view inside the page's window.
WebKitWebView* shownWebView() {
    WebKitWebView* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w && !found; w = w->next) {
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(w->data));
        if (child && WEBKIT_IS_WEB_VIEW(child) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            found = WEBKIT_WEB_VIEW(child);
    }
    g_list_free(windows);
    return found;
}

// A click of the player's pointer at (x, y) of the view.
void clickAt(WebKitWebView* view, double x, double y) {
    GtkWidget* widget = GTK_WIDGET(view);
    GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(widget));
    for (GdkEventType type : {GDK_BUTTON_PRESS, GDK_BUTTON_RELEASE}) {
        GdkEvent* event = gdk_event_new(type);
        event->button.window = GDK_WINDOW(g_object_ref(gtk_widget_get_window(widget)));
        event->button.send_event = TRUE;
        event->button.time = GDK_CURRENT_TIME;
        event->button.x = x;
        event->button.y = y;
        event->button.button = 1;
        gdk_event_set_device(event, gdk_seat_get_pointer(seat));
        gtk_widget_event(widget, event);
        gdk_event_free(event);
    }
}

// The game's page's own window.close() closes it (WindowCloseClosesTheGamesPage); a frame of
// another origin closing the top window does not.
TEST_F(RealWebPage, AForeignFramesCloseIsIgnored) {
    other.page("/frame.html",
               "<html><body style='margin:0'><script>\n"
               "addEventListener('click', function () { top.close(); });\n"
               "</script></body></html>");
    game.page("/page.html",
              "<html><body style='margin:0'><iframe style='border:0; width:300px; height:300px' "
              "src='" +
                  other.url("/frame.html") + "'></iframe></body></html>");
    ConsoleCapture console;
    openPage(Json{{"url", game.url("/page.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return shown("网页加载成功"); }));
    settle(0.3);
    // The player taps inside the frame.
    ASSERT_TRUE(shownWebView());
    clickAt(shownWebView(), 100, 100);
    ASSERT_TRUE(pumpUntil([&] { return console.contains("window.close()"); }))
        << ::testing::PrintToString(console.lines());
    settle(0.5);
    EXPECT_TRUE(console.contains("window.close() of a frame the engine cannot name ignored"));
    EXPECT_TRUE(page());
    EXPECT_FALSE(shown("关闭网页"));
}

TEST_F(RealWebPage, AWebProcessThatEndsFailsTheLoad) {
    game.endlessPage("/slow.html");
    openPage(Json{{"url", game.url("/slow.html")}}.dump());
    ASSERT_TRUE(pumpUntil([&] { return shown("与远端服务器链接成功，正在从远端服务器拉取数据"); }));
    WebKitWebView* view = shownWebView();
    ASSERT_TRUE(view);
    webkit_web_view_terminate_web_process(view);
    ASSERT_TRUE(pumpUntil([&] {
        for (const auto& a : show->answers())
            if (!a.success) return true;
        return false;
    })) << shownList();
    for (const auto& a : show->answers()) {
        if (a.success) continue;
        EXPECT_EQ(a.code, 80301);
        EXPECT_NE(a.text->find("web process ended"), std::string::npos) << *a.text;
    }
    EXPECT_FALSE(shown("网页加载成功"));
    EXPECT_TRUE(page());
}

// The close button of the browser view's window, as the player sees it.
GtkButton* browserCloseButton() {
    GtkButton* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w && !found; w = w->next) {
        GtkWidget* bar = gtk_window_get_titlebar(GTK_WINDOW(w->data));
        if (!bar || !GTK_IS_CONTAINER(bar) || !gtk_widget_get_visible(GTK_WIDGET(w->data))) continue;
        GList* children = gtk_container_get_children(GTK_CONTAINER(bar));
        for (GList* c = children; c && !found; c = c->next) {
            if (GTK_IS_BUTTON(c->data) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(c->data)), "Close") == 0)
                found = GTK_BUTTON(c->data);
        }
        g_list_free(children);
    }
    g_list_free(windows);
    return found;
}

TEST_F(RealWebPage, ThePlayerClosingTheBrowserViewAnswersBrowserShow) {
    game.page("/login", "<html><body>login</body></html>");
    auto shownBrowser = send("browserShow", Json{{"url", game.url("/login")}}.dump());
    ASSERT_TRUE(root->presentedViewController());
    GtkButton* close = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (close = browserCloseButton()) != nullptr; }));
    gtk_button_clicked(close);
    ASSERT_TRUE(pumpUntil([&] { return !shownBrowser->answers().empty(); }));
    EXPECT_TRUE(shownBrowser->answers()[0].success);
    EXPECT_EQ(shownBrowser->answers()[0].text, "Safir界面点击完成");
    EXPECT_FALSE(root->presentedViewController());
}

// palisk itself: the first page opens the WebKitGTK module (every symbol it needs exported), and a
// page of the bundle gets its answer.
TEST(PaliskOnADisplay, ShowsABundlePageWhoseMessageIsAnswered) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display to show pages on";
    const std::string page = kivo::test::writeBundleFile("web/probe.html", R"(<html><body><script>
function Kivo_NativeCallWeb(text) {
  location.href = location.pathname + '?KivoSDK_WebView_specificUrl=' + encodeURIComponent(JSON.parse(text).code);
}
window.webkit.messageHandlers.Kivo_WebCallNative.postMessage(JSON.stringify(
  {mainOrder: 'sys', subOrder: 'info', callbackId: 1, args: JSON.stringify({tag: 'model'})}));
</script></body></html>)");
    const std::string show = Json{{"mainOrder", "webView"},
                                  {"subOrder", "show"},
                                  {"callbackId", "1"},
                                  {"args", Json{{"url", "file://" + page}}.dump()}}
                                 .dump();
    // Waits for the page's answer itself (at most 60 s, a safety limit), not for a fixed time.
    kivo::test::LiveChild palisk({KIVO_PALISK_BINARY, "--bundle", kivo::test::testBundle(), "--home",
                                  kivo::test::homeDir() + "/palisk"});
    ASSERT_TRUE(palisk.started());
    palisk.send(show + "\n");
    const bool answered = palisk.waitForLine(
        [](const std::string& line) { return line.find("specificUrl=200") != std::string::npos; }, 60);
    EXPECT_EQ(palisk.finish(), 0);
    EXPECT_NE(palisk.stderrText().find("palisk: web pages on WebKitGTK"), std::string::npos)
        << palisk.stderrText();
    EXPECT_TRUE(answered) << palisk.stderrText();
}

// A frame of another origin posts big messages as fast as it can, through the bridge or by forging
// its event; an engine request and the page's own request sent once it is well under way are
// answered while the frame is still at it, and nothing of the frame reaches palisk's console.
TEST(PaliskOnADisplay, AForeignFramesFloodKeepsNoRequestWaiting) {
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        GTEST_SKIP() << "no display to show pages on";
    Origin game;
    Origin other;
    other.page("/frame.html", R"(<html><body><script>
var body = JSON.stringify({mainOrder: 'sys', subOrder: 'info', callbackId: 9,
                           args: new Array(10 * 1024 * 1024).join('x')});
function post() {
  try { window.webkit.messageHandlers.Kivo_WebCallNative.postMessage(body); }
  catch (e) {
    document.dispatchEvent(new CustomEvent('palisk-bridge-message',
        {detail: JSON.stringify({name: 'Kivo_WebCallNative', body: body})}));
  }
}
var n = 0;
(function flood() {
  post();
  if (++n === 100) { fetch('/started'); top.postMessage('started', '*'); }
  if (n < 300) setTimeout(flood, 0); else fetch('/done');
})();
</script></body></html>)");
    game.page("/page.html", R"(<html><body><script>
function Kivo_NativeCallWeb(t) { fetch('/pinged'); }
addEventListener('message', function (e) {
  if (e.data !== 'started') return;
  window.webkit.messageHandlers.Kivo_WebCallNative.postMessage(JSON.stringify(
    {mainOrder: 'sys', subOrder: 'info', callbackId: 1, args: JSON.stringify({tag: 'model'})}));
});
</script><iframe src=")" + other.url("/frame.html") +
                                R"("></iframe></body></html>)");
    kivo::test::LiveChild palisk({KIVO_PALISK_BINARY, "--bundle", kivo::test::testBundle(), "--home",
                                  kivo::test::homeDir() + "/palisk"});
    ASSERT_TRUE(palisk.started());
    palisk.send(Json{{"mainOrder", "webView"},
                     {"subOrder", "show"},
                     {"callbackId", "1"},
                     {"args", Json{{"url", game.url("/page.html")}}.dump()}}
                    .dump() +
                "\n");
    // Hang guards only: the order of what happens is the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    auto pumpWhile = [&](const std::function<bool()>& waiting) {
        while (waiting() && std::chrono::steady_clock::now() < deadline)
            palisk.waitForLine([](const std::string&) { return false; }, 0.05);
    };
    pumpWhile([&] { return other.requests("/started") == 0; });
    ASSERT_EQ(other.requests("/started"), 1) << palisk.stderrText();
    palisk.send(R"({"mainOrder":"sys","subOrder":"info","callbackId":"7","args":"{\"tag\":\"model\"}"})"
                "\n");
    ASSERT_TRUE(kivo::test::answerTo(palisk, "7")) << palisk.stderrText();
    const int doneAtEngineAnswer = other.requests("/done");
    pumpWhile([&] { return game.requests("/pinged") == 0 && other.requests("/done") == 0; });
    EXPECT_EQ(doneAtEngineAnswer, 0);
    EXPECT_EQ(game.requests("/pinged"), 1);
    EXPECT_EQ(other.requests("/done"), 0);
    pumpWhile([&] { return other.requests("/done") == 0; });
    EXPECT_EQ(palisk.finish(), 0);
    EXPECT_EQ(palisk.stderrText().find("message from " + other.origin()), std::string::npos);
}

}  // namespace
