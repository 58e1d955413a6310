#include "server/trace/KivoSDK_Event_Msgs.h"

#include <gtest/gtest.h>

#include "core/tools/ClassRegistry.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/network/Reachability.h"
#include "platform/network/TelephonyNetworkInfo.h"
#include "server/KivoSDK_PhpApi_Api.h"
#include "server/KivoSDK_PhpApi_Network_Monitor.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_Expand.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_file_Expand.h"
#include "server/trace/KivoSDK_Event_internal_processor.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/server/trace/FakeTraceTransport.h"
#include "tests/support/Recorders.h"

using kivo::Json;
using kivo::test::FakeTraceTransport;
using kivo::test::RecordingCommiter;
using Queue = KivoSDK_Event_Msg_game_trace_Expand;
using ReReport = KivoSDK_Event_Msg_trace_reReportEnable;

namespace {

nlohmann::json unordered(const Json& value) {
    return nlohmann::json::parse(value.dump());
}

std::shared_ptr<KivoSDK_MsgSubDealer_Protocol> dealer(const std::string& className) {
    return kivo::ClassRegistry::shared().createAs<KivoSDK_MsgSubDealer_Protocol>(className);
}

class TraceMsgs : public testing::Test {
protected:
    void SetUp() override {
        kivo::test::installBackendIdentity();
        kivo::CTTelephonyNetworkInfo::setProfileForTesting(Json{{"Carriers", {{"a", "Rakuten"}}}});
    }

    // Sends one message to its handler and waits for what the fake service answered.
    std::vector<RecordingCommiter::Answer> send(const std::string& className, const kivo::OptText& msg) {
        auto d = dealer(className);
        EXPECT_TRUE(d) << className;
        auto commiter = std::make_shared<RecordingCommiter>();
        if (d) d->p_dealMsgWithSubOrder(d->p_getSubOrderStr(), msg, commiter);
        FakeTraceTransport::settle();
        return commiter->answers();
    }

    FakeTraceTransport service;
};

TEST_F(TraceMsgs, EachReportHasItsHandlerPathAndTexts) {
    struct Case {
        const char* className;
        const char* subOrder;
        const char* path;
        const char* success;
        const char* failPrefix;
        const char* transport;
    };
    const Case cases[] = {
        {"KivoSDK_Event_Msg_trace_gameActivate", "gameActivate", "/api/game_trace/activate_report",
         "游戏激活上报-统计成功", "游戏激活上报-统计失败", "【游戏激活事件上报】请求服务端异常。 error_msg:"},
        {"KivoSDK_Event_Msg_trace_gameStep", "gameStep", "/api/game_trace/step_report",
         "游戏节点上报-统计成功", "游戏节点上报-统计失败", "【游戏节点事件上报】请求服务端异常。 error_msg:"},
        {"KivoSDK_Event_Msg_trace_gameErr", "gameErr", "/api/game_trace/err_report", "游戏异常上报-统计成功",
         "游戏异常上报-统计失败", "【游戏异常事件上报】请求服务端异常。 error_msg:"},
        {"KivoSDK_Event_Msg_trace_gameAd", "gameAd", "/api/game_trace/ad_cash", "广告变现数据上报-统计成功",
         "广告变现数据上报-统计失败", "【广告变现数据上报】请求服务端异常。 error_msg:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        auto d = dealer(c.className);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->p_getMainOrderStr(), "trace");
        EXPECT_EQ(d->p_getSubOrderStr(), c.subOrder);

        service.clear();
        service.answerAll(1);
        auto ok = send(c.className, R"({"level":"3"})");
        ASSERT_EQ(ok.size(), 1u);
        EXPECT_TRUE(ok[0].success);
        EXPECT_EQ(ok[0].text, c.success);
        ASSERT_EQ(service.calls().size(), 1u);
        EXPECT_EQ(KivoSDK_PhpApi_Api::getHttpApi(service.calls()[0].api), c.path);
        EXPECT_EQ(service.calls()[0].params["level"], "3");

        // Any code but 1 is a refusal, even the 200 of the other services, and is not queued.
        service.answerAll(200);
        auto refused = send(c.className, "{}");
        ASSERT_EQ(refused.size(), 1u);
        EXPECT_EQ(refused[0].code, 30302);
        EXPECT_EQ(KivoSDK_Tool::getJsonWithStr(refused[0].text),
                  (Json{{"code", "200"}, {"msg", "refused"}, {"sdk_msg", c.failPrefix}}));

        service.answerAll(std::nullopt);
        auto lost = send(c.className, "{}");
        ASSERT_EQ(lost.size(), 1u);
        EXPECT_EQ(lost[0].code, 30001);
        EXPECT_EQ(lost[0].text, std::string(c.transport) + FakeTraceTransport::kFailText);

        // A failing server or gateway has not taken the report: lost as in transport, and kept.
        service.answerAll(FakeTraceTransport::kBadGateway);
        auto failing = send(c.className, "{}");
        ASSERT_EQ(failing.size(), 1u);
        EXPECT_EQ(failing[0].code, 30001);
        EXPECT_EQ(failing[0].text,
                  std::string(c.transport) + "【Http】【服务端异常】urlStr:" + c.path + ",status:502");
    }
    // Only the reports lost in transport or to a failing server were queued, two per API.
    std::vector<int32_t> queued;
    for (const auto& [key, model] : Queue::shareInstance().queueSnapshot()) queued.push_back(model.traceType);
    EXPECT_EQ(queued, (std::vector<int32_t>{23, 23, 24, 24, 25, 25, 26, 26}));
}

TEST_F(TraceMsgs, TheCallersFieldsWinOverTheDeviceInformation) {
    send("KivoSDK_Event_Msg_trace_gameActivate", R"({"version":"9.9.9","game_id":"77","n":5})");
    ASSERT_EQ(service.calls().size(), 1u);
    const Json params = service.calls()[0].params;
    EXPECT_EQ(params["version"], "9.9.9");
    EXPECT_EQ(params["game_id"], "77");
    EXPECT_EQ(params["n"], 5);
    EXPECT_EQ(params["udid"], KivoSDK_Tool_SysInfo::getUUID());
    EXPECT_EQ(params["system"], "ios");
    // The device information itself is untouched for the next report.
    EXPECT_EQ(KivoSDK_Event_internal_processor::shareInstance().getSysInfoDic()["game_id"], "3001");
}

TEST_F(TraceMsgs, GameStepAlwaysSendsItsStepInfoWithTheNetworkOfNow) {
    const std::string carrier = KivoSDK_PhpApi_Network_Monitor::getCarrierInfo();
    const std::string nettype = KivoSDK_PhpApi_Network_Monitor::shareInstance().currentNetworkType();
    struct Case {
        const char* msg;
        Json want;
    };
    const Case cases[] = {
        {R"({"step":"1"})", {{"nettype", nettype}, {"netcode", carrier}, {"nation", "13"}}},
        {R"({"step_info":{"a":"1","nettype":"mine","nation":"x"}})",
         {{"a", "1"}, {"nettype", nettype}, {"netcode", carrier}, {"nation", "13"}}},
        {R"({"step_info":"{\"a\":\"1\"}"})", {{"nettype", nettype}, {"netcode", carrier}, {"nation", "13"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        service.clear();
        send("KivoSDK_Event_Msg_trace_gameStep", c.msg);
        ASSERT_EQ(service.calls().size(), 1u);
        const Json stepInfo = service.calls()[0].params["step_info"];
        ASSERT_TRUE(stepInfo.is_string());
        EXPECT_EQ(unordered(*KivoSDK_Tool::getJsonWithStr(stepInfo.get<std::string>())), unordered(c.want));
    }

    // Before the IP service has a record there is no "nation".
    KivoSDK_Server_IP::shareInstance().setHttpIPObj(std::nullopt);
    service.clear();
    send("KivoSDK_Event_Msg_trace_gameStep", "{}");
    auto stepInfo = KivoSDK_Tool::getJsonWithStr(service.calls()[0].params["step_info"].get<std::string>());
    EXPECT_FALSE(stepInfo->contains("nation"));
    EXPECT_EQ(carrier, "Rakuten");
}

TEST_F(TraceMsgs, ArgumentsThatAreNotAnObjectFailWithoutARequest) {
    for (const char* msg : {"{broken", "[1,2]"}) {
        SCOPED_TRACE(msg);
        for (const char* className :
             {"KivoSDK_Event_Msg_trace_gameErr", "KivoSDK_Event_Msg_trace_reReportEnable"}) {
            auto answers = send(className, msg);
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_EQ(answers[0].code, 10101);
            EXPECT_EQ(answers[0].text, "参数格式有误");
        }
    }
    EXPECT_TRUE(service.calls().empty());
    // Empty arguments are an empty object: the report goes with the device information alone.
    auto answers = send("KivoSDK_Event_Msg_trace_gameAd", "");
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].success);
    EXPECT_EQ(service.calls()[0].params, KivoSDK_Event_internal_processor::shareInstance().getSysInfoDic());
}

TEST_F(TraceMsgs, ReReportEnableSetsTheSwitchAndNeverAnswers) {
    struct Case {
        const char* msg;
        bool want;
    };
    const Case cases[] = {
        {R"({"isEnable":0})", false},    {R"({"isEnable":1})", true},      {R"({"isEnable":"no"})", false},
        {R"({"isEnable":"YES"})", true}, {R"({"isEnable":" +01"})", true}, {R"({"isEnable":"-0"})", false},
        {R"({"isEnable":true})", true},  {R"({"isEnable":2.5})", true},    {R"({})", false},
        {R"({"isEnable":null})", false}, {R"({"isEnable":"t"})", true},    {"", false},
    };
    EXPECT_TRUE(ReReport::getKivoSDK_ReReportEnable()) << "each launch starts with it on";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.msg);
        ReReport::setKivoSDK_ReReportEnable(!c.want);
        EXPECT_TRUE(send("KivoSDK_Event_Msg_trace_reReportEnable", c.msg).empty());
        EXPECT_EQ(ReReport::getKivoSDK_ReReportEnable(), c.want);
    }
    EXPECT_TRUE(service.calls().empty());

    // Switched off, a report lost in transport is answered as before but not queued.
    ReReport::setKivoSDK_ReReportEnable(false);
    service.answerAll(std::nullopt);
    auto lost = send("KivoSDK_Event_Msg_trace_gameAd", "{}");
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].code, 30001);
    EXPECT_EQ(Queue::shareInstance().queueCount(), 0u);
}

TEST_F(TraceMsgs, AReportIsKeptFromBeforeItsFirstSendUntilItsAnswer) {
    auto& store = KivoSDK_Event_Msg_game_trace_file_Expand::shareInstance();
    Queue::shareInstance().initData();
    struct Case {
        const char* name;
        std::optional<int> answer;  // nothing: lost in transport
        int code;
        bool kept;  // in the store afterwards
        bool queued;
    };
    const Case cases[] = {
        {"delivered", 1, 0, false, false},
        {"refused", 200, KivoSDK_Event_Msg_game_trace::kRefusedCode, false, false},
        {"lost", std::nullopt, 30001, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.answerAll(FakeTraceTransport::kHold);
        auto d = dealer("KivoSDK_Event_Msg_trace_gameErr");
        auto commiter = std::make_shared<RecordingCommiter>();
        d->p_dealMsgWithSubOrder(d->p_getSubOrderStr(), std::string(R"({"err":"E1"})"), commiter);
        FakeTraceTransport::settle();
        // On its way: in the store (and its journal), not yet in the queue.
        EXPECT_EQ(store.count(), 1u);
        EXPECT_EQ(Queue::shareInstance().queueCount(), 0u);
        EXPECT_TRUE(commiter->answers().empty());

        service.release(c.answer);
        FakeTraceTransport::settle();
        ASSERT_EQ(commiter->answers().size(), 1u);
        EXPECT_EQ(commiter->answers()[0].code, c.code);
        EXPECT_EQ(store.count(), c.kept ? 1u : 0u);
        EXPECT_EQ(Queue::shareInstance().queueCount(), c.queued ? 1u : 0u);
    }
    // Lost while re-reporting is off: no longer kept.
    Queue::shareInstance().resetForTesting();
    store.resetForTesting();
    Queue::shareInstance().initData();
    service.answerAll(FakeTraceTransport::kHold);
    auto d = dealer("KivoSDK_Event_Msg_trace_gameErr");
    auto commiter = std::make_shared<RecordingCommiter>();
    d->p_dealMsgWithSubOrder(d->p_getSubOrderStr(), std::string("{}"), commiter);
    FakeTraceTransport::settle();
    EXPECT_EQ(store.count(), 2u) << "with the one lost before";
    ReReport::setKivoSDK_ReReportEnable(false);
    service.release(std::nullopt);
    FakeTraceTransport::settle();
    EXPECT_EQ(store.count(), 1u);
}

TEST_F(TraceMsgs, TheDeviceInformationIsGatheredOnceWithItsEighteenKeys) {
    kivo::ReachabilityDriver::setSimulatedStatus(kivo::NetworkStatus::ReachableViaWiFi);
    auto& monitor = KivoSDK_PhpApi_Network_Monitor::shareInstance();
    monitor.initData();
    monitor.startReachability("example.com");
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(monitor.currentNetworkType(), "wifi");

    Json info = KivoSDK_Event_internal_processor::shareInstance().getSysInfoDic();
    std::vector<std::string> keys;
    for (const auto& [key, value] : info.items()) {
        keys.push_back(key);
        EXPECT_TRUE(value.is_string()) << key;
    }
    EXPECT_EQ(keys,
              (std::vector<std::string>{"game_id", "mac", "udid", "system", "devres", "cpunum", "cpumaxf",
                                        "cpuminf", "os", "device", "language", "runm", "client_build_tag",
                                        "client_name", "version", "adfrom2", "bundleId", "nettype"}));
    EXPECT_EQ(info["game_id"], "3001");
    EXPECT_EQ(info["adfrom2"], "ios_com.palisk.demo");
    EXPECT_EQ(info["bundleId"], "com.palisk.demo");
    EXPECT_EQ(info["nettype"], "wifi");

    // gameStep reports the network of now; the device information keeps its first one.
    kivo::ReachabilityDriver::setSimulatedStatus(kivo::NetworkStatus::NotReachable);
    kivo::test::clock().runUntilIdle();
    ASSERT_EQ(monitor.currentNetworkType(), "None");
    send("KivoSDK_Event_Msg_trace_gameStep", "{}");
    const Json params = service.calls().back().params;
    EXPECT_EQ(params["nettype"], "wifi");
    EXPECT_EQ(KivoSDK_Tool::getJsonWithStr(params["step_info"].get<std::string>())->at("nettype"), "None");
    kivo::ReachabilityDriver::setSimulatedStatus(std::nullopt);
}

}  // namespace
