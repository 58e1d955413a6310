// The HTTP client against kivo-sandbox on loopback: transfers beyond what one host takes at a time
// wait in the client and still run, a client that goes away fails whatever it still holds, and
// waiting for the client ends once every completion is queued. Against a hostile server of the
// test's own: each request goes out once, and bodies are capped.
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <condition_variable>
#include <future>
#include <map>
#include <mutex>

#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/Recorders.h"
#include "tests/support/SandboxBackend.h"
#include "tests/support/TestEnvironment.h"

using kivo::HttpClient;
using kivo::test::LoopbackHttpServer;
using kivo::test::SandboxBackend;

namespace {

// Far more transfers than the host's connections and the client's window together.
constexpr int kCount = 40;

struct Tally {
    std::mutex mutex;
    std::condition_variable changed;
    int ok = 0;
    int failed = 0;
    std::vector<std::string> errors;

    HttpClient::Completion completion() {
        return [this](std::string data, std::optional<kivo::HttpURLResponse> response,
                      std::optional<kivo::HttpError> error) {
            std::lock_guard lock(mutex);
            if (!error && response && response->statusCode == 200 &&
                data.find("\"code\":200") != std::string::npos) {
                ++ok;
            } else {
                ++failed;
                errors.push_back(error ? error->description : data);
            }
            changed.notify_all();
        };
    }
    bool waitForAll() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(30), [&] { return ok + failed == kCount; });
    }
};

class HttpClientTest : public testing::Test {
protected:
    HttpClientTest()
        : sandbox(kivo::test::writeBundleFile(
              "KivoSDKConfig.plist",
              *kivo::writeXmlPropertyList(SandboxBackend::testConfig("http://127.0.0.1:1")))) {
        SandboxBackend::Script hold;
        hold.path = "/api/common/heartbeat";
        hold.hold = true;
        hold.times = 0;
        sandbox.script(hold);
    }

    void sendAll(HttpClient& client, Tally& tally) {
        for (int i = 0; i < kCount; ++i) {
            kivo::HttpRequest request;
            request.url = sandbox.baseUrl() + "/api/common/heartbeat";
            client.send(request, tally.completion());
        }
    }

    SandboxBackend sandbox;
};

TEST_F(HttpClientTest, TransfersBeyondWhatTheHostTakesWaitTheirTurnAndAllComplete) {
    kivo::WorkQueue completions("test.http.completion", 1);
    HttpClient client(completions);
    Tally tally;
    sendAll(client, tally);

    // The backend lets each batch go once it has arrived; every transfer reaches it exactly once.
    int released = 0;
    while (released < kCount) {
        int batch = sandbox.release(1);
        ASSERT_GT(batch, 0);
        EXPECT_LE(batch, HttpClient::maxConnectionsPerHost);
        released += batch;
    }
    ASSERT_TRUE(tally.waitForAll());
    EXPECT_EQ(tally.ok, kCount) << (tally.errors.empty() ? "" : tally.errors.front());
    EXPECT_EQ(released, kCount);
}

TEST_F(HttpClientTest, AClientThatGoesAwayFailsWhatItStillHolds) {
    kivo::WorkQueue completions("test.http.completion", 1);
    Tally tally;
    {
        HttpClient client(completions);
        sendAll(client, tally);
    }
    ASSERT_TRUE(tally.waitForAll());
    EXPECT_EQ(tally.failed, kCount);
    for (const auto& e : tally.errors) EXPECT_EQ(e, "cancelled");
}

TEST_F(HttpClientTest, WaitingForTheClientEndsOnceEveryCompletionIsQueuedNotRun) {
    kivo::WorkQueue completions("test.http.completion", 1);
    HttpClient client(completions);
    EXPECT_TRUE(client.waitUntilIdle(0));

    // The completion queue is kept busy, so the completion can be queued but not run.
    std::mutex gate;
    std::unique_lock closed(gate);
    completions.async([&gate] { std::lock_guard wait(gate); });

    Tally tally;
    kivo::HttpRequest request;
    request.url = sandbox.baseUrl() + "/api/common/heartbeat";
    client.send(request, tally.completion());
    EXPECT_EQ(client.transfersInFlight(), 1u);
    ASSERT_EQ(sandbox.release(1), 1);
    ASSERT_TRUE(client.waitUntilIdle(30));
    EXPECT_EQ(client.transfersInFlight(), 0u);
    {
        std::lock_guard lock(tally.mutex);
        EXPECT_EQ(tally.ok + tally.failed, 0);
    }

    closed.unlock();
    completions.waitUntilIdle();
    std::lock_guard lock(tally.mutex);
    EXPECT_EQ(tally.ok, 1) << (tally.errors.empty() ? "" : tally.errors.front());
}

// One exchange on a client of the test's own, waited for.
struct Exchange {
    std::string data;
    std::optional<kivo::HttpURLResponse> response;
    std::optional<kivo::HttpError> error;
};

Exchange exchange(HttpClient& client, kivo::HttpRequest request) {
    auto promise = std::make_shared<std::promise<Exchange>>();
    client.send(std::move(request), [promise](std::string data, auto response, auto error) {
        promise->set_value({std::move(data), std::move(response), std::move(error)});
    });
    auto future = promise->get_future();
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "no completion";
        return {};
    }
    return future.get();
}

kivo::HttpRequest post(const std::string& url) {
    kivo::HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.body = "order=1";
    return request;
}

// A server that reads a request and closes the connection without answering may have acted on it:
// the request is not sent again on a fresh connection, the exchange fails, and connections to a
// healthy server are still reused.
TEST(HttpClientOnce, ARequestWhoseConnectionClosesUnansweredIsNotSentAgain) {
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& r) -> std::optional<std::string> {
        if (r.target == "/close") return std::nullopt;
        return LoopbackHttpServer::answer(200, R"({"code":200})");
    });
    kivo::WorkQueue completions("test.http.once", 1);
    HttpClient client(completions);

    EXPECT_FALSE(exchange(client, post(server.baseUrl() + "/ok")).error);
    // On the connection the first one left open.
    Exchange closed = exchange(client, post(server.baseUrl() + "/close"));
    ASSERT_TRUE(closed.error);
    EXPECT_FALSE(closed.response);
    EXPECT_EQ(closed.error->failingUrl, server.baseUrl() + "/close");
    EXPECT_FALSE(exchange(client, post(server.baseUrl() + "/ok")).error);
    EXPECT_FALSE(exchange(client, post(server.baseUrl() + "/ok")).error);

    std::vector<std::string> targets;
    for (const auto& r : server.requests()) targets.push_back(r.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/ok", "/close", "/ok", "/ok"}));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[1].connection, requests[0].connection) << "the first connection was reused";
    EXPECT_EQ(requests[3].connection, requests[2].connection) << "the healthy connection was reused";
}

// Redirects are followed, a 307 sending the same request to its new address, up to 16 of them.
TEST(HttpClientOnce, RedirectsAreFollowedUpToSixteen) {
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& r) -> std::optional<std::string> {
        if (r.target == "/moved") return LoopbackHttpServer::answer(307, "", {"Location: /ok"});
        if (r.target == "/loop") return LoopbackHttpServer::answer(307, "", {"Location: /loop"});
        return LoopbackHttpServer::answer(200, r.body);
    });
    kivo::WorkQueue completions("test.http.redirects", 1);
    HttpClient client(completions);

    Exchange moved = exchange(client, post(server.baseUrl() + "/moved"));
    ASSERT_FALSE(moved.error) << moved.error->description;
    EXPECT_EQ(moved.data, "order=1");
    ASSERT_TRUE(moved.response);
    EXPECT_EQ(moved.response->url, server.baseUrl() + "/ok");
    EXPECT_TRUE(exchange(client, post(server.baseUrl() + "/loop")).error);

    std::map<std::string, int> arrivals;
    for (const auto& r : server.requests()) ++arrivals[r.target];
    EXPECT_EQ(arrivals, (std::map<std::string, int>{{"/moved", 1}, {"/ok", 1}, {"/loop", 17}}));
}

// The body is collected up to the request's cap once decoded, however small it is on the wire; past
// it the exchange fails with one console line naming the address without its query.
TEST(HttpClientCap, ABodyOverTheCapOnceDecodedEndsTheExchange) {
    constexpr size_t kCap = 64 * 1024;
    const std::string atCap = std::string(kCap, 'a');
    const std::string overCap = atCap + "a";
    auto gzip = [](const std::string& text) {
        z_stream z{};
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
        std::string out(deflateBound(&z, uLong(text.size())), '\0');
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
        z.avail_in = uInt(text.size());
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        deflate(&z, Z_FINISH);
        out.resize(z.total_out);
        deflateEnd(&z);
        return out;
    };
    LoopbackHttpServer server([&](const LoopbackHttpServer::Request& r) -> std::optional<std::string> {
        if (r.target.rfind("/gzip-over", 0) == 0)
            return LoopbackHttpServer::answer(200, gzip(overCap), {"Content-Encoding: gzip"});
        if (r.target.rfind("/plain-over", 0) == 0) return LoopbackHttpServer::answer(200, overCap);
        return LoopbackHttpServer::answer(200, gzip(atCap), {"Content-Encoding: gzip"});
    });
    kivo::WorkQueue completions("test.http.cap", 1);
    HttpClient client(completions);
    auto get = [&](const std::string& target) {
        kivo::HttpRequest request;
        request.url = server.baseUrl() + target;
        request.maxBodyBytes = kCap;
        return exchange(client, request);
    };

    Exchange whole = get("/at-cap");
    EXPECT_FALSE(whole.error);
    EXPECT_EQ(whole.data, atCap);
    for (const std::string target : {"/gzip-over", "/plain-over"}) {
        SCOPED_TRACE(target);
        kivo::test::ConsoleCapture console;
        Exchange over = get(target + "?token=s3cret");
        ASSERT_TRUE(over.error);
        EXPECT_TRUE(over.data.empty());
        EXPECT_EQ(console.lines(),
                  (std::vector<std::string>{"HTTP: the answer of " + server.baseUrl() + target +
                                            " is larger than 65536 bytes; transfer ended"}));
    }
    EXPECT_LT(gzip(overCap).size(), 1024u) << "small on the wire";
}

}  // namespace
