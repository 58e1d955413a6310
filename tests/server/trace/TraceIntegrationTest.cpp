// The trace messages, the step reporter and the failed-report queue through the real transport,
// against kivo-sandbox.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Component_Msg_Event_Tool.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_Expand.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_file_Expand.h"
#include "server/trace/KivoSDK_Event_internal_processor.h"
#include "tests/server/SandboxClient.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Polling.h"

using kivo::Json;
using kivo::test::SandboxBackend;
using kivo::test::SandboxClient;
using Queue = KivoSDK_Event_Msg_game_trace_Expand;

namespace {

using kivo::test::eventually;

// Gives empty text when the value is not an object, the key is missing or the entry is not a
// string. A number such as 42 therefore also comes back as "", and callers that need a real value
// must check for it.
std::string text(const Json& value, const char* key) {
    return value.is_object() && value.contains(key) && value[key].is_string() ? value[key].get<std::string>()
                                                                              : "";
}

// Runs the trace messages against a sandbox backend that records the requests it receives. A test
// acts through SandboxClient::deal or the SDK's own notifications, then reads the recorded
// requests by path, together with the sandbox's verdict on their signature.
class TraceIntegration : public testing::Test {
protected:
    // The base URL is set here by hand because these tests do not run the SDK's start-up. The
    // messages are registered by class name for the same reason; the start-up test at the end does
    // without both.
    void SetUp() override {
        pointTraceAt(client.sandbox().baseUrl());
        SandboxClient::registerDealers({"KivoSDK_Event_Msg_trace_gameActivate",
                                        "KivoSDK_Event_Msg_trace_gameStep", "KivoSDK_Event_Msg_trace_gameErr",
                                        "KivoSDK_Event_Msg_trace_gameAd",
                                        "KivoSDK_Event_Msg_trace_reReportEnable"});
    }

    // Can be called again in the middle of a test: the resend test uses it to cut the service off
    // and later to bring it back.
    static void pointTraceAt(const std::string& baseUrl) {
        KivoSDK_Heartbeat_Mgr::shareInstance().setServerHeaderUrl(ESeviceType::traceUrl, baseUrl);
    }

    SandboxBackend& sandbox() { return client.sandbox(); }

    SandboxClient client;
};

TEST_F(TraceIntegration, EachReportReachesTheTraceServiceSignedWithTheDeviceInformation) {
    struct Case {
        const char* subOrder;
        const char* path;
        const char* success;
    };
    // Each row has its own path, so exactly one recorded request per path is expected although the
    // sandbox lives through the whole loop.
    const Case cases[] = {
        {"gameActivate", "/api/game_trace/activate_report", "游戏激活上报-统计成功"},
        {"gameStep", "/api/game_trace/step_report", "游戏节点上报-统计成功"},
        {"gameErr", "/api/game_trace/err_report", "游戏异常上报-统计成功"},
        {"gameAd", "/api/game_trace/ad_cash", "广告变现数据上报-统计成功"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subOrder);
        // Passes a version of its own on purpose, to see that the device information fills in
        // around the caller's fields without replacing one.
        auto answer = SandboxClient::deal("trace", c.subOrder, R"({"role":"r1","version":"9.0"})");
        EXPECT_TRUE(answer.success) << answer.code << " " << answer.text.value_or("");
        EXPECT_EQ(answer.text, c.success);
        Json sent = sandbox().requests(c.path);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0]["signature"], "ok");
        EXPECT_EQ(sent[0]["code"], 1);
        const Json& fields = sent[0]["fields"];
        EXPECT_EQ(fields["role"], "r1");
        EXPECT_EQ(fields["version"], "9.0") << "the caller's value wins";
        EXPECT_EQ(fields["game_id"], SandboxBackend::kTraceAppId);
        EXPECT_EQ(fields["app_id"], SandboxBackend::kTraceAppId);
        EXPECT_EQ(fields["udid"], KivoSDK_Tool_SysInfo::getUUID());
        EXPECT_EQ(fields["bundleId"], "com.palisk.demo");
    }
    // step_info is JSON held as text inside a field, so it has to be parsed a second time. Only
    // the step report is looked at for it.
    Json stepInfo = *KivoSDK_Tool::getJsonWithStr(
        text(sandbox().requests("/api/game_trace/step_report")[0]["fields"], "step_info"));
    // The fallback "?" turns a missing nation into a failed comparison instead of an exception.
    EXPECT_EQ(stepInfo.value("nation", "?"), "SG");
    EXPECT_TRUE(stepInfo.contains("nettype") && stepInfo.contains("netcode"));
}

TEST_F(TraceIntegration, AReportLostOnTheWayIsSentAgainAfterTheTraceHeartbeat) {
    Queue::shareInstance().initData();
    // Nothing listens on this port, so the report fails on the way and the sandbox never records
    // it. That matters for the request counts below.
    pointTraceAt("http://127.0.0.1:" + std::to_string(kivo::test::closedLoopbackPort()));
    auto lost = SandboxClient::deal("trace", "gameErr", R"({"err":"E1","stack":"a/b"})");
    EXPECT_EQ(lost.code, 30001);
    // rfind with position 0 tests for a prefix: the text must begin with this message, and
    // whatever error text follows is left open.
    EXPECT_EQ(lost.text.value_or("").rfind("【游戏异常事件上报】请求服务端异常。 error_msg:", 0), 0u)
        << *lost.text;
    ASSERT_EQ(Queue::shareInstance().queueCount(), 1u);

    // While the trace heartbeat is refused nothing goes.
    pointTraceAt(sandbox().baseUrl());
    // The sandbox is reachable again, but this scripted answer carries code 200 where an accepted
    // request has code 1. It is used up by one heartbeat: the next one succeeds without the script
    // being removed.
    SandboxBackend::Script refused;
    refused.path = "/api/game_trace/heartbeat";
    refused.body = R"({"code":200,"msg":"busy","result":{}})";
    sandbox().script(refused);
    KivoSDK_Common_Listener::sendCommonAppHearbeat("");
    // The heartbeat must have arrived before the absence of an err_report means anything; checked
    // earlier, the list would be empty in any case.
    ASSERT_TRUE(eventually([&] { return sandbox().requests("/api/game_trace/heartbeat").size() == 1; }));
    EXPECT_TRUE(sandbox().requests("/api/game_trace/err_report").empty());
    EXPECT_EQ(Queue::shareInstance().queueCount(), 1u);

    KivoSDK_Common_Listener::sendCommonAppHearbeat("");
    ASSERT_TRUE(eventually([&] { return sandbox().requests("/api/game_trace/err_report").size() == 1; }));
    EXPECT_EQ(Queue::shareInstance().queueCount(), 0u);
    // Index 1 is the second heartbeat, the one that was accepted; index 0 is the refused one.
    Json heartbeat = sandbox().requests("/api/game_trace/heartbeat")[1];
    EXPECT_EQ(heartbeat["signature"], "ok");
    // The first attempt went to the closed port, so the first err_report recorded here is already
    // the resend.
    Json resent = sandbox().requests("/api/game_trace/err_report")[0];
    EXPECT_EQ(resent["signature"], "ok") << "signed afresh";
    EXPECT_EQ(resent["fields"]["err"], "E1");
    EXPECT_EQ(resent["fields"]["stack"], "a/b");
    EXPECT_EQ(resent["fields"]["udid"], KivoSDK_Tool_SysInfo::getUUID());
}

TEST_F(TraceIntegration, StepReportsCarryEveryEventWithItsProtocolAndNoSecret) {
    // Adds the two login messages to the trace messages from SetUp; the guest account's token is
    // the input of the login that follows.
    SandboxClient::registerDealers({"KivoSDK_Account_Msg_guest_login", "KivoSDK_Login_Msg_user_login"});
    KivoSDK_Event_internal_processor::shareInstance().initData();

    auto guest = SandboxClient::deal("accountLogin", "guest", "");
    ASSERT_TRUE(guest.success);
    const std::string accountToken = text(*KivoSDK_Tool::getJsonWithStr(guest.text), "account_token");
    auto login = SandboxClient::deal("user", "login", Json{{"account_token", accountToken}}.dump());
    ASSERT_TRUE(login.success) << login.text.value_or("");
    Json session = *KivoSDK_Tool::getJsonWithStr(login.text);
    const std::string token = text(session, "token");
    // Searching for empty text succeeds at position 0 in any string, so an empty token would make
    // the secrecy checks below fail for the wrong reason.
    ASSERT_FALSE(token.empty());
    // What the engine bridge reports for the same answer.
    KivoSDK_Component_Msg_Event_Tool::sendDealSucMsg(login.text, std::string("user"), std::string("login"),
                                                     Json{{"account_token", accountToken}}.dump(),
                                                     std::string("KivoSDK_PhpApi_Common"));

    // Asks the sandbox anew on each call, which lets the wait below see reports as they arrive.
    auto stepReports = [&] { return sandbox().requests("/api/game_trace/sdk_step_report"); };
    ASSERT_TRUE(eventually([&] {
        for (const Json& r : stepReports()) {
            if (r["fields"].value("step", "") == "10102") return true;
        }
        return false;
    }));
    // Without this flag the loop would pass just as well if it met no login report.
    bool sawLogin = false;
    for (const Json& report : stepReports()) {
        const Json& fields = report["fields"];
        SCOPED_TRACE(fields.dump());
        EXPECT_EQ(report["signature"], "ok");
        EXPECT_EQ(report["code"], 1);
        const std::string extend = text(fields, "extend");
        // Checked for all recorded reports, not just the login's. The login answer and its
        // parameters, which hold the two tokens, were both handed to sendDealSucMsg above.
        EXPECT_EQ(extend.find(token), std::string::npos);
        EXPECT_EQ(extend.find(accountToken), std::string::npos);
        if (fields.value("step", "") == "10102") {
            EXPECT_EQ(fields["protocol"], "user_login");
            // The user id comes from the login answer, so this also shows that the report was
            // built with the id of the user who had just logged in.
            EXPECT_EQ(fields["uid"], text(session, "user_id"));
            sawLogin = true;
        }
    }
    EXPECT_TRUE(sawLogin);
}

}  // namespace

namespace {

// The server component's own start-up, as the SDK runs it.
TEST(TraceStartUp, TheServerComponentStartsTheStepReporterAndRegistersTheTraceMessages) {
    // The backend needs a configuration file to start, but its address is known only once it runs.
    // The file is first written with a placeholder address, then written again with
    // sandbox.baseUrl(), and only after that reloaded into the SDK.
    std::string config = kivo::test::writeBundleFile(
        "KivoSDKConfig.plist", *kivo::writeXmlPropertyList(SandboxBackend::testConfig("http://127.0.0.1:1")));
    SandboxBackend sandbox(config);
    kivo::test::writeBundleFile("KivoSDKConfig.plist",
                                *kivo::writeXmlPropertyList(SandboxBackend::testConfig(sandbox.baseUrl())));
    KivoSDK_Cofing::reloadForTesting();
    kivo::test::writeBundleFile("Info.plist",
                                *kivo::writeXmlPropertyList(Json{{"CFBundleIdentifier", "com.palisk.demo"}}));
    kivo::Bundle::reload();

    // From here on the SDK does its own setup: this test calls neither registerDealers nor the
    // processor's initData, so the checks below depend on what start-up did.
    ASSERT_TRUE(KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>()));
    // The trace service's base URL comes from its heartbeat probe.
    ASSERT_TRUE(eventually([] {
        return !KivoSDK_Heartbeat_Mgr::shareInstance().getServerHeaderUrl(ESeviceType::traceUrl).empty();
    }));
    // Puts the SDK's server time on the sandbox's clock before the requests whose signature is
    // checked.
    KivoSDK_Server_TimeStamp::shareInstance().set_ServerTime(sandbox.now());

    // Start-up may raise events of its own, so the report is recognised by this text and not by
    // its position or by a count.
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(10999, std::string("after start-up"));
    ASSERT_TRUE(eventually([&] {
        for (const Json& r : sandbox.requests("/api/game_trace/sdk_step_report")) {
            // A report with the right text but a bad signature yields false, so the wait goes on
            // and finally fails.
            if (r["fields"].value("extend", "") == "after start-up") return r["signature"] == "ok";
        }
        return false;
    }));

    auto answer = SandboxClient::deal("trace", "gameAd", R"({"revenue":"0.02"})");
    EXPECT_TRUE(answer.success) << answer.code << " " << answer.text.value_or("");
    EXPECT_EQ(answer.text, "广告变现数据上报-统计成功");
    // Shows just that an object of this class can be created by name; the message itself is not
    // run.
    EXPECT_TRUE(kivo::ClassRegistry::shared().createAs<KivoSDK_MsgSubDealer_Protocol>(
        "KivoSDK_Event_Msg_trace_reReportEnable"));
    // The failed-report store is bound to its file in the app's Documents.
    EXPECT_TRUE(KivoSDK_Event_Msg_game_trace_file_Expand::shareInstance().o_isInit());
}

}  // namespace
