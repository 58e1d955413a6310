#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adapters/firebase/KivoSDK_Firebase_Cp.h"
#include "adapters/firebase/KivoSDK_Firebase_Processor.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/firebase/Firebase.h"
#include "platform/foundation/PropertyList.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using kivo::OptText;
using kivo::test::RecordingCommiter;

namespace {

// The SDK with every component on a fresh simulated Firebase client; the bundle holds a
// GoogleService-Info.plist unless a test removes it.
class Firebase : public ::testing::Test {
protected:
    void SetUp() override {
        client = std::make_shared<kivo::SimulatedFirebase>();
        kivo::FirebaseClient::install(client);
        writeServiceInfo();
        engine = kivo::test::EngineRecorder::install();
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    }
    void TearDown() override { kivo::UnityFrameworkSlot::set(nullptr); }

    static void writeServiceInfo() {
        kivo::test::writeBundleFile("GoogleService-Info.plist",
                                    *kivo::writeXmlPropertyList(Json{{"GOOGLE_APP_ID", "1:1234:ios:abcd"}}));
    }
    static void removeServiceInfo() {
        std::filesystem::remove(kivo::test::bundleDir() + "/GoogleService-Info.plist");
    }
    // What the consent component broadcasts once consent has been gathered.
    static void consentGathered() {
        KivoSDK_Common_Listener::sendCommon_Protocol_Msg(std::string("firebase"), std::string("init"),
                                                         std::string());
    }

    static RecordingCommiter::Answer send(const std::string& sub, const OptText& msg) {
        SCOPED_TRACE(sub + " " + msg.value_or("(none)"));
        return kivo::test::onlyAnswer(*kivo::test::sendFromEngine("firebase", sub, msg));
    }
    std::vector<Json> sdkErrors() const { return engine->sdkErrors(); }

    std::shared_ptr<kivo::SimulatedFirebase> client;
    std::shared_ptr<kivo::test::EngineRecorder> engine;
};

TEST_F(Firebase, IdentityAndHandlers) {
    auto version = KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(KivoSDK_Firebase_Tag);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getVersion(), "0.6.13.0");
    auto main = KivoSDK_MsgDispather::ShareInstance().mainDealer("firebase");
    ASSERT_TRUE(main);
    EXPECT_EQ(main->subDealerCount(), 6u);
}

TEST_F(Firebase, ConsentConfiguresTheClientOnceUnderTheDeviceId) {
    // kivo/initSDK alone starts nothing.
    KivoSDK_ComponentMgr::getComponentObjWithComponentTag(KivoSDK_Firebase_Tag)->b_initSDK();
    EXPECT_TRUE(client->journal().calls().empty());

    consentGathered();
    EXPECT_TRUE(client->isConfigured());
    EXPECT_TRUE(client->crashlyticsCollectionEnabled());
    EXPECT_EQ(client->googleAppId(), "1:1234:ios:abcd");
    EXPECT_EQ(client->userId(), KivoSDK_Tool_SysInfo::getUUID());
    EXPECT_EQ(client->journal().names(),
              (std::vector<std::string>{"setCrashlyticsCollectionEnabled", "configure", "setUserID"}));
    EXPECT_TRUE(sdkErrors().empty());

    std::vector<std::string> answers;
    KivoSDK_Firebase_Processor::initThirdSDK([&](const OptText& t) { answers.push_back(t.value_or("")); },
                                             {});
    consentGathered();
    EXPECT_EQ(answers, (std::vector<std::string>{"已初始化完成"}));
    EXPECT_EQ(client->journal().calls().size(), 3u);
}

TEST_F(Firebase, MissingServiceInfoIsAnSdkErrorAndALaterStartTriesAgain) {
    removeServiceInfo();
    consentGathered();
    ASSERT_EQ(sdkErrors().size(), 1u);
    EXPECT_EQ(sdkErrors()[0], (Json{{"errCode", "60201"},
                                    {"errMsg", "GoogleService-Info配置信息丢失，请检查是否有集成到项目中"}}));
    EXPECT_FALSE(client->isConfigured());
    // The crash-report messages answer all the same.
    auto log = send("customLog", std::string(R"({"mes":"boot"})"));
    EXPECT_TRUE(log.success);
    EXPECT_EQ(log.text, "设置日志，默认成功。");

    writeServiceInfo();
    consentGathered();
    EXPECT_TRUE(client->isConfigured());
    EXPECT_EQ(sdkErrors().size(), 1u);
}

TEST_F(Firebase, EveryMessageRefusesATextThatIsNotJson) {
    for (const char* sub :
         {"purchaseEvent", "customEvent", "setUserId", "setCustomKey", "customLog", "customExc"}) {
        SCOPED_TRACE(sub);
        auto a = send(sub, std::string("{oops"));
        EXPECT_EQ(a.code, 10101);
        EXPECT_EQ(a.text, "参数格式有误");
    }
    EXPECT_TRUE(client->journal().calls().empty());
}

TEST_F(Firebase, EventsAreStampedAndLogged) {
    auto purchase = send("purchaseEvent", std::string(R"({"revenue":"0.99","currency":"USD"})"));
    EXPECT_TRUE(purchase.success);
    EXPECT_EQ(purchase.text, "购买事件上报成功");
    auto custom = send("customEvent", std::string(R"({"event_key":"level_up","level":3})"));
    EXPECT_EQ(custom.text, "Firebase 自定义事件level_up上报成功");

    auto events = client->events();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "purchase");
    EXPECT_EQ(
        events[0].parameters,
        (Json{{"revenue", "0.99"}, {"currency", "USD"}, {"uid", ""}, {"nation", ""}, {"ar_time_date", ""}}));
    EXPECT_EQ(events[1].name, "level_up");
    EXPECT_EQ(events[1].parameters.value("level", 0), 3);
    EXPECT_EQ(events[1].parameters.value("event_key", ""), "level_up");
    EXPECT_TRUE(events[1].parameters.contains("ar_time_date"));
}

TEST_F(Firebase, CustomEventNamesAreChecked) {
    const std::string refused =
        "1、可能包含purchase "
        "2、可能包含分隔符-。上述事件不得从自定义接口进行上报，如需埋购买事件，请与SDK组技术对接";
    struct Case {
        const char* args;
        int code;  // 0: logged
        std::string text;
    } cases[] = {
        {R"({})", 10102, "自定义事件key为空"},
        {R"({"event_key":"  "})", 10102, "自定义事件key为空"},
        {R"({"event_key":7})", 10102, "自定义事件key为空"},
        {R"({"event_key":"first_purchase"})", 60204, refused},
        {R"({"event_key":"level-up"})", 60204, refused},
        {R"({"event_key":"Purchase_Gift"})", 0, "Firebase 自定义事件Purchase_Gift上报成功"},
        {R"({"event_key":"level_up"})", 0, "Firebase 自定义事件level_up上报成功"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const size_t before = client->events().size();
        auto a = send("customEvent", std::string(c.args));
        EXPECT_EQ(a.success, c.code == 0);
        if (c.code) {
            EXPECT_EQ(a.code, c.code);
        }
        EXPECT_EQ(a.text, c.text);
        EXPECT_EQ(client->events().size(), before + (c.code == 0 ? 1 : 0));
    }
}

TEST_F(Firebase, AnEventTheClientRaisesOnIsAFailure) {
    client->failNextEvent("bad parameter");
    auto purchase = send("purchaseEvent", std::string("{}"));
    EXPECT_EQ(purchase.code, 60203);
    EXPECT_EQ(purchase.text, "Firebase 购买事件上报失败,reason：bad parameter");
    client->failNextEvent("too long");
    auto custom = send("customEvent", std::string(R"({"event_key":"boss"})"));
    EXPECT_EQ(custom.code, 60204);
    EXPECT_EQ(custom.text, "Firebase 自定义事件boss上报失败,reason：too long");
}

TEST_F(Firebase, CrashReportMessages) {
    struct Case {
        const char* sub;
        const char* args;
        int code;  // 0: success
        const char* text;
    } cases[] = {
        {"setUserId", R"({"user_id":"u-77"})", 0, "设置用户标识，默认成功。"},
        {"setUserId", R"({"user_id":""})", 10102, "user_id不能为空"},
        {"setCustomKey", R"({"key_value":"{\"level\":\"12\",\"vip\":true}"})", 0, "设置自定义键，默认成功。"},
        {"setCustomKey", R"({})", 10102, "key_value不能为空"},
        {"setCustomKey", R"({"key_value":"level=12"})", 10101, "参数格式有误,key_value需要为jsonstr"},
        {"setCustomKey", R"({"key_value":"[1,2]"})", 10101, "参数格式有误,key_value需要为jsonstr"},
        {"customLog", R"({"mes":"entered shop"})", 0, "设置日志，默认成功。"},
        {"customLog", R"({"mes":""})", 10102, "mes不能为空"},
        {"customExc", R"({"mes":"nil texture"})", 0, "自定义异常上报，默认成功。"},
        {"customExc", R"({})", 10102, "mes不能为空"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sub) + " " + c.args);
        auto a = send(c.sub, std::string(c.args));
        EXPECT_EQ(a.success, c.code == 0);
        if (c.code) {
            EXPECT_EQ(a.code, c.code);
        }
        EXPECT_EQ(a.text, c.text);
    }
    EXPECT_EQ(client->customKeys(), (Json{{"level", "12"}, {"vip", true}}));
    EXPECT_EQ(client->logs(), (std::vector<std::string>{"【KivoSDK_Firebase】【log】entered shop"}));
    // The exception is filed under the device, not under the id the game set before it.
    auto exceptions = client->exceptions();
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_EQ(exceptions[0].exception.name, "kivosdk_ios_firebase_exp");
    EXPECT_EQ(exceptions[0].exception.reason, "nil texture");
    EXPECT_EQ(exceptions[0].userId, KivoSDK_Tool_SysInfo::getUUID());
    EXPECT_NE(exceptions[0].userId, "u-77");
}

}  // namespace
