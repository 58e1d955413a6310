// The HTTP client against kivo-sandbox on loopback: transfers beyond what one host takes at a time
// wait in the client and still run, a client that goes away fails whatever it still holds, and
// waiting for the client ends once every completion is queued.
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/SandboxBackend.h"
#include "tests/support/TestEnvironment.h"

using kivo::HttpClient;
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

}  // namespace
