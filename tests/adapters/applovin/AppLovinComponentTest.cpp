/*
 * Drives the MAX ads component from the outside and checks three things: the answers a request
 * gets, the calls the simulated client records, and the errors the engine receives. Tests on
 * MaxAdsComponent send requests to "maxAd" through the dispatcher with only this component built.
 * Tests on MaxAdsCommonStart boot the whole SDK and start the client by broadcast, where no caller
 * waits for an answer. Acceptance of a start and its completion are separate moments, so several
 * tests look at the state between them before they drain the simulated clock.
 */
#include <gtest/gtest.h>

#include "adapters/applovin/KivoSDK_AppLovin_Processor.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/applovin/AppLovinTestSupport.h"

using kivo::Json;
using kivo::test::EngineRecorder;

namespace {

class MaxAdsComponent : public kivo::test::MaxAdsFixture {};

TEST_F(MaxAdsComponent, IdentityAndHandlersInOrder) {
    auto version = component->getComponentVersion();
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getComponentTag(), "KivoSDK_AppLovin");
    EXPECT_EQ(version->getVersion(), "0.8.15.2");
    auto main = KivoSDK_MsgDispather::ShareInstance().mainDealer("maxAd");
    ASSERT_TRUE(main);
    // The count and the eight lookups below pin the exact set together: an additional handler
    // fails the count, a renamed one fails its lookup.
    EXPECT_EQ(main->subDealerCount(), 8u);
    for (const char* sub : {"init", "interstitial", "rewarded", "banner", "mrec", "closeMREC", "closeBanner",
                            "mediationDebugger"}) {
        SCOPED_TRACE(sub);
        EXPECT_TRUE(main->subDealer(sub));
    }
}

TEST_F(MaxAdsComponent, InitStartsTheClientOnceWithTheKeyAndFlagSetAtTheRequest) {
    // Holding the start keeps it pending until completeInitialize(), so the time between
    // acceptance and completion can be examined.
    client->setHoldInitialize(true);
    auto first = send("init");
    EXPECT_TRUE(first->answers().empty());
    // Accepted before the client reports completion.
    EXPECT_TRUE(KivoSDK_AppLovin_Processor::getInitStatus());
    EXPECT_FALSE(client->verboseLoggingEnabled());
    EXPECT_FALSE(client->termsAndPrivacyPolicyFlowEnabled());
    ASSERT_TRUE(client->lastConfiguration());
    EXPECT_EQ(client->lastConfiguration()->sdkKey, "sdk-key-1");
    EXPECT_EQ(client->lastConfiguration()->mediationProvider, "max");

    auto second = send("init");
    // Answered without run() and while the first start is still held: the guard looks at the
    // accepted state, not at the client's completion. The caller may therefore hear "already
    // initialised" before the client is ready.
    ASSERT_EQ(second->answers().size(), 1u);
    EXPECT_EQ(second->answers()[0].text, "已初始化成功");

    ASSERT_TRUE(client->completeInitialize());
    run();
    ASSERT_EQ(first->answers().size(), 1u);
    EXPECT_TRUE(first->answers()[0].success);
    EXPECT_EQ(first->answers()[0].text, "初始化成功");
    // The exact list proves two rules: both flags are set before "initialize", and the second
    // request added no call to the client.
    EXPECT_EQ(client->callNames(),
              (std::vector<std::string>{"setVerboseLoggingEnabled", "setTermsAndPrivacyPolicyFlowEnabled",
                                        "initialize"}));
}

TEST_F(MaxAdsComponent, InitFailures) {
    // A missing key, a blank one ("  ") and a number (12, which is not turned into text) all count
    // as empty and give 70101. An exception raised by the client gives 70102, with its own message
    // at the end of the text.
    struct Case {
        Json info;
        const char* raise;
        int code;
        std::string text;
    } cases[] = {
        {Json{{"CFBundleIdentifier", "x"}}, nullptr, 70101,
         "AppLovin-初始化失败 -- info.plist中AppLovinSdkKey为空"},
        {Json{{"AppLovinSdkKey", "  "}}, nullptr, 70101,
         "AppLovin-初始化失败 -- info.plist中AppLovinSdkKey为空"},
        {Json{{"AppLovinSdkKey", 12}}, nullptr, 70101,
         "AppLovin-初始化失败 -- info.plist中AppLovinSdkKey为空"},
        {Json{{"AppLovinSdkKey", "k"}}, "bad key", 70102, "初始化MAXSDK异常，exception:bad key"},
    };
    // All cases share one client. If a failed case left the accepted state set, the next init
    // would be answered as already initialised instead of with its own error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeInfo(c.info);
        // Armed only for the case with a usable key, because the others are refused for their key.
        if (c.raise) client->failNextInitialize(c.raise);
        auto r = send("init");
        ASSERT_EQ(r->answers().size(), 1u);
        EXPECT_FALSE(r->answers()[0].success);
        EXPECT_EQ(r->answers()[0].code, c.code);
        EXPECT_EQ(r->answers()[0].text, c.text);
        // A failed start leaves the client unstarted.
        EXPECT_FALSE(KivoSDK_AppLovin_Processor::getInitStatus());
    }
}

TEST_F(MaxAdsComponent, MediationDebuggerNeedsTheStartedClient) {
    auto before = send("mediationDebugger");
    ASSERT_EQ(before->answers().size(), 1u);
    // 70102 is also the code of a start that raised, so the text is what tells the two apart.
    EXPECT_EQ(before->answers()[0].code, 70102);
    EXPECT_EQ(before->answers()[0].text, "MAXSDK未初始化，请初始化");
    start();
    auto after = send("mediationDebugger");
    ASSERT_EQ(after->answers().size(), 1u);
    EXPECT_EQ(after->answers()[0].text, "网络中介调试器打开成功");
    // The answer alone would not prove that the request reached the client; the last recorded call
    // does.
    EXPECT_EQ(client->callNames().back(), "showMediationDebugger");
}

// The checks run in a fixed order: client started, arguments readable, unit id present. So "not
// json" sent to "mrec" before the start gives 70102, and the same kind of text gives 10101 once
// the client runs.
TEST_F(MaxAdsComponent, AdRequestsAreCheckedBeforeAnythingLoads) {
    struct Case {
        const char* sub;
        kivo::OptText msg;
        int code;
        const char* text;
    } notStarted[] = {{"interstitial", R"({"adUnitId":"u"})", 70102, "MAXSDK未初始化，请初始化"},
                      {"rewarded", R"({"adUnitId":"u"})", 70102, "MAXSDK未初始化，请初始化"},
                      {"banner", R"({"adUnitId":"u"})", 70102, "MAXSDK未初始化，请初始化"},
                      {"mrec", "not json", 70102, "MAXSDK未初始化，请初始化"}};
    for (const auto& c : notStarted) {
        SCOPED_TRACE(c.sub);
        auto r = send(c.sub, c.msg);
        ASSERT_EQ(r->answers().size(), 1u);
        EXPECT_EQ(r->answers()[0].code, c.code);
        EXPECT_EQ(r->answers()[0].text, c.text);
    }
    start();
    for (const char* sub : {"interstitial", "rewarded", "banner", "mrec"}) {
        // All four formats answer with the same text naming mrec_adUnitID. A null message is
        // treated like an empty id (10102), while text that does not parse, or parses to an array,
        // is a format error (10101). The number 42 is not accepted as an id.
        Case started[] = {{sub, "{not json", 10101, "参数格式有误"},
                          {sub, std::nullopt, 10102, "mrec_adUnitID参数为空"},
                          {sub, R"({"adUnitId":""})", 10102, "mrec_adUnitID参数为空"},
                          {sub, R"({"adUnitId":42})", 10102, "mrec_adUnitID参数为空"},
                          {sub, R"(["adUnitId"])", 10101, "参数格式有误"}};  // no argument object
        for (const auto& c : started) {
            SCOPED_TRACE(std::string(sub) + " " + c.msg.value_or("(null)"));
            auto r = send(c.sub, c.msg);
            ASSERT_EQ(r->answers().size(), 1u);
            EXPECT_EQ(r->answers()[0].code, c.code);
            EXPECT_EQ(r->answers()[0].text, c.text);
        }
    }
    // loadCount() compares the whole detail, so "INTER u" counts loads of unit "u" alone, the unit
    // named by the requests sent before the start.
    EXPECT_EQ(loadCount("INTER u") + loadCount("REWARDED u") + loadCount("BANNER u") + loadCount("MREC u"),
              0u);
}

// Neither the client nor a banner or MREC exists here, so closing must work as a repeatable
// request that does not depend on an earlier one.
TEST_F(MaxAdsComponent, CloseMessagesAnswerWithoutAView) {
    auto banner = send("closeBanner");
    auto mrec = send("closeMREC");
    ASSERT_EQ(banner->answers().size(), 1u);
    EXPECT_EQ(banner->answers()[0].text, "横幅广告关闭成功");
    ASSERT_EQ(mrec->answers().size(), 1u);
    EXPECT_EQ(mrec->answers()[0].text, "mrec广告关闭成功");
}

// The consent component's broadcast starts the client; its failures reach the engine.
class MaxAdsCommonStart : public ::testing::Test {
protected:
    void SetUp() override {
        client = std::make_shared<kivo::SimulatedAppLovin>();
        kivo::AppLovinService::install(client);
        // The recorder goes in before initData() so that messages sent during the boot land in it;
        // clear() then drops them, and each test counts just its own.
        engine = EngineRecorder::install();
        ASSERT_TRUE(KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>()));
        engine->clear();
    }
    void TearDown() override { kivo::UnityFrameworkSlot::set(nullptr); }

    std::shared_ptr<kivo::SimulatedAppLovin> client;
    std::shared_ptr<EngineRecorder> engine;
};

TEST_F(MaxAdsCommonStart, MaxAdInitCommonMessageStartsTheClient) {
    kivo::test::writeBundleFile("Info.plist", *kivo::writeXmlPropertyList(Json{{"AppLovinSdkKey", "k9"}}));
    // Two near misses come first: the right sub order for another component, then the right
    // component with another sub order. Both parts must match before the client is started.
    KivoSDK_Common_Listener::sendCommon_Protocol_Msg(std::string("appsflyer"), std::string("init"),
                                                     std::string(""));
    KivoSDK_Common_Listener::sendCommon_Protocol_Msg(std::string("maxAd"), std::string("complete"),
                                                     std::string(""));
    EXPECT_FALSE(KivoSDK_AppLovin_Processor::getInitStatus());
    KivoSDK_Common_Listener::sendCommon_Protocol_Msg(std::string("maxAd"), std::string("init"),
                                                     std::string(""));
    // Accepted as soon as the broadcast returns; the client's own initialised state is checked
    // only after the clock has been drained.
    EXPECT_TRUE(KivoSDK_AppLovin_Processor::getInitStatus());
    ASSERT_TRUE(client->lastConfiguration());
    EXPECT_EQ(client->lastConfiguration()->sdkKey, "k9");
    kivo::test::clock().runUntilIdle();
    EXPECT_TRUE(client->isInitialized());
    // The attribution component answers appsflyer/init itself (an SDK error without its settings);
    // the ads component reports nothing.
    for (const auto& m : engine->messagesTo("onKivoPhoneError"))
        EXPECT_NE(m.json().value("errCode", "").rfind("70", 0), 0u) << m.message;
}

TEST_F(MaxAdsCommonStart, AStartWithoutAKeyIsAnSdkError) {
    kivo::test::writeBundleFile("Info.plist", *kivo::writeXmlPropertyList(Json{{"CFBundleIdentifier", "x"}}));
    KivoSDK_Common_Listener::sendCommon_Protocol_Msg(std::string("maxAd"), std::string("init"),
                                                     std::string(""));
    // A broadcast has no commiter to answer, so the failure goes to the engine instead. There the
    // code travels as the string "70101", where a direct request receives the integer.
    auto errors = engine->messagesTo("onKivoPhoneError");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].json(), (Json{{"errCode", "70101"},
                                      {"errMsg", "AppLovin-初始化失败 -- info.plist中AppLovinSdkKey为空"}}));
}

}  // namespace
