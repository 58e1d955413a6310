#include <gtest/gtest.h>

#include "core/KivoNotifications.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Handle.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "core/listeners/KivoSDK_Event_Analytic_Listener.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/LifecycleDriver.h"
#include "tests/support/ForwardingDelegate.h"

using kivo::Json;
using kivo::Notification;
using kivo::OptText;
using LifeCycle = KivoSDK_AppLifeCycle_Protocol;
using Delegate = KivoSDK_AppDelegate_Protocol;
using Common = KivoSDK_Common_Protocol;

namespace {

std::vector<std::string>& journal() {
    static std::vector<std::string> j;
    return j;
}

// Implements one lifecycle operation only.
class ActiveOnly : public LifeCycle::DidBecomeActive {
public:
    void didBecomeActive(const Notification&) override { journal().push_back("active"); }
};

// Implements every operation of the three interfaces.
class EveryOperation : public LifeCycle::DidFinishLaunching,
                       public LifeCycle::DidBecomeActive,
                       public LifeCycle::WillResignActive,
                       public LifeCycle::DidEnterBackground,
                       public LifeCycle::WillEnterForeground,
                       public LifeCycle::WillTerminate,
                       public Delegate::DidRegisterForRemoteNotificationsWithDeviceToken,
                       public Delegate::ContinueUserActivity,
                       public Delegate::OnOpenURL,
                       public Delegate::OtherAppBackUnusual,
                       public Delegate::UserCancleOpenOtherApp,
                       public Common::ComponentInitFinish,
                       public Common::ComponentInitProcess,
                       public Common::CommonProtocolMsg,
                       public Common::CommonAppHeartbeat {
public:
    void didFinishLaunching(const Notification&) override { journal().push_back("launch"); }
    void didBecomeActive(const Notification&) override { journal().push_back("active"); }
    void willResignActive(const Notification&) override { journal().push_back("resign"); }
    void didEnterBackground(const Notification&) override { journal().push_back("background"); }
    void willEnterForeground(const Notification&) override { journal().push_back("foreground"); }
    void willTerminate(const Notification&) override { journal().push_back("terminate"); }
    void didRegisterForRemoteNotificationsWithDeviceToken(const Notification&) override {
        journal().push_back("token");
    }
    void continueUserActivity(const Notification&) override { journal().push_back("activity"); }
    void onOpenURL(const Notification&) override { journal().push_back("url"); }
    void otherAppBackUnusual(const Notification&) override { journal().push_back("backUnusual"); }
    void userCancleOpenOtherApp(const Notification&) override { journal().push_back("cancel"); }
    void ComponentInit_Finish(const Notification&) override { journal().push_back("finish"); }
    void ComponentInit_Process(const Notification&) override { journal().push_back("process"); }
    void Common_Protocol_Msg(const Notification&) override { journal().push_back("msg"); }
    void Common_AppHeartbeat(const Notification&) override { journal().push_back("beat"); }
};

// The app's forwarding, plus a journal line where the delegate's own method runs.
class ForwardingDelegate : public kivo::test::ForwardingDelegate {
public:
    void applicationWillResignActive(kivo::UIApplication&) override {
        journal().push_back("delegate resign");
    }
};

void everything(kivo::LifecycleDriver& driver) {
    driver.launch();
    driver.becomeActive();
    driver.resignActive();
    driver.enterBackground();
    driver.enterForeground();
    driver.openURL("fb123://authorize");
    driver.continueUserActivity({"NSUserActivityTypeBrowsingWeb", "https://example.com/x"});
    driver.registerDeviceToken({1, 2, 3});
    driver.terminate();
    KivoSDK_AppLifeCycle_Listener::sendOtherAppBackUnusualNotification(std::nullopt);
    KivoSDK_AppLifeCycle_Listener::sendUserCancleOpenOtherAppNotification(std::nullopt);
    KivoSDK_Common_Listener::sendComponentInit_Finish(Json::array());
    KivoSDK_Common_Listener::sendComponentInit_Process(Json::object());
    KivoSDK_Common_Listener::sendCommon_Protocol_Msg(std::string("ump"), std::string("complete"),
                                                     std::nullopt);
    KivoSDK_Common_Listener::sendCommonAppHearbeat("");
}

const std::vector<std::string> kEveryCall = {"launch", "active",   "resign",  "background", "foreground",
                                             "url",    "activity", "token",   "terminate",  "backUnusual",
                                             "cancel", "finish",   "process", "msg",        "beat"};

class ListenerRegistration : public ::testing::Test {
protected:
    void SetUp() override { journal().clear(); }
    kivo::LifecycleDriver driver{std::make_shared<ForwardingDelegate>()};
};

TEST_F(ListenerRegistration, AnObjectIsSubscribedOnlyToTheOperationsItImplements) {
    ActiveOnly listener;
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(&listener);
    KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(&listener);
    KivoSDK_Common_Listener::registerCommonListener(&listener);
    KivoSDK_Event_Analytic_Listener::registerKivoSDKEventAnalyticListener(&listener);
    EXPECT_EQ(kivo::NotificationCenter::defaultCenter().observerCount(
                  kivo::UIApplicationDidBecomeActiveNotification),
              1u);
    for (const std::string* name :
         {&kivo::UIApplicationDidFinishLaunchingNotification,
          &kivo::UIApplicationWillResignActiveNotification,
          &kivo::UIApplicationDidEnterBackgroundNotification,
          &kivo::UIApplicationWillEnterForegroundNotification, &kivo::UIApplicationWillTerminateNotification,
          &KivoNotification_LifeCyleOnOpenUrl, &KivoNotification_KivoSDK_Event_Analytic,
          &KivoNotification_Common_AppHearbeat}) {
        SCOPED_TRACE(*name);
        EXPECT_EQ(kivo::NotificationCenter::defaultCenter().observerCount(*name), 0u);
    }
    everything(driver);
    EXPECT_EQ(journal(), (std::vector<std::string>{"active", "delegate resign"}));
    KivoSDK_AppLifeCycle_Listener::unregisterLifeCycleListener(&listener);
}

TEST_F(ListenerRegistration, EachRegistrationAddsOneCallAndUnregisteringRemovesAll) {
    EveryOperation listener;
    auto registerAll = [&] {
        KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(&listener);
        KivoSDK_AppLifeCycle_Listener::registerAppDelegateListener(&listener);
        KivoSDK_Common_Listener::registerCommonListener(&listener);
    };
    registerAll();
    everything(driver);
    std::vector<std::string> once = journal();
    once.erase(std::find(once.begin(), once.end(), "delegate resign"));
    EXPECT_EQ(once, kEveryCall);

    registerAll();
    journal().clear();
    everything(driver);
    std::map<std::string, int> counts;
    for (const auto& call : journal()) ++counts[call];
    for (const auto& call : kEveryCall) EXPECT_EQ(counts[call], 2) << call;

    KivoSDK_AppLifeCycle_Listener::unregisterLifeCycleListener(&listener);
    KivoSDK_AppLifeCycle_Listener::unregisterAppDelegateListener(&listener);
    KivoSDK_Common_Listener::unregisterCommonListener(&listener);
    journal().clear();
    everything(driver);
    EXPECT_EQ(journal(), (std::vector<std::string>{"delegate resign"}));
}

TEST_F(ListenerRegistration, TheDriverCallsTheDelegateBeforePosting) {
    EveryOperation listener;
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(&listener);
    const kivo::UIApplication* sender = nullptr;
    kivo::NotificationCenter::defaultCenter().addObserver(
        this, kivo::UIApplicationWillResignActiveNotification, [&](const Notification& n) {
            if (auto a = std::any_cast<kivo::UIApplication*>(&n.object)) sender = *a;
        });
    driver.resignActive();
    EXPECT_EQ(journal(), (std::vector<std::string>{"delegate resign", "resign"}));
    EXPECT_EQ(sender, &kivo::UIApplication::sharedApplication());
    EXPECT_EQ(kivo::UIApplication::sharedApplication().applicationState(),
              kivo::UIApplicationState::Inactive);
    driver.enterBackground();
    EXPECT_EQ(kivo::UIApplication::sharedApplication().applicationState(),
              kivo::UIApplicationState::Background);
    kivo::NotificationCenter::defaultCenter().removeObserver(this);
    KivoSDK_AppLifeCycle_Listener::unregisterLifeCycleListener(&listener);
}

// Catches one notification by name.
struct Catch {
    explicit Catch(const std::string& name) {
        kivo::NotificationCenter::defaultCenter().addObserver(
            this, name, [this](const Notification& n) { got.push_back(n); });
    }
    ~Catch() { kivo::NotificationCenter::defaultCenter().removeObserver(this); }
    std::vector<Notification> got;
};

TEST_F(ListenerRegistration, DelegateCallbacksBecomeNotifications) {
    {
        Catch urls(KivoNotification_LifeCyleOnOpenUrl);
        KivoSDK_AppLifeCycle_Handle::application_openURL_options(nullptr, std::string("vk1://x"),
                                                                 std::nullopt);
        driver.openURL("line3rdp://y",
                       {{kivo::UIApplicationOpenURLOptionsSourceApplicationKey, "jp.naver.line"}});
        ASSERT_EQ(urls.got.size(), 2u);
        ASSERT_TRUE(urls.got[0].userInfo);
        EXPECT_EQ(urls.got[0].userInfo->size(), 1u);
        EXPECT_EQ(urls.got[0].text("url"), OptText("vk1://x"));
        EXPECT_EQ(urls.got[1].text("url"), OptText("line3rdp://y"));
        auto options = std::any_cast<Json>(urls.got[1].value("options"));
        ASSERT_NE(options, nullptr);
        EXPECT_EQ((*options)[kivo::UIApplicationOpenURLOptionsSourceApplicationKey], "jp.naver.line");
    }
    {
        Catch activities(KivoNotification_LifeContiueUserActivity);
        bool restored = false;
        driver.continueUserActivity({"NSUserActivityTypeBrowsingWeb", "https://example.com/a"},
                                    [&](const std::vector<std::any>&) { restored = true; });
        KivoSDK_AppLifeCycle_Handle::application_continueUserActivity_restorationHandler(nullptr,
                                                                                         std::nullopt, {});
        ASSERT_EQ(activities.got.size(), 2u);
        auto activity = std::any_cast<kivo::NSUserActivity>(activities.got[0].value("userActivity"));
        ASSERT_NE(activity, nullptr);
        EXPECT_EQ(activity->webpageURL, OptText("https://example.com/a"));
        auto handler = std::any_cast<kivo::UserActivityRestorationHandler>(
            activities.got[0].value("restorationHandler"));
        ASSERT_NE(handler, nullptr);
        (*handler)({});
        EXPECT_TRUE(restored);
        EXPECT_TRUE(activities.got[1].userInfo && activities.got[1].userInfo->empty());
    }
    {
        Catch tokens(KivoNotification_LifeCyleDidDeviceToken);
        driver.registerDeviceToken({0xde, 0xad});
        ASSERT_EQ(tokens.got.size(), 1u);
        EXPECT_FALSE(tokens.got[0].userInfo);
        auto token = std::any_cast<kivo::NSData>(&tokens.got[0].object);
        ASSERT_NE(token, nullptr);
        EXPECT_EQ(*token, (kivo::NSData{0xde, 0xad}));
    }
}

TEST_F(ListenerRegistration, BroadcastsCarryTextsAndAbsentOnesAsEmpty) {
    Catch msgs(KivoNotification_Common_Protocol_Msg);
    Catch beats(KivoNotification_Common_AppHearbeat);
    Catch events(KivoNotification_KivoSDK_Event_Analytic);
    KivoSDK_Common_Listener::sendCommon_Protocol_Msg(std::nullopt, std::string("complete"), std::nullopt);
    KivoSDK_Common_Listener::sendCommonAppHearbeat("");
    KivoSDK_Event_Analytic_Listener::sendKivoSDKEventAnalyticNotification(-7, std::nullopt);
    KivoSDK_Event_Analytic_Listener::sendKivoSDKEventAnalyticNotification(10105, std::string("x"));

    ASSERT_EQ(msgs.got.size(), 1u);
    EXPECT_EQ(msgs.got[0].text("mainOrder"), OptText(""));
    EXPECT_EQ(msgs.got[0].text("subOrder"), OptText("complete"));
    EXPECT_EQ(msgs.got[0].text("msg"), OptText(""));
    ASSERT_EQ(beats.got.size(), 1u);
    auto beat = std::any_cast<std::string>(&beats.got[0].object);
    ASSERT_NE(beat, nullptr);
    EXPECT_EQ(*beat, "");
    ASSERT_EQ(events.got.size(), 2u);
    EXPECT_EQ(events.got[0].text("KivoSDK_Event_Node"), OptText("-7"));
    EXPECT_EQ(events.got[0].text("KivoSDK_Event_Extend"), OptText(""));
    EXPECT_EQ(events.got[1].text("KivoSDK_Event_Node"), OptText("10105"));
    EXPECT_EQ(events.got[1].text("KivoSDK_Event_Extend"), OptText("x"));
}

// An observer learns an event's protocol from its sender only for the event being posted: not for
// a copy, nor for an event posted from inside the observer without one.
TEST_F(ListenerRegistration, AnEventsGivenProtocolHoldsOnlyForThatEventWhilePosted) {
    using Bus = KivoSDK_Event_Analytic_Listener;
    static int observer;
    std::vector<std::string> seen;
    kivo::NotificationCenter::defaultCenter().addObserver(
        &observer, KivoNotification_KivoSDK_Event_Analytic, [&seen](const Notification& n) {
            const std::string* given = Bus::postedProtocol(n);
            const Notification copy = n;
            seen.push_back(*n.text("KivoSDK_Event_Node") + ":" + (given ? *given : "-") +
                           (Bus::postedProtocol(copy) ? " copy" : ""));
            if (n.text("KivoSDK_Event_Node") == "1") Bus::sendScrubbedEventNotification(2, "inner");
            if (n.text("KivoSDK_Event_Node") == "1")
                seen.push_back(given == Bus::postedProtocol(n) ? "kept" : "lost");
        });
    Bus::sendScrubbedEventNotification(1, R"({"protocol":"user_login"})", "user_login");
    Bus::sendScrubbedEventNotification(3, R"({"protocol":"user_login"})");
    kivo::NotificationCenter::defaultCenter().removeObserver(&observer);
    EXPECT_EQ(seen, (std::vector<std::string>{"1:user_login", "2:-", "kept", "3:-"}));
}

}  // namespace
