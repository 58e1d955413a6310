// The transport against a small HTTP server on loopback, started by each test.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/dispatch/WorkQueue.h"
#include "server/KivoSDK_Heartbeat_Mgr.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"
#include "server/KivoSDK_PhpApi_HttpTool_Param.h"
#include "tests/server/ServerTestSupport.h"

using kivo::Json;
using Tool = KivoSDK_PhpApi_HttpTool;

namespace {

// What one request brought to the server.
struct Received {
    std::string method, path, body, contentType;
    int remotePort = 0;
};

class LocalServer {
public:
    LocalServer() {
        // An idle kept-alive connection holds a server thread this long, stop() included.
        server_.set_keep_alive_timeout(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LocalServer() {
        release();
        server_.stop();
        thread_.join();
    }

    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    httplib::Server& server() { return server_; }

    // Answers every POST and GET with body; each is recorded.
    void answer(const std::string& path, std::string body) {
        auto handler = [this, body](const httplib::Request& req, httplib::Response& res) {
            record(req);
            res.set_content(body, "application/json");
        };
        server_.Post(path, handler);
        server_.Get(path, handler);
    }
    // Holds every request to path until release().
    void hold(const std::string& path) {
        server_.Post(path, [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            std::unique_lock lock(mutex_);
            released_.wait(lock, [this] { return isReleased_; });
            res.set_content("{}", "application/json");
        });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            isReleased_ = true;
        }
        released_.notify_all();
    }
    std::vector<Received> received() const {
        std::lock_guard lock(mutex_);
        return received_;
    }

private:
    void record(const httplib::Request& req) {
        std::lock_guard lock(mutex_);
        received_.push_back({req.method, req.path, req.body, req.get_header_value("Content-Type"), req.remote_port});
    }

    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool isReleased_ = false;
    std::vector<Received> received_;
};

// A loopback port nothing listens on.
int closedPort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    close(fd);
    return ntohs(addr.sin_port);
}

// What came back to the caller, and on which queue.
struct Outcome {
    KivoSDK_PhpApi_ReponsePtr reponse;
    std::optional<std::string> failMsg;
    bool onCompletionQueue = false;
};

class Transport : public testing::Test {
protected:
    void SetUp() override { kivo::test::installBackendIdentity(); }
    void TearDown() override { Tool::setTimeoutIntervalForTesting(Tool::defaultTimeoutInterval); }

    using Send = std::function<void(Tool::FinishBlock, Tool::FinishAbnormalBlock)>;
    // Sends and waits for the one callback (never for a timer of its own).
    static Outcome exchange(const Send& send) {
        auto promise = std::make_shared<std::promise<Outcome>>();
        send(
            [promise](const KivoSDK_PhpApi_ReponsePtr& r) {
                promise->set_value({r, std::nullopt, kivo::WorkQueue::httpCompletion().isCurrent()});
            },
            [promise](const std::string& text) {
                promise->set_value({nullptr, text, kivo::WorkQueue::httpCompletion().isCurrent()});
            });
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

    LocalServer server;
    kivo::test::HttpNotificationLog log;
};

TEST_F(Transport, SignedPostArrivesAsFormAndTheReplyOnTheCompletionQueue) {
    server.answer("/api/user/login", R"({"code":200,"msg":"ok","timestamp":1700000009,"result":{"user_id":"42"}})");
    KivoSDK_Heartbeat_Mgr::shareInstance().setServerHeaderUrl(ESeviceType::loginUrl, server.base());

    Json params = {{"name", "a+b"}, {"note", "x&y"}};
    Outcome out = post(ESeviceType::loginUrl, 2, params);

    ASSERT_TRUE(out.reponse) << out.failMsg.value_or("");
    EXPECT_TRUE(out.onCompletionQueue);
    EXPECT_EQ(out.reponse->o_code, 200);
    EXPECT_EQ(out.reponse->o_urlStr, server.base() + "/api/user/login");
    EXPECT_EQ(out.reponse->o_result_dic, (Json{{"user_id", "42"}}));
    ASSERT_EQ(server.received().size(), 1u);
    Received got = server.received()[0];
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.path, "/api/user/login");
    EXPECT_EQ(got.contentType, "application/x-www-form-urlencoded");
    // The body on the wire is the form of the signed parameters, byte for byte.
    EXPECT_EQ(got.body, Tool::dicChangeToForm(KivoSDK_PhpApi_HttpTool_Param::resetHttpPostParam(params,
                                                                                                  ESeviceType::loginUrl)));
    EXPECT_NE(got.body.find("name=a%2Bb&"), std::string::npos);
    EXPECT_NE(got.body.find("note=x%26y&"), std::string::npos);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Transport, ConnectionsAreReusedAndGetHasNoBody) {
    server.answer("/api/common/heartbeat", R"({"code":200,"time":1700000100})");
    std::string url = server.base() + "/api/common/heartbeat";
    for (int i = 0; i < 3; ++i) {
        Outcome out = exchange([&](auto f, auto a) { Tool::getReqWithUrlStr(url, std::move(f), std::move(a)); });
        ASSERT_TRUE(out.reponse) << out.failMsg.value_or("");
        EXPECT_TRUE(out.onCompletionQueue);
        EXPECT_EQ(out.reponse->o_timeStamp, Json(1700000100));
    }
    auto got = server.received();
    ASSERT_EQ(got.size(), 3u);
    for (const auto& r : got) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.body, "");
        EXPECT_EQ(r.contentType, "");
        EXPECT_EQ(r.remotePort, got[0].remotePort) << "a new connection for each request";
    }
}

TEST_F(Transport, ABodyThatIsNotJsonFailsWithTheParseNotification) {
    server.server().Post("/api/translation/google", [](const httplib::Request&, httplib::Response& res) {
        res.status = 502;
        res.set_content("<html>Bad Gateway</html>", "text/html");
    });
    KivoSDK_Heartbeat_Mgr::shareInstance().setServerHeaderUrl(ESeviceType::toolUrl, server.base());
    Outcome out = post(ESeviceType::toolUrl, 35, Json::object());
    ASSERT_TRUE(out.failMsg);
    EXPECT_TRUE(out.onCompletionQueue);
    std::string url = server.base() + "/api/translation/google";
    EXPECT_EQ(out.failMsg->rfind("【Http】【服务端回执-报文格式有误】urlStr:" + url + ",reason:", 0), 0u) << *out.failMsg;
    kivo::WorkQueue::httpCompletion().waitUntilIdle();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"KivoNotification_Response_ParseData_Error reqUrl=" + url}));
}

TEST_F(Transport, TransportFailuresReachTheFailureCallbackAndTheListener) {
    server.hold("/api/user/login/verify");
    struct Case {
        const char* name;
        std::string base;
        double timeout;
        std::string reason;  // a fragment of the failure text
    };
    const Case cases[] = {
        {"time-out", server.base(), 0.3, "imed out"},
        {"connection refused", "http://127.0.0.1:" + std::to_string(closedPort()), 15.0, "connect"},
        // No base URL: the request URL is the bare path.
        {"no base URL", "", 15.0, "/api/user/login/verify"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        Tool::setTimeoutIntervalForTesting(c.timeout);
        KivoSDK_Heartbeat_Mgr::shareInstance().setServerHeaderUrl(ESeviceType::loginUrl, c.base);
        Outcome out = post(ESeviceType::loginUrl, 4, Json::object());
        ASSERT_TRUE(out.failMsg);
        EXPECT_FALSE(out.reponse);
        EXPECT_TRUE(out.onCompletionQueue);
        EXPECT_EQ(out.failMsg->rfind("【Http】【请求失败】urlStr:(null),reason:", 0), 0u) << *out.failMsg;
        EXPECT_NE(out.failMsg->find(c.reason), std::string::npos) << *out.failMsg;
        kivo::WorkQueue::httpCompletion().waitUntilIdle();
        EXPECT_EQ(log.lines(), (std::vector<std::string>{"KivoNotification_Request_Abnormal_Error reqUrl=" + c.base +
                                                         "/api/user/login/verify"}));
    }
    EXPECT_EQ(server.received().size(), 1u);
}

}  // namespace
