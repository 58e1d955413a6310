// Base-URL probing and the server clock against kivo-sandbox.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/KivoSDK_Mgr_UserInfo.h"
#include "core/config/KivoSDK_Cofing.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/PropertyList.h"
#include "platform/net/HttpClient.h"
#include "platform/uikit/UIApplication.h"
#include "server/KivoSDK_Heartbeat_Mgr.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"
#include "server/KivoSDK_PhpApi_HttpTool_Listener.h"
#include "server/KivoSDK_Server_IP.h"
#include "server/KivoSDK_Server_TimeStamp.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Polling.h"
#include "tests/support/Recorders.h"
#include "tests/support/SandboxBackend.h"

using kivo::Json;
using kivo::test::SandboxBackend;
using Mgr = KivoSDK_Heartbeat_Mgr;

namespace {

using kivo::test::eventually;

std::string writeSandboxConfig() {
    // The sandbox reads its identities from here; the SDK gets its own candidates afterwards.
    return kivo::test::writeBundleFile(
        "KivoSDKConfig.plist",
        kivo::writeXmlPropertyList(SandboxBackend::testConfig("http://127.0.0.1:1")).value_or(""));
}

// A base URL nobody answers.
const std::string kClosed = "http://127.0.0.1:1";

class Probing : public testing::Test {
protected:
    void SetUp() override {
        kivo::test::writeBundleFile(
            "Info.plist", *kivo::writeXmlPropertyList(Json{{"CFBundleIdentifier", "com.palisk.demo"}}));
        kivo::Bundle::reload();
        // Until the clock is fetched, requests are signed with the device's time: agree on it.
        sandbox.pinTime(static_cast<int64_t>(clock.now()));
    }

    std::string base() const { return sandbox.baseUrl(); }

    // The SDK's configuration: the sandbox's identities with these base-URL sets.
    void useSets(const Json& sets) {
        Json config = SandboxBackend::testConfig(base());
        config["KivoSDK_HttpUrl"] = sets;
        kivo::test::writeBundleFile("KivoSDKConfig.plist", *kivo::writeXmlPropertyList(config));
        KivoSDK_Cofing::reloadForTesting();
    }

    std::vector<std::string> events(int code) const {
        std::vector<std::string> out;
        for (const auto& e : bus.withCode(code)) out.push_back(e.text);
        return out;
    }
    size_t eventsFor(int code, int service) const {
        size_t n = 0;
        for (const auto& text : events(code)) {
            if (text.find("ESeviceType:->" + std::to_string(service) + ",") != std::string::npos) ++n;
        }
        return n;
    }

    static KivoSDK_PhpApi_ReponsePtr post(ESeviceType type, int32_t api,
                                          std::function<void()> inCallback = {}) {
        auto promise = std::make_shared<std::promise<KivoSDK_PhpApi_ReponsePtr>>();
        KivoSDK_PhpApi_HttpTool::postReqWithSeviceType(
            type, api, Json::object(),
            [promise, inCallback](const KivoSDK_PhpApi_ReponsePtr& r) {
                if (inCallback) inCallback();
                promise->set_value(r);
            },
            [promise](const std::string&) { promise->set_value(nullptr); });
        auto future = promise->get_future();
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) return nullptr;
        // What the transport posts after the callback.
        kivo::WorkQueue::httpCompletion().waitUntilIdle();
        return future.get();
    }

    kivo::ManualClock& clock = kivo::test::clock();
    SandboxBackend sandbox{writeSandboxConfig()};
    kivo::test::EventBusRecorder bus;
};

TEST_F(Probing, TheFirstSuccessWinsAndAFailedRoundKeepsTheBaseUrl) {
    const std::string slow = base() + "/slow";
    // Held until every other probe has been answered, however late the transport sends them.
    sandbox.script(
        {.path = "/slow/api/common/heartbeat", .body = R"({"code":200,"msg":"success"})", .hold = true});
    useSets({{"a", {{"loginUrl", kClosed}, {"payUrl", base()}, {"toolUrl", base()}}},
             {"b", {{"loginUrl", slow}}},
             {"c", {{"loginUrl", base()}}}});
    auto& mgr = Mgr::shareInstance();
    mgr.initData();
    auto login = mgr.heartbeat(ESeviceType::loginUrl);
    EXPECT_EQ(mgr.getServerHeaderUrl(ESeviceType::loginUrl), kClosed);  // the first candidate, until a winner
    ASSERT_TRUE(eventually([&] {
        return sandbox.requests("/api/common/heartbeat").size() == 3 &&
               sandbox.requests("/api/game_trace/heartbeat").size() == 1 &&
               kivo::HttpClient::shared().transfersInFlight() == 1;
    }));
    EXPECT_EQ(eventsFor(10231, 0), 0u) << "the round ended before the slow answer";
    EXPECT_EQ(sandbox.release(), 1);

    // The round ends at its last answer (the slow one), long before its time-out.
    ASSERT_TRUE(eventually([&] { return eventsFor(10231, 0) == 1; }));
    EXPECT_EQ(mgr.getServerHeaderUrl(ESeviceType::loginUrl), base());
    EXPECT_EQ(events(10231).size(), 4u);  // every service found its server
    EXPECT_EQ(mgr.getServerHeaderUrl(ESeviceType::traceUrl), base());
    ASSERT_EQ(eventsFor(10232, 0), 1u);
    EXPECT_EQ(events(10232).front().rfind("【SDK Heartbeat】【Fail】ESeviceType:->0,reqUrlStr:->" + kClosed +
                                              "/api/common/heartbeat,error_msg:->【Http】【请求失败】",
                                          0),
              0u)
        << events(10232).front();
    EXPECT_NE(std::find(events(10231).begin(), events(10231).end(),
                        "【SDK Heartbeat】【Suc】ESeviceType:->0,reqUrlStr:->" + base()),
              events(10231).end());
    // Each probe is signed for its service; its own time stamp is replaced by the server time.
    for (const Json& r : sandbox.requests("/api/common/heartbeat")) {
        EXPECT_EQ(r["signature"], "ok") << r.dump();
        EXPECT_EQ(r["fields"]["game_id"], SandboxBackend::kTraceAppId);
    }
    ASSERT_EQ(sandbox.requests("/api/game_trace/heartbeat").size(), 1u);
    EXPECT_EQ(sandbox.requests("/api/game_trace/heartbeat")[0]["signature"], "ok");

    // Busy until the 15 seconds are over: a failure meanwhile asks for nothing.
    EXPECT_TRUE(login->o_isHeartbeat());
    sandbox.clearRequests();
    KivoSDK_PhpApi_HttpTool_Listener::sendRequestAbnormalErrorNotification(base() + "/api/user/login");
    clock.advance(KivoSDK_Heartbeat::cycleSeconds - 0.5);
    EXPECT_TRUE(login->o_isHeartbeat());
    clock.advance(0.51);  // the delay is whole nanoseconds of a float product, a hair over 15 s
    EXPECT_FALSE(login->o_isHeartbeat());
    EXPECT_TRUE(sandbox.requests("/api/common/heartbeat").empty());

    // Every candidate fails this time: the base URL stays.
    sandbox.pinTime(static_cast<int64_t>(clock.now()));
    sandbox.script({.path = "/api/common/heartbeat", .body = R"({"code":500,"msg":"down"})"});
    sandbox.script({.path = "/slow/api/common/heartbeat", .body = R"({"code":0})"});
    KivoSDK_PhpApi_HttpTool_Listener::sendRequestAbnormalErrorNotification(
        base() + "/api/common/sms/sendLoginSmsCode");
    EXPECT_TRUE(login->o_isHeartbeat());
    ASSERT_TRUE(eventually([&] { return eventsFor(10232, 0) == 4; }));
    EXPECT_EQ(mgr.getServerHeaderUrl(ESeviceType::loginUrl), base());
    EXPECT_EQ(eventsFor(10231, 0), 1u);
    auto fails = events(10232);
    EXPECT_NE(std::find(fails.begin(), fails.end(),
                        "【SDK Heartbeat】【Fail】ESeviceType:->0,reqUrlStr:->" + base() +
                            "/api/common/heartbeat,error_msg:->500-down"),
              fails.end());
    clock.advance(KivoSDK_Heartbeat::cycleSeconds + 0.01);
    EXPECT_FALSE(login->o_isHeartbeat());
    EXPECT_EQ(mgr.getServerHeaderUrl(ESeviceType::loginUrl), base());
}

TEST_F(Probing, ARoundThatTimesOutKeepsTheBaseUrlAndLateAnswersChangeNothing) {
    // Marked with its own time stamp, so its arrival shows as the last reply's.
    sandbox.script({.path = "/late/api/common/heartbeat", .body = R"({"code":200,"_":12345})", .hold = true});
    useSets({{"a", {{"loginUrl", kClosed}, {"payUrl", base() + "/late"}, {"toolUrl", base()}}}});
    auto& mgr = Mgr::shareInstance();
    mgr.initData();
    // The time-out comes before the only healthy answer, which is held until then.
    clock.advance(KivoSDK_Heartbeat::cycleSeconds + 0.01);
    EXPECT_FALSE(mgr.heartbeat(ESeviceType::payUrl)->o_isHeartbeat());
    // Released once every other probe is answered, so that its time stamp is the last one.
    ASSERT_TRUE(eventually([] { return kivo::HttpClient::shared().transfersInFlight() == 1; }));
    EXPECT_EQ(sandbox.release(), 1);
    ASSERT_TRUE(eventually([] { return KivoSDK_PhpApi_Reponse::getKivoSDK_SeverTime() == Json(12345); }));
    EXPECT_EQ(mgr.getServerHeaderUrl(ESeviceType::payUrl), base() + "/late");
    EXPECT_EQ(eventsFor(10231, 1), 0u);
}

TEST_F(Probing, ABodyThatIsNotJsonPostsTheParseNotificationAndProbesAgain) {
    useSets({{"a", {{"loginUrl", base()}, {"payUrl", base()}, {"toolUrl", base()}}}});
    auto& mgr = Mgr::shareInstance();
    mgr.initData();
    ASSERT_TRUE(eventually([&] { return events(10231).size() == 4; }));
    clock.advance(KivoSDK_Heartbeat::cycleSeconds + 0.01);
    sandbox.clearRequests();

    kivo::test::HttpNotificationLog log;
    sandbox.script({.path = "/api/user/login", .body = "<html>busy</html>"});
    EXPECT_EQ(post(ESeviceType::loginUrl, 2), nullptr);  // the failure callback
    EXPECT_EQ(log.lines(), std::vector<std::string>{"KivoNotification_Response_ParseData_Error reqUrl=" +
                                                    base() + "/api/user/login"});
    ASSERT_TRUE(eventually([&] { return sandbox.requests("/api/common/heartbeat").size() == 1; }));
    EXPECT_TRUE(mgr.heartbeat(ESeviceType::loginUrl)->o_isHeartbeat());
    EXPECT_FALSE(mgr.heartbeat(ESeviceType::payUrl)->o_isHeartbeat());
    ASSERT_TRUE(eventually([&] { return eventsFor(10231, 0) == 2; }));
}

TEST_F(Probing, TheClockFollowsASignTimeOutReply) {
    useSets({{"a", {{"loginUrl", base()}, {"payUrl", base()}, {"toolUrl", base()}}}});
    // No probing here: the services are pointed at the sandbox by hand.
    Mgr::shareInstance().setServerHeaderUrl(ESeviceType::loginUrl, base());
    Mgr::shareInstance().setServerHeaderUrl(ESeviceType::toolUrl, base());
    auto& serverClock = KivoSDK_Server_TimeStamp::shareInstance();
    serverClock.initData();

    // The backend is a day ahead, and its clock fetch is held until both rejections are in.
    const int64_t ahead = static_cast<int64_t>(clock.now()) + 86400;
    sandbox.pinTime(ahead);
    sandbox.script({.path = "/api/common/heartbeat",
                    .body = R"({"code":200,"timestamp":)" + std::to_string(ahead + 2000) + "}",
                    .hold = true});
    std::string timeInCallback;
    auto rejected = post(ESeviceType::toolUrl, 1, [&] { timeInCallback = serverClock.getServerTime(); });
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->o_code, 10022);
    // Corrected before the caller hears of the rejection, and ticking from there.
    EXPECT_EQ(timeInCallback, std::to_string(ahead));
    EXPECT_TRUE(serverClock.isTicking());
    EXPECT_TRUE(serverClock.o_loading());

    // A second rejection while the fetch runs corrects again and fetches no second time.
    sandbox.pinTime(ahead + 1000);
    auto again = post(ESeviceType::toolUrl, 1);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->o_code, 10022);
    EXPECT_EQ(serverClock.getServerTime(), std::to_string(ahead + 1000));

    EXPECT_EQ(sandbox.release(), 1);
    ASSERT_TRUE(eventually([&] { return !serverClock.o_loading(); }));
    auto fetches = sandbox.requests("/api/common/heartbeat");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0]["method"], "GET");
    EXPECT_EQ(serverClock.getServerTime(), std::to_string(ahead + 2000));
    clock.advance(5);
    EXPECT_EQ(serverClock.getServerTime(), std::to_string(ahead + 2005));

    // Signed with the corrected clock, the request goes through.
    sandbox.pinTime(ahead + 2005);
    auto accepted = post(ESeviceType::toolUrl, 1);
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->o_code, 200);
    auto ips = sandbox.requests("/api/Ip");
    ASSERT_EQ(ips.size(), 3u);
    EXPECT_EQ(ips[2]["fields"]["timestamp"], std::to_string(ahead + 2005));
}

TEST_F(Probing, ActivationFetchesTheClockAndAReplyWithoutATimeSetsNothing) {
    Mgr::shareInstance().setServerHeaderUrl(ESeviceType::loginUrl, base());
    auto& serverClock = KivoSDK_Server_TimeStamp::shareInstance();
    serverClock.initData();
    sandbox.script({.path = "/api/common/heartbeat", .body = R"({"code":200,"timestamp":0})"});
    kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationDidBecomeActiveNotification);
    ASSERT_TRUE(eventually([&] { return !serverClock.o_loading(); }));
    EXPECT_FALSE(serverClock.isTicking());

    sandbox.pinTime(1800000000);
    kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationDidBecomeActiveNotification);
    ASSERT_TRUE(eventually([&] { return !serverClock.o_loading(); }));
    EXPECT_EQ(serverClock.getServerTime(), "1800000000");
    EXPECT_TRUE(serverClock.isTicking());
    EXPECT_EQ(sandbox.requests("/api/common/heartbeat").size(), 2u);
}

}  // namespace

namespace {

TEST_F(Probing, TheClientIpIsFetchedAtStartOnReadWhileUnknownAndOnNetworkChanges) {
    Mgr::shareInstance().setServerHeaderUrl(ESeviceType::toolUrl, base());
    auto& service = KivoSDK_Server_IP::shareInstance();
    EXPECT_FALSE(service.getHttpIPObj());  // not initialised yet

    // The first fetch fails: the record stays empty, and reading it asks again.
    sandbox.script({.path = "/api/Ip", .body = R"({"code":500,"msg":"busy"})"});
    service.initData();
    ASSERT_TRUE(eventually([&] { return !service.o_loading(); }));
    auto empty = service.getHttpIPObj();
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->ip);
    ASSERT_TRUE(eventually([&] { return !service.o_loading() && service.getHttpIPObj()->ip.has_value(); }));
    auto model = *service.getHttpIPObj();
    EXPECT_EQ(model.ip, "127.0.0.1");
    EXPECT_EQ(model.city, "Singapore");
    EXPECT_EQ(model.region, "SG");
    EXPECT_EQ(KivoSDK_Mgr_UserInfo::ShareInstance().o_kivo_nation(), "Singapore");
    for (const Json& r : sandbox.requests("/api/Ip")) EXPECT_EQ(r["signature"], "ok");
    EXPECT_EQ(sandbox.requests("/api/Ip").size(), 2u);

    // A known IP is not fetched on reading, only on a network change.
    service.getHttpIPObj();
    KivoSDK_PhpApi_HttpTool_Listener::sendnetworkChangeNotification(2);
    ASSERT_TRUE(eventually([&] { return !service.o_loading(); }));
    EXPECT_EQ(sandbox.requests("/api/Ip").size(), 3u);
}

}  // namespace
