/*
 * Checks the AppsFlyer component inside a fully booted SDK, with a simulated client and a
 * simulated tracking manager. Input takes three paths: engine messages for events and the uid, the
 * appsflyer/init broadcast that starts the client, and life cycle notifications that carry links.
 * Results leave as an answer to the message, an SDK error or deep link pushed to the engine, or a
 * numbered event on the event bus. The configuration is read when a start is attempted, so a test
 * can rewrite it between starts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/appsflyer/KivoSDK_Appsflyer_Cp.h"
#include "adapters/appsflyer/KivoSDK_Appsflyer_Processor.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "platform/appsflyer/AppsFlyerLib.h"
#include "platform/apptracking/AppTracking.h"
#include "platform/foundation/PropertyList.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::AFSDKDeepLinkResultStatus;
using kivo::AppsFlyerError;
using kivo::Json;
using kivo::OptText;
using kivo::test::RecordingCommiter;

namespace {

// Its user info makes the two ways of printing an error distinguishable. Start and event failures
// show the description, "Error Domain=NSURLErrorDomain Code=-1001 ...", while deep link and
// conversion failures show the user info, {"attempt":"1"}.
const AppsFlyerError kTimeout{-1001, "NSURLErrorDomain", "The request timed out.", Json{{"attempt", "1"}}};

// The SDK with every component; the AppsFlyer client calls back on the thread of the SDK's call and
// the tracking permission is not yet determined.
class AppsFlyer : public ::testing::Test {
protected:
    // Both simulated services, the configuration and the engine recorder are in place before
    // initData(), so whatever the components do while booting already meets them.
    void SetUp() override {
        client = std::make_shared<kivo::SimulatedAppsFlyer>();
        client->setDeliverer(kivo::SimulatedAppsFlyer::immediately());
        kivo::AppsFlyerLib::install(client);
        tracking = std::make_shared<kivo::SimulatedTrackingManager>();
        tracking->setStatus(kivo::ATTrackingManagerAuthorizationStatus::NotDetermined);
        tracking->setCompleteInline(true);
        kivo::ATTrackingManager::install(tracking);
        writeConfig({{"Dev_Key", "dev-key-1"}, {"App_Id", "1600000001"}});
        engine = kivo::test::EngineRecorder::install();
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    }
    void TearDown() override { kivo::UnityFrameworkSlot::set(nullptr); }

    static void writeConfig(const Json& appsflyer) {
        kivo::test::writeSdkConfig("KivoSDK_Appsflyer", appsflyer);
    }
    // The broadcast returns no answer. A start that fails this way is visible only through
    // sdkErrors().
    static void consentGathered() {
        KivoSDK_Common_Listener::sendCommon_Protocol_Msg(std::string("appsflyer"), std::string("init"),
                                                         std::string());
    }
    // Takes the path of a link opened by the system: the component learns of it from the life
    // cycle listener, not from an engine message.
    static void openUrl(const std::string& url) {
        KivoSDK_AppLifeCycle_Listener::sendOnOpenUrlNotification(
            kivo::UserInfo{{"url", url}, {"options", kivo::UIApplicationOpenURLOptions::object()}});
    }

    static RecordingCommiter::Answer send(const std::string& sub, const OptText& msg) {
        SCOPED_TRACE(sub + " " + msg.value_or("(none)"));
        return kivo::test::onlyAnswer(*kivo::test::sendFromEngine("appsflyer", sub, msg));
    }
    std::vector<Json> sdkErrors() const { return engine->sdkErrors(); }
    // The msg texts of the kivo/deepLink pushes, parsed.
    std::vector<Json> deepLinks() const {
        // Each push is JSON whose "msg" is itself JSON text, hence the second parse. Text that
        // does not parse becomes a discarded value instead of an exception, so the comparison in
        // the test fails rather than the helper.
        std::vector<Json> out;
        for (const auto& m : engine->messagesTo("onRecKivoPhoneMsg")) {
            Json j = m.json();
            if (j.value("mainOrder", "") == "kivo" && j.value("subOrder", "") == "deepLink")
                out.push_back(Json::parse(j.value("msg", ""), nullptr, false));
        }
        return out;
    }
    std::vector<Json> eventsParsed(int code) const {
        std::vector<Json> out;
        for (const auto& e : events.withCode(code)) out.push_back(Json::parse(e.text, nullptr, false));
        return out;
    }
    // Gives a null value when nothing was logged. Calling value() on that would throw, so a test
    // asserts that events exist before it reads from the result.
    Json lastEventValues() const {
        auto logged = client->events();
        return logged.empty() ? Json() : logged.back().values;
    }

    std::shared_ptr<kivo::SimulatedAppsFlyer> client;
    std::shared_ptr<kivo::SimulatedTrackingManager> tracking;
    std::shared_ptr<kivo::test::EngineRecorder> engine;
    // A plain member, so it is constructed before SetUp() runs and exists while the SDK boots.
    kivo::test::EventBusRecorder events;
};

TEST_F(AppsFlyer, IdentityAndHandlers) {
    auto version = KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(KivoSDK_Appsflyer_Tag);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getVersion(), "0.6.12.1");
    auto main = KivoSDK_MsgDispather::ShareInstance().mainDealer("appsflyer");
    ASSERT_TRUE(main);
    // The three are purchaseEvent, customEvent and uid. The start is not among them, because it
    // comes as a broadcast.
    EXPECT_EQ(main->subDealerCount(), 3u);
}

TEST_F(AppsFlyer, InitSdkAsksForTrackingAndConsentStartsTheClientOnce) {
    kivo::test::ConsoleCapture console;
    // This step only sets the waiting time and asks for the tracking permission. The client must
    // stay unstarted until consent has been gathered.
    KivoSDK_ComponentMgr::getComponentObjWithComponentTag(KivoSDK_Appsflyer_Tag)->b_initSDK();
    EXPECT_EQ(client->attWaitSeconds(), 60.0);
    ASSERT_EQ(tracking->journal().calls().size(), 1u);
    EXPECT_EQ(tracking->journal().calls()[0].detail, "authorized");
    // 3 is the raw value of "authorized" in Apple's enumeration.
    EXPECT_TRUE(console.contains("Status: 3"));
    EXPECT_FALSE(client->isStarted());

    // With the start held, the second consent below meets a start that was requested but has not
    // completed.
    client->setHoldStart(true);
    consentGathered();
    EXPECT_FALSE(client->isDebug());
    EXPECT_EQ(client->devKey(), "dev-key-1");
    EXPECT_EQ(client->appleAppId(), "1600000001");
    // Not completed yet: a second request starts the client again.
    consentGathered();
    std::vector<std::string> answers;
    ASSERT_TRUE(client->completeStart());
    EXPECT_TRUE(KivoSDK_Appsflyer_Processor::isStarted());
    // The same call after completion takes the other branch: it answers at once that the SDK is
    // initialised. The empty second argument is the failure callback, which is not needed here.
    KivoSDK_Appsflyer_Processor::initThirdSDK([&](const OptText& t) { answers.push_back(t.value_or("")); },
                                              {});
    EXPECT_EQ(answers, (std::vector<std::string>{"appsflyer已初始化"}));
    size_t starts = 0;
    for (const auto& name : client->journal().names()) starts += name == "start";
    // Two consents while the start was pending gave two starts, and the call after completion
    // added none. The guard is set by completion, not by the request.
    EXPECT_EQ(starts, 2u);
    EXPECT_TRUE(sdkErrors().empty());
    // The developer key stays out of the journal and so of the console.
    for (const auto& call : client->journal().calls())
        EXPECT_EQ(call.detail.find("dev-key-1"), std::string::npos);
}

TEST_F(AppsFlyer, StartSucceedsWithItsTextAndFailuresAreSdkErrors) {
    // Each of these counts as not configured: an empty key, a key still holding its placeholder
    // text, and an absent app id. All share one code and one text, so the caller cannot tell which
    // value is at fault.
    struct Case {
        const char* name;
        Json config;
    } cases[] = {
        {"empty key", {{"Dev_Key", ""}, {"App_Id", "1600000001"}}},
        {"placeholder key", {{"Dev_Key", "KivoSDK_P_Appsflyer_Dev_Key"}, {"App_Id", "1600000001"}}},
        {"no app id", {{"Dev_Key", "dev-key-1"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the previous case's error, so that the size check below counts one case alone.
        engine->clear();
        writeConfig(c.config);
        // The processor reports through the callback it is given, and the callback forwards to the
        // engine. Exactly one error afterwards shows that the processor does not report a second
        // time on its own.
        KivoSDK_Appsflyer_Processor::initThirdSDK(
            {}, [](int code, const OptText& text) { KivoSDK::ShareInstance().onSDKError(code, text); });
        ASSERT_EQ(sdkErrors().size(), 1u);
        EXPECT_EQ(sdkErrors()[0],
                  (Json{{"errCode", "60301"},
                        {"errMsg", "配置信息为空（appsflyer_dev_Key/appsflyer_app_id 为空）"}}));
        EXPECT_FALSE(client->isStarted());
    }
    writeConfig({{"Dev_Key", "dev-key-1"}, {"App_Id", "1600000001"}});
    std::vector<std::string> answers;
    // The three refused attempts leave nothing behind that blocks a start: once the configuration
    // is complete, the next call succeeds.
    KivoSDK_Appsflyer_Processor::initThirdSDK([&](const OptText& t) { answers.push_back(t.value_or("")); },
                                              {});
    EXPECT_EQ(answers, (std::vector<std::string>{"appsflyer初始化成功"}));
}

TEST_F(AppsFlyer, MissingKeyAfterConsentAndEventsStillReachTheClient) {
    writeConfig({{"App_Id", "1600000001"}});
    consentGathered();
    ASSERT_EQ(sdkErrors().size(), 1u);
    EXPECT_EQ(sdkErrors()[0].value("errCode", ""), "60301");
    EXPECT_FALSE(client->isStarted());
    // The event handler does not require a started client; it passes the event on, and the client
    // records it.
    auto custom = send("customEvent", std::string(R"({"event_key":"tutorial_done"})"));
    EXPECT_EQ(custom.text, "appsflyer 自定义事件tutorial_done上报成功");
    ASSERT_EQ(client->events().size(), 1u);
}

TEST_F(AppsFlyer, AFailedStartIsAnSdkErrorAndIsNotRetried) {
    client->failNextStart(kTimeout);
    consentGathered();
    ASSERT_EQ(sdkErrors().size(), 1u);
    // The failure text is a fixed beginning followed by the error's description with its domain,
    // code and message.
    EXPECT_EQ(sdkErrors()[0], (Json{{"errCode", "60302"},
                                    {"errMsg",
                                     "appsflyer初始化失败 reson:Error Domain=NSURLErrorDomain Code=-1001 "
                                     "\"The request timed out.\""}}));
    std::vector<std::string> answers;
    // A start that completed with an error still counts as done, so this call is told the SDK is
    // already initialised. That differs from missing configuration, where a later call does start
    // the client.
    KivoSDK_Appsflyer_Processor::initThirdSDK([&](const OptText& t) { answers.push_back(t.value_or("")); },
                                              {});
    EXPECT_EQ(answers, (std::vector<std::string>{"appsflyer已初始化"}));
}

TEST_F(AppsFlyer, PurchaseEventMovesTheOrderKeysIntoTheContent) {
    // Revenue and currency are copied to "af_" keys and also stay in the content. The order keys
    // are renamed inside the content: "K1" moves from kivo_order_id to kivo_param_2, goods_id goes
    // to kivo_param_3 and app_order_id to kivo_param_4. The second case shows that an absent key
    // is left out, not sent empty, while nation, ar_time_date and kivo_param_1 are filled with
    // empty text.
    struct Case {
        const char* args;
        Json values;   // without "af_content"
        Json content;  // "af_content" parsed
    } cases[] = {
        {R"({"revenue":"4.99","currency":"USD","kivo_order_id":"K1","goods_id":"gem_500","app_order_id":"A9","server":"3"})",
         {{"af_revenue", "4.99"}, {"af_currency", "USD"}},
         {{"revenue", "4.99"},
          {"currency", "USD"},
          {"server", "3"},
          {"nation", ""},
          {"ar_time_date", ""},
          {"kivo_param_1", ""},
          {"kivo_param_2", "K1"},
          {"kivo_param_3", "gem_500"},
          {"kivo_param_4", "A9"}}},
        {R"({"currency":"JPY","kivo_order_id":"K2"})",
         {{"af_currency", "JPY"}},
         {{"currency", "JPY"},
          {"nation", ""},
          {"ar_time_date", ""},
          {"kivo_param_1", ""},
          {"kivo_param_2", "K2"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto a = send("purchaseEvent", std::string(c.args));
        EXPECT_TRUE(a.success);
        EXPECT_EQ(a.text, "appsflyer 购买事件上报成功");
        ASSERT_FALSE(client->events().empty());
        EXPECT_EQ(client->events().back().name, "af_purchase");
        Json values = lastEventValues();
        // The content is JSON text inside the values. It is parsed and compared by itself, then
        // erased, so that the comparison of the remaining values also catches an unexpected extra
        // key.
        Json content = Json::parse(values.value("af_content", ""), nullptr, false);
        values.erase("af_content");
        EXPECT_EQ(values, c.values);
        EXPECT_EQ(content, c.content);
    }
}

TEST_F(AppsFlyer, EventFailures) {
    EXPECT_EQ(send("purchaseEvent", std::string("[oops")).code, 10101);
    // Armed for the next event only, so each request below sets up its own failure.
    client->failNextEvent(kTimeout);
    // An empty object is a valid purchase event, so this request gets as far as the client and
    // fails there, not in the argument checks.
    auto failed = send("purchaseEvent", std::string("{}"));
    EXPECT_EQ(failed.code, 60303);
    EXPECT_EQ(failed.text,
              "appsflyer 购买事件上报失败,reason：Error Domain=NSURLErrorDomain Code=-1001 \"The request "
              "timed out.\"");
    // An exception from the client is caught and answered with the same 60303 as a reported error;
    // the raised text stands where the description would be.
    client->raiseOnNextEvent("values not serialisable");
    auto raised = send("purchaseEvent", std::string("{}"));
    EXPECT_EQ(raised.code, 60303);
    EXPECT_EQ(raised.text, "appsflyer 购买事件上报失败,reason：values not serialisable");
    client->failNextEvent(kTimeout);
    auto custom = send("customEvent", std::string(R"({"event_key":"boss"})"));
    // Custom events have their own failure code, and the text names the event, here "boss".
    EXPECT_EQ(custom.code, 60304);
    EXPECT_EQ(custom.text,
              "appsflyer 自定义事件boss上报失败,reason：Error Domain=NSURLErrorDomain Code=-1001 \"The "
              "request timed out.\"");
}

TEST_F(AppsFlyer, CustomEventNamesAndValues) {
    // The refusals come from three checks: readable JSON (10101), a present event_key (10102), and
    // a name that is not a purchase (60304, the code a failed upload also has). "first_purchase"
    // is refused, while "Purchase_Gift" is logged.
    struct Case {
        const char* args;
        int code;  // 0: logged
        std::string text;
    } cases[] = {
        {"{oops", 10101, "参数格式有误"},
        {R"({"level":1})", 10102, "自定义事件key为空"},
        {R"({"event_key":"first_purchase"})", 60304,
         "包含purchase事件不得从自定义接口进行上报，如需埋购买事件，请与SDK组技术对接"},
        {R"({"event_key":"level-up","level":2})", 0, "appsflyer 自定义事件level-up上报成功"},
        {R"({"event_key":"Purchase_Gift"})", 0, "appsflyer 自定义事件Purchase_Gift上报成功"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        auto a = send("customEvent", std::string(c.args));
        EXPECT_EQ(a.success, c.code == 0);
        if (c.code) {
            EXPECT_EQ(a.code, c.code);
        }
        EXPECT_EQ(a.text, c.text);
    }
    auto logged = client->events();
    // Five requests, two events: the refused ones must not reach the client.
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0].name, "level-up");
    // Unlike a purchase, a custom event is sent flat, without "af_content". event_key stays among
    // the values, the level stays a number, and the three common fields are added as empty text.
    EXPECT_EQ(logged[0].values, (Json{{"event_key", "level-up"},
                                      {"level", 2},
                                      {"nation", ""},
                                      {"ar_time_date", ""},
                                      {"kivo_param_1", ""}}));
}

TEST_F(AppsFlyer, UidIsTheClientsOwnEvenBeforeTheStart) {
    // No consent was sent, so the client has not been started, and the null message shows that
    // this request needs no arguments.
    auto a = send("uid", std::nullopt);
    EXPECT_TRUE(a.success);
    EXPECT_EQ(a.text, client->getAppsFlyerUID());
    // Without this check the comparison above would also pass if both texts were empty.
    EXPECT_FALSE(a.text.value_or("").empty());
}

TEST_F(AppsFlyer, DirectDeepLinksReachTheEngine) {
    consentGathered();
    // The campaign arrives decoded: "winter%20sale" becomes "winter sale".
    openUrl("palisk-demo://open?deep_link_value=shop&campaign=winter%20sale");
    // Has parameters but no deep_link_value, so it resolves as not found: an event is sent, but
    // nothing is pushed to the engine.
    openUrl("palisk-demo://open?campaign=none");
    // A web link reaches the app as a user activity and through a different notification, yet must
    // end in the same push.
    kivo::NSUserActivity activity{"NSUserActivityTypeBrowsingWeb",
                                  std::string("https://go.palisk.example/x?deep_link_value=event"),
                                  Json::object()};
    KivoSDK_AppLifeCycle_Listener::sendContinueUserActivityNotification(
        kivo::UserInfo{{"userActivity", activity}});

    // Three links give two pushes but three events, because the event is sent for each resolution
    // whatever its outcome.
    EXPECT_EQ(deepLinks(), (std::vector<Json>{{{"deep_link_value", "shop"}, {"campaign", "winter sale"}},
                                              {{"deep_link_value", "event"}}}));
    auto resolved = eventsParsed(12201);
    ASSERT_EQ(resolved.size(), 3u);
    // Every field of the event is text, including the status and the deferred flag. A missing
    // error is the text "(null)", and the click event is a printed dictionary, not the compact
    // JSON pushed to the engine.
    EXPECT_EQ(resolved[0],
              (Json{{"status", "1"},
                    {"error", "(null)"},
                    {"clickEvent", R"({  "deep_link_value" : "shop",  "campaign" : "winter sale"})"},
                    {"isDeferred", "0"},
                    {"deeplinkValue", "shop"}}));
    EXPECT_EQ(resolved[1], (Json{{"status", "0"},
                                 {"error", "(null)"},
                                 {"clickEvent", ""},
                                 {"isDeferred", "0"},
                                 {"deeplinkValue", ""}}));
}

TEST_F(AppsFlyer, DeferredAndFailedResolutionsAreOnlyEvents) {
    consentGathered();
    // The true in the link marks it as deferred. It carries a value just like a direct link, so
    // the flag alone keeps it from being pushed.
    kivo::AppsFlyerDeepLinkResult deferred{
        AFSDKDeepLinkResultStatus::Found, std::nullopt,
        kivo::AppsFlyerDeepLink{Json{{"deep_link_value", "gift"}}, true, "gift"}};
    ASSERT_TRUE(client->resolveDeepLink(deferred));
    ASSERT_TRUE(client->resolveDeepLink({AFSDKDeepLinkResultStatus::Failure, kTimeout, std::nullopt}));
    EXPECT_TRUE(deepLinks().empty());
    auto resolved = eventsParsed(12201);
    ASSERT_EQ(resolved.size(), 2u);
    EXPECT_EQ(resolved[0].value("isDeferred", ""), "1");
    EXPECT_EQ(resolved[0].value("deeplinkValue", ""), "gift");
    // Across these tests the status is "1" for found, "0" for not found and "2" for failed.
    EXPECT_EQ(resolved[1].value("status", ""), "2");
    // Here the error is printed as its user info, not as its description.
    EXPECT_EQ(resolved[1].value("error", ""), R"({"attempt":"1"})");
}

TEST_F(AppsFlyer, ConversionDataAndAttribution) {
    // An install through a link: the bundle's conversion data arrives after the start.
    kivo::test::writeBundleFile(
        "AppsFlyer.plist",
        *kivo::writeXmlPropertyList(
            Json{{"ConversionData",
                  {{"af_status", "Non-organic"}, {"deep_link_value", "gift"}, {"is_first_launch", true}}}}));
    // The conversion data must be in the bundle before this line: the client delivers inline
    // during the start, so a file written later would be missed.
    consentGathered();
    ASSERT_EQ(deepLinks().size(), 1u);
    EXPECT_EQ(deepLinks()[0],
              (Json{{"af_status", "Non-organic"}, {"deep_link_value", "gift"}, {"is_first_launch", true}}));
    ASSERT_EQ(events.withCode(12202).size(), 1u);
    // The event and the engine push carry the same data, both as JSON text.
    EXPECT_EQ(Json::parse(events.withCode(12202)[0].text), deepLinks()[0]);

    // One error with user info and one without: the first is printed as {"attempt":"1"}, the
    // second as "(null)".
    ASSERT_TRUE(client->failConversionData(kTimeout));
    ASSERT_TRUE(client->failConversionData({1, "AF", "no data", std::nullopt}));
    ASSERT_TRUE(client->deliverAppOpenAttribution(Json{{"link", "x"}}));
    ASSERT_TRUE(client->failAppOpenAttribution({2, "AF", "none", std::nullopt}));
    std::vector<std::string> failures, others;
    for (const auto& e : events.withCode(12203)) failures.push_back(e.text);
    // Both attribution callbacks, success and failure, share code 99999, so only the name in
    // brackets at the front of the text separates them.
    for (const auto& e : events.withCode(99999)) others.push_back(e.text);
    EXPECT_EQ(failures, (std::vector<std::string>{R"(【onConversionDataFail】{"attempt":"1"})",
                                                  "【onConversionDataFail】(null)"}));
    EXPECT_EQ(others, (std::vector<std::string>{R"(【onAppOpenAttribution】{  "link" : "x"})",
                                                "【onAppOpenAttributionFailure】(null)"}));
    // Still the one push from the conversion data: neither its failures nor the attribution
    // callbacks reach the engine as deep links.
    EXPECT_EQ(deepLinks().size(), 1u);
}

}  // namespace
