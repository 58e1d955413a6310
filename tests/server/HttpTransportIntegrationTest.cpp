// The transport against kivo-sandbox on loopback, started by each test.
#include <gtest/gtest.h>

#include <httplib.h>
#include <chrono>
#include <future>
#include <thread>

#include "platform/dispatch/WorkQueue.h"
#include "platform/net/HttpClient.h"
#include "server/KivoSDK_Heartbeat_Mgr.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"
#include "server/KivoSDK_PhpApi_HttpTool_Param.h"
#include "tests/server/SandboxClient.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Polling.h"

using kivo::Json;
using kivo::test::SandboxBackend;
using Tool = KivoSDK_PhpApi_HttpTool;

namespace {

// What came back to the caller, and on which queue.
struct Outcome {
    // Null on the failure path, where failMsg holds the text instead. If no callback came at all,
    // both stay empty, so a test that asserts on either one fails.
    KivoSDK_PhpApi_ReponsePtr reponse;
    std::optional<std::string> failMsg;
    bool onCompletionQueue = false;
};

// The fixture starts a sandbox for each test and records the HTTP notifications posted while the
// test runs. Replies are scripted by path with answer(), requests go out through post() or
// exchange(), and what the sandbox received is read back with requests().
class Transport : public testing::Test {
protected:
    // The timeout is a static setting of the tool, so a short value set by one test would carry
    // over into the next one without this reset.
    void TearDown() override { Tool::setTimeoutIntervalForTesting(Tool::defaultTimeoutInterval); }

    using Send = std::function<void(Tool::FinishBlock, Tool::FinishAbnormalBlock)>;
    // Sends and waits for the one callback (never for a timer of its own).
    static Outcome exchange(const Send& send) {
        // Both callbacks share ownership of the promise. A callback that arrives after the
        // 20-second wait has given up still finds a live object, although this frame is gone.
        // Exactly one callback may run: a second set_value() would throw std::future_error.
        auto promise = std::make_shared<std::promise<Outcome>>();
        send(
            [promise](const KivoSDK_PhpApi_ReponsePtr& r) {
                // The queue is sampled inside the callback, because by the time the test thread
                // reads the outcome it can no longer tell where the callback ran.
                promise->set_value({r, std::nullopt, kivo::WorkQueue::httpCompletion().isCurrent()});
            },
            [promise](const std::string& text) {
                promise->set_value({nullptr, text, kivo::WorkQueue::httpCompletion().isCurrent()});
            });
        // Taking the future after sending loses nothing: a value set earlier stays in the
        // promise's shared state and makes the future ready at once.
        auto future = promise->get_future();
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            ADD_FAILURE() << "no callback";
            return {};
        }
        return future.get();
    }
    static Outcome post(ESeviceType type, int32_t api, const Json& params) {
        return exchange([&](auto finish, auto abnormal) {
            Tool::postReqWithSeviceType(type, api, params, std::move(finish), std::move(abnormal));
        });
    }
    void answer(const std::string& path, int status, const std::string& body) {
        SandboxBackend::Script script;
        script.path = path;
        script.status = status;
        script.body = body;
        backend.sandbox().script(script);
    }
    std::string base() { return backend.sandbox().baseUrl(); }

    // Declared before the log, so the sandbox is up when the log is built, and the log is
    // destroyed first.
    kivo::test::SandboxClient backend;
    kivo::test::HttpNotificationLog log;
};

TEST_F(Transport, SignedPostArrivesAsFormAndTheReplyOnTheCompletionQueue) {
    answer("/api/user/login", 200,
           R"({"code":200,"msg":"ok","timestamp":1700000009,"result":{"user_id":"42"}})");

    Json params = {{"name", "a+b"}, {"note", "x&y"}};
    // Service and number together select the path: loginUrl with 2 goes to /api/user/login, and
    // loginUrl with 4, used further down, to /api/user/login/verify.
    Outcome out = post(ESeviceType::loginUrl, 2, params);

    ASSERT_TRUE(out.reponse) << out.failMsg.value_or("");
    EXPECT_TRUE(out.onCompletionQueue);
    EXPECT_EQ(out.reponse->o_code, 200);
    EXPECT_EQ(out.reponse->o_urlStr, base() + "/api/user/login");
    EXPECT_EQ(out.reponse->o_result_dic, (Json{{"user_id", "42"}}));
    Json got = backend.sandbox().requests("/api/user/login");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["method"], "POST");
    EXPECT_EQ(got[0]["contentType"], "application/x-www-form-urlencoded");
    EXPECT_EQ(got[0]["signature"], "ok");
    // The body on the wire is the form of the signed parameters, byte for byte.
    std::string body = got[0]["body"];
    // The expected form comes from signing the same parameters a second time. The signed fields
    // include a timestamp, so the two bodies agree only while both signings see the same server
    // time.
    EXPECT_EQ(body, Tool::dicChangeToForm(
                        KivoSDK_PhpApi_HttpTool_Param::resetHttpPostParam(params, ESeviceType::loginUrl)));
    // A bare + in a form decodes to a space and a bare & ends the pair, so both have to travel as
    // %2B and %26. The & at the end of each search string shows that the value stops there and
    // another pair follows.
    EXPECT_NE(body.find("name=a%2Bb&"), std::string::npos);
    EXPECT_NE(body.find("note=x%26y&"), std::string::npos);
    EXPECT_EQ(got[0]["fields"]["note"], "x&y");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Transport, TraceRequestsAreScrubbedBeforeTheyAreSigned) {
    // The body's code is 1 here, not 200, and the reply still reaches the finish callback: a
    // parsed body counts as a reply whatever its code, and judging the code is left to the caller.
    answer("/api/game_trace/sdk_step_report", 200, R"({"code":1,"msg":"ok","timestamp":1700000009})");
    Json params = {{"step", "10102"},
                   {"extend", "https://h/cb?access_token=abc&a=1"},
                   {"account_token", "t0k"},
                   {"code", 7}};
    // The post builds its URL from the trace service's base, so the base has to be set before
    // sending.
    KivoSDK_Heartbeat_Mgr::shareInstance().setServerHeaderUrl(ESeviceType::traceUrl, base());
    Outcome out = post(ESeviceType::traceUrl, 27, params);
    ASSERT_TRUE(out.reponse) << out.failMsg.value_or("");

    Json got = backend.sandbox().requests("/api/game_trace/sdk_step_report");
    ASSERT_EQ(got.size(), 1u);
    // The sandbox checks the signature against the fields it received, which are the masked ones.
    // Signing first and masking afterwards would leave a signature over the raw values, and this
    // would not be ok.
    EXPECT_EQ(got[0]["signature"], "ok");
    const std::string body = got[0]["body"];
    // Percent-encoding leaves letters and digits unchanged, so a search of the raw body finds a
    // leaked value even inside an encoded URL.
    EXPECT_EQ(body.find("abc"), std::string::npos) << body;
    EXPECT_EQ(body.find("t0k"), std::string::npos) << body;
    // Masking inside a URL covers just the value of the sensitive query parameter:
    // access_token=abc becomes access_token=****** while &a=1 after it survives. A sensitive
    // top-level field such as account_token is replaced whole.
    EXPECT_EQ(got[0]["fields"]["extend"], "https://h/cb?access_token=******&a=1");
    EXPECT_EQ(got[0]["fields"]["account_token"], "******");
    EXPECT_EQ(got[0]["fields"]["step"], "10102");
}

TEST_F(Transport, ConnectionsAreReusedAndGetHasNoBody) {
    std::string url = base() + "/api/common/heartbeat";
    for (int i = 0; i < 3; ++i) {
        Outcome out =
            exchange([&](auto f, auto a) { Tool::getReqWithUrlStr(url, std::move(f), std::move(a)); });
        ASSERT_TRUE(out.reponse) << out.failMsg.value_or("");
        EXPECT_TRUE(out.onCompletionQueue);
        EXPECT_EQ(out.reponse->o_code, 200);
        EXPECT_EQ(out.reponse->o_timeStamp, Json(kivo::test::SandboxClient::kNow));
    }
    Json got = backend.sandbox().requests("/api/common/heartbeat");
    ASSERT_EQ(got.size(), 3u);
    for (const Json& r : got) {
        EXPECT_EQ(r["method"], "GET");
        EXPECT_EQ(r["body"], "");
        EXPECT_EQ(r["contentType"], "");
        // The remote port is the client's end of the connection as the sandbox sees it. An equal
        // port on all three requests means they shared one connection.
        EXPECT_EQ(r["remotePort"], got[0]["remotePort"]) << "a new connection for each request";
    }
}

TEST_F(Transport, ABodyThatIsNotJsonFailsWithTheParseNotification) {
    // The reply arrives complete with status 502, yet the failure reported is the unreadable body,
    // so the text and the notification are those of a parse error and not of a failed request.
    answer("/api/translation/google", 502, "<html>Bad Gateway</html>");
    KivoSDK_Heartbeat_Mgr::shareInstance().setServerHeaderUrl(ESeviceType::toolUrl, base());
    Outcome out = post(ESeviceType::toolUrl, 35, Json::object());
    ASSERT_TRUE(out.failMsg);
    EXPECT_TRUE(out.onCompletionQueue);
    std::string url = base() + "/api/translation/google";
    // rfind() with position 0 can match only at the start, which makes this a starts-with check.
    // The reason after the prefix is left open.
    EXPECT_EQ(out.failMsg->rfind("【Http】【服务端回执-报文格式有误】urlStr:" + url + ",reason:", 0), 0u)
        << *out.failMsg;
    // The future becomes ready inside the callback, while the completion queue may still have work
    // to do. Waiting for it to go idle makes sure the notification has been logged before the log
    // is read.
    kivo::WorkQueue::httpCompletion().waitUntilIdle();
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"KivoNotification_Response_ParseData_Error reqUrl=" + url}));
}

TEST_F(Transport, TransportFailuresReachTheFailureCallbackAndTheListener) {
    SandboxBackend::Script hold;
    hold.path = "/api/user/login/verify";
    hold.hold = true;
    backend.sandbox().script(hold);
    struct Case {
        const char* name;
        std::string base;
        double timeout;
        std::string reason;  // a fragment of the failure text
    };
    const Case cases[] = {
        // The one wait on real time, kept short: the time-out runs from the send, so it may come
        // while the sandbox holds the request or before the transport thread has started it.
        {"time-out", base(), 0.05, "imed out"},
        {"connection refused", "http://127.0.0.1:" + std::to_string(kivo::test::closedLoopbackPort()), 15.0,
         "connect"},
        // No base URL: the request URL is the bare path.
        {"no base URL", "", 15.0, "/api/user/login/verify"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        // Timeout and base URL are both read from shared settings, so they have to be in place
        // before the post of this case.
        Tool::setTimeoutIntervalForTesting(c.timeout);
        kivo::test::SandboxClient::pointAt(c.base);
        Outcome out = post(ESeviceType::loginUrl, 4, Json::object());
        ASSERT_TRUE(out.failMsg);
        EXPECT_FALSE(out.reponse);
        EXPECT_TRUE(out.onCompletionQueue);
        // The text says (null) for the URL in all three cases. The address is found in the
        // notification below, which carries the base plus the path, or the bare path when the base
        // is empty.
        EXPECT_EQ(out.failMsg->rfind("【Http】【请求失败】urlStr:(null),reason:", 0), 0u) << *out.failMsg;
        // The time-out fragment leaves out its first letter so that it matches with either a
        // capital or a small t.
        EXPECT_NE(out.failMsg->find(c.reason), std::string::npos) << *out.failMsg;
        kivo::WorkQueue::httpCompletion().waitUntilIdle();
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"KivoNotification_Request_Abnormal_Error reqUrl=" +
                                                         c.base + "/api/user/login/verify"}));
    }
    EXPECT_EQ(backend.sandbox().requests("/api/user/login/verify").size(), 0u)
        << "a held request is not recorded yet";
    // The timed-out request, if it reached the sandbox in time.
    EXPECT_LE(backend.sandbox().release(0), 1);
}

// A heartbeat whose time does not fit, or is no clock's, leaves the server clock as it was: the
// next request is signed with the time it had.
TEST_F(Transport, AHeartbeatTimeOutOfRangeLeavesTheServerClockAlone) {
    auto& serverClock = KivoSDK_Server_TimeStamp::shareInstance();
    int64_t expected = kivo::test::SandboxClient::kNow;
    // The first is the largest int64_t, the second the largest uint64_t, 1e30 is a floating-point
    // number far beyond both, and -5 fits but is negative. They are put into the body without
    // quotes, so the parser sees numbers and not strings.
    for (const char* stamp : {"9223372036854775807", "18446744073709551615", "1e30", "-5"}) {
        SCOPED_TRACE(stamp);
        answer("/api/common/heartbeat", 200, std::string(R"({"code":200,"time":)") + stamp + "}");
        serverClock.getTimeStampForServer();
        // The fetch runs in the background. The bad reply has to be fully handled before the clock
        // moves, or the signed time below would not show whether it was ignored.
        ASSERT_TRUE(kivo::test::eventually([&] { return !serverClock.o_loading(); }));
        kivo::test::clock().advance(1);
        ++expected;
        answer("/api/user/login", 200, R"({"code":200})");
        ASSERT_TRUE(post(ESeviceType::loginUrl, 2, Json::object()).reponse);
        // Clearing the record each round keeps at(0) on the request just sent. The expected time
        // grows by one second a round, from kNow + 1 to kNow + 4, so a time taken from any of the
        // replies would show.
        Json fields = backend.sandbox().requests("/api/user/login", /*clear=*/true).at(0)["fields"];
        EXPECT_EQ(fields["timestamp"], std::to_string(expected));
    }
}

// The shared session keeps cookies: what one answer sets, later requests send, whichever handle
// carries them.
TEST(TransportCookies, ACookieSetByOneAnswerGoesWithTheNextRequests) {
    httplib::Server server;
    server.Get("/set", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Set-Cookie", "sid=abc; Path=/");
        res.set_content("{}", "application/json");
    });
    server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("Cookie"), "text/plain");
    });
    server.set_keep_alive_timeout(0);
    // Binding before the thread starts gives the port number at once, and the socket already
    // accepts connections into its backlog even if the serving thread has not begun its loop.
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread serving([&] { server.listen_after_bind(); });

    // Declared before the client, so it is destroyed after it and outlives the client that
    // delivers completions on it.
    kivo::WorkQueue completions("test.cookies", 1);
    kivo::HttpClient client(completions);
    auto get = [&](const std::string& path) {
        auto promise = std::make_shared<std::promise<std::string>>();
        kivo::HttpRequest request;
        request.url = "http://127.0.0.1:" + std::to_string(port) + path;
        // An error is turned into text, so a failed request shows up in the comparison below with
        // its description.
        client.send(request, [promise](std::string data, auto, auto error) {
            promise->set_value(error ? "error: " + error->description : data);
        });
        auto future = promise->get_future();
        return future.wait_for(std::chrono::seconds(20)) == std::future_status::ready ? future.get()
                                                                                      : "no answer";
    };
    // No answer has set a cookie yet, so the header is missing and the server echoes an empty
    // string.
    EXPECT_EQ(get("/echo"), "");
    EXPECT_EQ(get("/set"), "{}");
    EXPECT_EQ(get("/echo"), "sid=abc");
    EXPECT_EQ(get("/echo"), "sid=abc");

    // stop() ends the listening loop so that join() can return. Destroying a thread that is still
    // joinable terminates the program, which is why the checks above are EXPECTs: an ASSERT would
    // leave the test before these two lines.
    server.stop();
    serving.join();
}

}  // namespace
