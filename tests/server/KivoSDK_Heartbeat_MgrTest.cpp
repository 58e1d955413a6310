/*
 * Checks how each service gets its base URL, from the configured candidates to the address served
 * before any probe has won, and when a probe round may start. Two tests cover the conversions
 * between failed URLs, service names and service values. The other two write a configuration into
 * the bundle, call initData() on the shared manager and inspect the heartbeats it built, so the
 * configuration has to be written first. Rounds are ended by moving the test clock, not by
 * waiting.
 */
#include "server/KivoSDK_Heartbeat_Mgr.h"

#include <gtest/gtest.h>

#include "core/KivoNotifications.h"
#include "core/config/KivoSDK_Cofing.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using Mgr = KivoSDK_Heartbeat_Mgr;

namespace {

// Nothing listens here, so every probe fails at once without leaving the machine.
const std::string kClosed = "http://127.0.0.1:1";

// A null httpUrl leaves the key out of the file altogether, which gives the missing-dictionary
// test its case. The reload has to follow the write, since it is what makes the configuration
// class see the new file.
void writeConfig(const Json& httpUrl, const Json& traceUrls) {
    Json config = {{"KivoSDK_AppInfo", kivo::test::testAppInfo()}, {"KivoSDK_HttpTraceUrl", traceUrls}};
    if (!httpUrl.is_null()) config["KivoSDK_HttpUrl"] = httpUrl;
    kivo::test::writeBundleFile("KivoSDKConfig.plist", *kivo::writeXmlPropertyList(config));
    KivoSDK_Cofing::reloadForTesting();
}

TEST(HeartbeatMgr, FailedUrlPicksTheServiceToProbe) {
    struct Case {
        std::string url;
        std::optional<ESeviceType> service;
    };
    // The match is finer than the first path segment: game_trace/step_report belongs to the trace
    // service but game_trace/sdk_step_report to none, and common/sms to login but common/heartbeat
    // to none. Since heartbeat URLs map to no service, a failed probe does not itself name a
    // service to probe.
    const Case cases[] = {
        {"http://h/api/recharge/create", ESeviceType::payUrl},
        {"http://h/api/recharge/SubNotify/apple", ESeviceType::payUrl},
        {"http://h/api/translation/google", ESeviceType::toolUrl},
        {"http://h/api/game_trace/step_report", ESeviceType::traceUrl},
        {"http://h/api/common/sms/sendLoginSmsCode", ESeviceType::loginUrl},
        {"http://h/api/user/login", ESeviceType::loginUrl},
        {"http://h/api/Ip", std::nullopt},
        {"http://h/api/game_trace/sdk_step_report", std::nullopt},
        {"http://h/api/common/heartbeat", std::nullopt},
        {"http://h/api/game_trace/heartbeat", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Mgr::seviceTypeForFailedUrl(c.url), c.service);
    }
}

TEST(HeartbeatMgr, ServiceNamesBothWays) {
    // The position in this array is the enum value, so the order must follow ESeviceType from 0 to
    // 3.
    const char* names[] = {"loginUrl", "payUrl", "toolUrl", "traceUrl"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Mgr::ESeviceTypeToString(static_cast<ESeviceType>(i)), names[i]);
        EXPECT_EQ(Mgr::StringToESeviceType(names[i]), static_cast<ESeviceType>(i));
    }
    EXPECT_EQ(Mgr::ESeviceTypeToString(static_cast<ESeviceType>(4)), "");
    // An unknown name falls back to loginUrl, so a caller cannot tell it from the real name. The
    // opposite direction gives an empty string for a value out of range, and so does the URL
    // lookup.
    EXPECT_EQ(Mgr::StringToESeviceType("nope"), ESeviceType::loginUrl);
    EXPECT_EQ(Mgr::shareInstance().getServerHeaderUrl(static_cast<ESeviceType>(-1)), "");
}

TEST(HeartbeatMgr, CandidatesComeFromEverySetInOrderAndSetsLackingAKeyAreSkipped) {
    // Set two has no payUrl and a number for its toolUrl, and set three is not a dictionary. Each
    // gap drops just the affected candidate: login keeps l1 and l2, while pay and tool keep one
    // address each.
    Json sets = {
        {"one", {{"loginUrl", kClosed + "/l1"}, {"payUrl", kClosed + "/p1"}, {"toolUrl", kClosed + "/t1"}}},
        {"two", {{"loginUrl", kClosed + "/l2"}, {"toolUrl", 5}}},
        {"three", "not a set"}};
    writeConfig(sets, Json::array({kClosed + "/tr"}));
    auto& mgr = Mgr::shareInstance();
    mgr.initData();
    mgr.initData();  // once

    EXPECT_EQ(mgr.heartbeat(ESeviceType::loginUrl)->o_httpUrlArr(),
              (std::vector<std::string>{kClosed + "/l1", kClosed + "/l2"}));
    EXPECT_EQ(mgr.heartbeat(ESeviceType::payUrl)->o_httpUrlArr(), std::vector<std::string>{kClosed + "/p1"});
    EXPECT_EQ(mgr.heartbeat(ESeviceType::toolUrl)->o_httpUrlArr(), std::vector<std::string>{kClosed + "/t1"});
    EXPECT_EQ(mgr.heartbeat(ESeviceType::traceUrl)->o_heartbeatType(), 22);
    EXPECT_EQ(mgr.heartbeat(ESeviceType::payUrl)->o_heartbeatType(), 0);
    // Until a round has a winner, the first candidate serves.
    EXPECT_EQ(mgr.getServerHeaderUrl(ESeviceType::loginUrl), kClosed + "/l1");
    EXPECT_EQ(mgr.getServerHeaderUrl(ESeviceType::traceUrl), kClosed + "/tr");
    // initData() has already started a round for all four services, without a separate
    // startHeartBeat().
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(mgr.heartbeat(static_cast<ESeviceType>(i))->o_isHeartbeat());

    // Let every probe fail, then the round's time-out frees the probes.
    kivo::test::clock().advance(1);
    // Failures are delivered on this queue. Draining it first means the round's end, reached by
    // the next clock step, finds them already handled.
    kivo::WorkQueue::httpCompletion().waitUntilIdle();
    // The extra 0.01 puts the clock just past the end of the cycle, so the round's timer is due.
    kivo::test::clock().advance(KivoSDK_Heartbeat::cycleSeconds + 0.01);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(mgr.heartbeat(static_cast<ESeviceType>(i))->o_isHeartbeat());
}

TEST(HeartbeatMgr, MissingBaseUrlDictionaryIsAConfigurationErrorAndLeavesServicesWithoutCandidates) {
    writeConfig(nullptr, Json::array({kClosed}));
    // Capturing has to begin before initData(), which prints the error while it reads the
    // configuration.
    kivo::test::ConsoleCapture console;
    auto& mgr = Mgr::shareInstance();
    mgr.initData();
    EXPECT_TRUE(console.contains("KivoError-->HttpUrl为空 请确认是否有配置"));
    for (auto type : {ESeviceType::loginUrl, ESeviceType::payUrl, ESeviceType::toolUrl}) {
        EXPECT_FALSE(mgr.heartbeat(type)->o_isInit());
        EXPECT_EQ(mgr.getServerHeaderUrl(type), "");
        // A failure of such a service asks for a round that cannot start.
        mgr.heartbeat(type)->startHeartBeat();
        EXPECT_FALSE(mgr.heartbeat(type)->o_isHeartbeat());
    }
    // Trace addresses come from a list under their own key, so the missing dictionary does not
    // affect them.
    EXPECT_EQ(mgr.getServerHeaderUrl(ESeviceType::traceUrl), kClosed);
    // A bare path is what a request without a base URL reports as its address. It maps to the
    // login service, which has no candidates, so the notification must not start a round either.
    kivo::NotificationCenter::defaultCenter().post(
        KivoNotification_Request_Abnormal_Error, {},
        kivo::UserInfo{{"reqUrl", std::string("/api/user/login")}});
    EXPECT_FALSE(mgr.heartbeat(ESeviceType::loginUrl)->o_isHeartbeat());
}

}  // namespace
