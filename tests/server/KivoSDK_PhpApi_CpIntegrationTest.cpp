// The server component started by the SDK against kivo-sandbox: its start-up, the net/status push
// and the network messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/tools/ClassRegistry.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/PropertyList.h"
#include "platform/network/Reachability.h"
#include "platform/unity/UnityFramework.h"
#include "server/KivoSDK_Heartbeat_Mgr.h"
#include "server/KivoSDK_PhpApi_Cp.h"
#include "server/KivoSDK_PhpApi_Network_Monitor.h"
#include "server/KivoSDK_Server_IP.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Polling.h"
#include "tests/support/Recorders.h"
#include "tests/support/SandboxBackend.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestJson.h"

using kivo::test::parsed;

using kivo::Json;
using kivo::NetworkStatus;
using kivo::ReachabilityDriver;
using kivo::test::RecordingCommiter;
using kivo::test::SandboxBackend;

namespace {

constexpr int64_t kNow = 1767225600;  // the manual clock's start, and the sandbox's pinned time

// Each test gets its own sandbox, with the bundle's configuration pointing at it. SetUp() stops
// short of starting the SDK, so a test can still script replies or change the configuration before
// it calls startSdk().
class ServerComponent : public testing::Test {
protected:
    void SetUp() override {
        // The sandbox reads its identities before its port is known; the bundle then points every
        // service at it.
        std::string config = writeConfig(SandboxBackend::testConfig("http://127.0.0.1:1"));
        sandbox = std::make_unique<SandboxBackend>(config);
        sandbox->pinTime(kNow);
        // Overwrites the first configuration, now that the sandbox has a port to point at.
        writeConfig(SandboxBackend::testConfig(sandbox->baseUrl()));
        kivo::test::writeBundleFile(
            "Info.plist", *kivo::writeXmlPropertyList(Json{{"CFBundleIdentifier", "com.palisk.demo"}}));
        kivo::Bundle::reload();
        // Set before the SDK starts, so WiFi is the first status the monitor sees. Two tests below
        // rely on that.
        ReachabilityDriver::setSimulatedStatus(NetworkStatus::ReachableViaWiFi);
        engine = kivo::test::EngineRecorder::install();
    }
    void TearDown() override {
        // The engine slot and the simulated status belong to the process and not to the fixture,
        // so they are cleared here to keep them out of later tests.
        kivo::UnityFrameworkSlot::set(nullptr);
        ReachabilityDriver::setSimulatedStatus(std::nullopt);
    }

    static std::string writeConfig(const Json& config) {
        std::string path =
            kivo::test::writeBundleFile("KivoSDKConfig.plist", *kivo::writeXmlPropertyList(config));
        // Without the reload the SDK would go on using the configuration it had read before this
        // write.
        KivoSDK_Cofing::reloadForTesting();
        return path;
    }

    // The SDK's start-up, which initialises every component.
    static void startSdk() {
        // A failed ASSERT returns from this function only. The calling test is marked as failed
        // but carries on.
        ASSERT_TRUE(KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>()));
    }

    // Sends one message through the dispatcher, as the engine's orders go, and returns its single
    // answer. If no answer comes, the test is marked as failed and the result carries code -1, so
    // the caller's own checks have something to read.
    static RecordingCommiter::Answer deal(const std::string& mainOrder, const std::string& subOrder,
                                          const kivo::OptText& msg) {
        auto commiter = std::make_shared<RecordingCommiter>();
        KivoSDK_MsgDispather::ShareInstance().dealMsgWithMainOrder(mainOrder, subOrder, msg, commiter);
        if (!commiter->waitForAnswers(1)) {
            ADD_FAILURE() << mainOrder << "/" << subOrder << " never answered";
            return {false, -1, std::nullopt};
        }
        // Work still on the completion queue could answer a second time. Draining it before
        // counting lets the check below catch that.
        kivo::WorkQueue::httpCompletion().waitUntilIdle();
        auto answers = commiter->answers();
        EXPECT_EQ(answers.size(), 1u) << mainOrder << "/" << subOrder << " answered more than once";
        return answers.front();
    }

    // Picks the net/status messages out of everything sent to the engine method, in the order
    // sent. A push without a msg shows up as "?" instead of being dropped.
    std::vector<std::string> netStatusPushes() const {
        std::vector<std::string> out;
        for (const auto& m : engine->messagesTo("onRecKivoPhoneMsg")) {
            Json j = m.json();
            if (j.value("mainOrder", "") == "net" && j.value("subOrder", "") == "status")
                out.push_back(j.value("msg", "?"));
        }
        return out;
    }

    // Held by pointer because it can be built only in SetUp(), once the configuration file it
    // reads has been written.
    std::unique_ptr<SandboxBackend> sandbox;
    std::shared_ptr<kivo::test::EngineRecorder> engine;
};

TEST_F(ServerComponent, StartUpBringsUpTheClientAndRegistersTheHandlersThatExist) {
    kivo::test::ConsoleCapture console;
    startSdk();

    auto version =
        KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(std::string("KivoSDK_PhpApi_Common"));
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getVersion(), "0.4.16.0");
    // Stays false when the component is not in the list at all, so a missing entry fails the test
    // just like a status other than "1".
    bool passed = false;
    for (const Json& entry : KivoSDK_ComponentMgr::getComponentInfo()) {
        if (entry.value("tag", "") == "KivoSDK_PhpApi_Common") passed = entry.value("status", "") == "1";
    }
    EXPECT_TRUE(passed) << "the requirements on the core and the resources hold";

    auto& monitor = KivoSDK_PhpApi_Network_Monitor::shareInstance();
    EXPECT_TRUE(monitor.o_isInit());
    EXPECT_EQ(monitor.o_hostName(), KivoSDK_PhpApi_Cp::kReachabilityHost);
    EXPECT_TRUE(KivoSDK_Heartbeat_Mgr::shareInstance().o_isInit());
    EXPECT_TRUE(KivoSDK_Server_IP::shareInstance().o_isInit());

    // Every handler of the list is registered: one main dealer per main order, every handler in it.
    struct Count {
        const char* mainOrder;
        // The counts add up to the 37 checked below: 2 + 1 + 11 + 8 + 5 + 5 + 1 + 1 + 3. A new
        // handler needs its row and that total changed together.
        size_t handlers;
    } counts[] = {{"net", 2},   {"translation", 1}, {"accountLogin", 11},  {"user", 8},  {"trace", 5},
                  {"order", 5}, {"orderVerify", 1}, {"subOrderVerify", 1}, {"mobile", 3}};
    size_t total = 0;
    for (const auto& c : counts) {
        SCOPED_TRACE(c.mainOrder);
        auto mainDealer = KivoSDK_MsgDispather::ShareInstance().mainDealer(c.mainOrder);
        ASSERT_TRUE(mainDealer);
        EXPECT_EQ(mainDealer->subDealerCount(), c.handlers);
        total += c.handlers;
    }
    EXPECT_EQ(total, 37u);
    // A listed handler whose class cannot be created leaves this text on the console, so the
    // output is searched as well as the counts.
    for (const auto& l : console.lines()) EXPECT_EQ(l.find("no handler class"), std::string::npos) << l;

    Json info = parsed(deal("net", "info", "{}").text);
    EXPECT_EQ(info, (Json{{"type", "wifi"}}));
}

TEST_F(ServerComponent, EveryNetworkChangeIsPushedAsNetStatus) {
    startSdk();
    // Pushes depend on work scheduled on the test clock, so nothing can be expected until that
    // work has run.
    kivo::test::clock().runUntilIdle();
    // The first status the monitor reports counts as a change from "not reachable".
    EXPECT_EQ(netStatusPushes(), (std::vector<std::string>{"2"}));

    ReachabilityDriver::setSimulatedStatus(NetworkStatus::NotReachable);
    kivo::test::clock().runUntilIdle();
    EXPECT_EQ(parsed(deal("net", "info", "").text), (Json{{"type", "None"}}));
    ReachabilityDriver::setSimulatedStatus(NetworkStatus::ReachableViaWWAN);
    kivo::test::clock().runUntilIdle();
    // A poll that sees the same status pushes nothing.
    kivo::test::clock().advance(kivo::Reachability::pollInterval);
    // WiFi is pushed as 2, not reachable as 0 and mobile data as 1. There are three entries for
    // three changes, and the extra poll adds none.
    EXPECT_EQ(netStatusPushes(), (std::vector<std::string>{"2", "0", "1"}));
    for (const auto& m : engine->messagesTo("onRecKivoPhoneMsg")) EXPECT_EQ(m.object, "KivoSDK");
}

TEST_F(ServerComponent, NetIpFailsUntilTheAddressArrivesThenAnswersTheRecord) {
    auto netIp =
        kivo::ClassRegistry::shared().createAs<KivoSDK_MsgSubDealer_Protocol>("KivoSDK_PhpApi_Msg_net_ip");
    ASSERT_TRUE(netIp);
    auto early = std::make_shared<RecordingCommiter>();
    netIp->p_dealMsgWithSubOrder("ip", "{}", early);
    // Read without waiting: in this state the handler answers before the call returns.
    ASSERT_EQ(early->answers().size(), 1u);
    EXPECT_EQ(early->answers()[0].code, 10100);
    EXPECT_EQ(early->answers()[0].text, "无法获取ip、国家、地区等信息");

    SandboxBackend::Script hold;
    hold.path = "/api/Ip";
    hold.hold = true;
    // The fetch is sent during start-up, so the hold has to be in place before startSdk().
    sandbox->script(hold);
    startSdk();

    RecordingCommiter::Answer waiting = deal("net", "ip", "{}");
    EXPECT_FALSE(waiting.success);
    // The code differs from the 10100 above: there nothing had been started, while here the fetch
    // is under way and the caller is told to ask again.
    EXPECT_EQ(waiting.code, 30303);
    EXPECT_EQ(waiting.text, "net-ip获取失败，请再次请求。");

    sandbox->release();
    // Waits for the reply itself, not for a timer.
    auto& ip = KivoSDK_Server_IP::shareInstance();
    kivo::test::eventually([&ip] { return !ip.o_loading(); });

    RecordingCommiter::Answer known = deal("net", "ip", "");
    ASSERT_TRUE(known.success) << known.code << " " << known.text.value_or("(null)");
    EXPECT_EQ(parsed(known.text), (Json{{"ip", "127.0.0.1"}, {"city", "Singapore"}, {"region", "SG"}}));

    // One fetch, signed for the tool service, with nothing but the common parameters.
    Json fetches = sandbox->requests("/api/Ip");
    ASSERT_EQ(fetches.size(), 1u);
    EXPECT_EQ(fetches[0]["signature"], "ok");
    std::vector<std::string> keys;
    for (const auto& [key, value] : fetches[0]["fields"].items()) keys.push_back(key);
    // Sorted so that the comparison does not depend on the order of the fields. The underscore
    // sorts before small letters, which puts _client_type first.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"_client_type", "app_id", "sign", "timestamp"}));
}

TEST_F(ServerComponent, TranslationAnswersTheTranslatedTextOrTheRefusal) {
    startSdk();

    RecordingCommiter::Answer ok = deal("translation", "google", R"({"text":"你好","target":"en","n":3})");
    ASSERT_TRUE(ok.success) << ok.code << " " << ok.text.value_or("(null)");
    EXPECT_EQ(ok.text, "[en] 你好");
    Json sent = sandbox->requests("/api/translation/google");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["signature"], "ok");
    EXPECT_EQ(sent[0]["fields"]["text"], "你好");
    EXPECT_EQ(sent[0]["fields"]["target"], "en");
    // Form fields are text, so the number 3 from the message arrives as the string "3".
    EXPECT_EQ(sent[0]["fields"]["n"], "3");

    // No arguments: only the common parameters go, and the backend refuses.
    RecordingCommiter::Answer refused = deal("translation", "google", "");
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.code, 30303);
    // The backend's own code, 20001, travels as a string inside the text, next to its message and
    // the SDK's label. The answer's outer code is 30303.
    EXPECT_EQ(parsed(refused.text),
              (Json{{"code", "20001"}, {"msg", "参数缺失:text"}, {"sdk_msg", "【谷歌云翻译-失败】"}}));

    SandboxBackend::Script empty;
    empty.path = "/api/translation/google";
    empty.body = R"({"code":200,"msg":"ok","result":{}})";
    sandbox->script(empty);
    RecordingCommiter::Answer noText = deal("translation", "google", R"({"text":"a"})");
    // A reply with code 200 but no translated text still counts as a success, and the text is then
    // null and not empty. A caller has to check for that.
    EXPECT_TRUE(noText.success);
    EXPECT_EQ(noText.text, std::nullopt);

    // The three translations above are on record. Clearing them lets the emptiness check below
    // prove that the malformed message was refused with 10101 before a request was sent.
    sandbox->clearRequests();
    RecordingCommiter::Answer malformed = deal("translation", "google", "{not json");
    EXPECT_EQ(malformed.code, 10101);
    EXPECT_EQ(malformed.text, "参数格式有误");
    EXPECT_TRUE(sandbox->requests("/api/translation/google").empty());
}

TEST_F(ServerComponent, TranslationOverAClosedPortFailsWith30001) {
    Json config = SandboxBackend::testConfig(sandbox->baseUrl());
    const std::string closed = "http://127.0.0.1:" + std::to_string(kivo::test::closedLoopbackPort());
    // Just the tool service is moved to the closed port, and the other services still reach the
    // sandbox. The change has to be written before startSdk(), which reads the configuration.
    config["KivoSDK_HttpUrl"]["sandbox"]["toolUrl"] = closed;
    writeConfig(config);
    startSdk();

    RecordingCommiter::Answer failed = deal("translation", "google", R"({"text":"hi"})");
    EXPECT_FALSE(failed.success);
    // 30001 stands for a request that got no usable reply, as opposed to the 30303 given when the
    // backend answers with a refusal.
    EXPECT_EQ(failed.code, 30001);
    const std::string prefix =
        "【谷歌云翻译】请求服务端异常。 error_msg:【Http】【请求失败】urlStr:(null),reason:";
    EXPECT_EQ(failed.text.value_or("").rfind(prefix, 0), 0u) << failed.text.value_or("(null)");
    // The prefix prints (null) for the URL, so the address that failed has to be found in the
    // reason that follows it.
    EXPECT_NE(failed.text.value_or("").find(closed + "/api/translation/google"), std::string::npos);
}

}  // namespace
