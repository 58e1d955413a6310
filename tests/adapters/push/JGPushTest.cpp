/*
 * Exercises the push component through jgPush messages, with a simulated push client and
 * notification center behind it. SetUp installs both and starts the SDK, but push and local
 * notifications come up only with launch(); before that, local messages are refused. Requests go
 * through send(), which runs the work already due and returns the commiter with the answer. What
 * the component sends unasked, such as custom messages, connection status and tapped
 * notifications, is collected from the engine recorder by pushes(). Delays and the seconds inside
 * identifiers come from the test clock, so a test moves time itself.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/push/KivoSDK_JGPush_Cp.h"
#include "adapters/push/KivoSDK_Notification.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/config/KivoSDK_Cofing.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/mtpush/MTPushClient.h"
#include "platform/uikit/LifecycleDriver.h"
#include "platform/usernotifications/UserNotifications.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/ForwardingDelegate.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TestJson.h"

using kivo::test::parsed;

using kivo::Json;
using kivo::OptText;
using kivo::SimulatedMTPushClient;
using kivo::SimulatedNotificationCenter;
using kivo::UNAuthorizationStatus;
using kivo::test::RecordingCommiter;

namespace {

// The SDK started with the push component and a push key; launch() runs the application's launch.
class JGPush : public ::testing::Test {
protected:
    // The simulated center and client go in before initData, so the component never meets the real
    // ones. The application is not launched yet, which leaves tests room to change the key or the
    // badge first.
    void SetUp() override {
        center = std::make_shared<SimulatedNotificationCenter>();
        kivo::UNUserNotificationCenter::install(center);
        client = std::make_shared<SimulatedMTPushClient>();
        kivo::MTPushClient::install(client);
        writeConfig("key-9001");
        engine = kivo::test::EngineRecorder::install();
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
        driver = std::make_unique<kivo::LifecycleDriver>(std::make_shared<kivo::test::ForwardingDelegate>());
    }
    // Also called by hand between the rounds of the identifier test, so it must bear running more
    // than once in a test.
    void TearDown() override { kivo::UnityFrameworkSlot::set(nullptr); }

    // Takes effect at launch and not at initData: the blank key test calls it again after SetUp
    // and gets the error for the new value.
    static void writeConfig(const std::string& appKey) {
        kivo::test::writeSdkConfig("KivoSDK_JGPush", {{"App_Key", appKey}});
    }

    // Becoming active is part of the launch and clears the badge, so a test that needs a badge
    // sets it afterwards. Timers do not fire here, because run() does not move the clock.
    void launch(const Json& options = Json::object()) {
        driver->launch(options);
        driver->becomeActive();
        run();
    }
    static void run() { kivo::test::clock().runUntilIdle(); }

    // No msg means a null message, which is not the same as an empty text: for removeLocal the
    // empty text selects all pending notifications.
    std::shared_ptr<RecordingCommiter> send(const std::string& sub, const OptText& msg = std::nullopt) {
        auto commiter = kivo::test::sendFromEngine("jgPush", sub, msg);
        run();
        return commiter;
    }
    static RecordingCommiter::Answer only(const std::shared_ptr<RecordingCommiter>& c) {
        return kivo::test::onlyAnswer(*c);
    }
    // The texts of the unsolicited jgPush/<sub> messages.
    std::vector<std::string> pushes(const std::string& sub) const {
        std::vector<std::string> texts;
        // Both orders are compared, since other messages arrive under the same engine method.
        // Answers to send() are not among them; they go to the commiter.
        for (const auto& m : engine->messagesTo("onRecKivoPhoneMsg")) {
            Json j = m.json();
            if (j.value("mainOrder", "") == "jgPush" && j.value("subOrder", "") == sub)
                texts.push_back(j.value("msg", ""));
        }
        return texts;
    }
    // timeInterval is a Json value so that a test can pass a number or a text such as "60".
    // userInfo is JSON inside a string, which the component has to decode before it reaches the
    // notification.
    static Json local(const std::string& title, const std::string& body, Json timeInterval = 0) {
        return {{"title", title},
                {"subTitle", ""},
                {"body", body},
                {"timeInterval", timeInterval},
                {"userInfo", R"({"page":"shop","n":2})"}};
    }

    std::shared_ptr<SimulatedNotificationCenter> center;
    std::shared_ptr<SimulatedMTPushClient> client;
    std::shared_ptr<kivo::test::EngineRecorder> engine;
    std::unique_ptr<kivo::LifecycleDriver> driver;
};

TEST_F(JGPush, LaunchStartsThePushClientAndLocalNotifications) {
    auto version = KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(KivoSDK_JGPush_Tag);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getVersion(), "0.1.5.0");
    // A badge to clear; without it the zero checked below would prove nothing.
    kivo::ApplicationNotifications::shared().setApplicationIconBadgeNumber(4);
    launch();

    // The whole journal in order: the types are registered before setup, and the badge reset comes
    // last, from becoming active.
    EXPECT_EQ(client->journal().lines(),
              (std::vector<std::string>{"registerForRemoteNotificationTypes 39",
                                        "setup key-9001 App Store production=1 idfa=", "resetBadge"}));
    auto centerCalls = center->journal().lines();
    // Only the first two calls are pinned, delegate before authorization; more may follow.
    ASSERT_GE(centerCalls.size(), 2u);
    EXPECT_EQ(centerCalls[0], "setDelegate");
    EXPECT_EQ(centerCalls[1], "requestAuthorization 15");
    EXPECT_TRUE(center->hasDelegate());
    EXPECT_EQ(kivo::ApplicationNotifications::shared().registrationCount(), 1);
    // Becoming active cleared the badge.
    EXPECT_EQ(kivo::ApplicationNotifications::shared().applicationIconBadgeNumber(), 0);

    // The platform answers the registration through the app delegate.
    driver->registerDeviceToken({0xde, 0xad, 0xbe, 0xef});
    ASSERT_TRUE(client->deviceToken());
    EXPECT_EQ(*client->deviceToken(), (kivo::NSData{0xde, 0xad, 0xbe, 0xef}));

    // A second launch notification starts nothing twice.
    kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationDidFinishLaunchingNotification);
    EXPECT_EQ(kivo::ApplicationNotifications::shared().registrationCount(), 1);
    // The five second wait ends in one status message. Had the second launch notification
    // subscribed the component again, there would be two.
    client->logIn();
    kivo::test::clock().advance(5.0);
    EXPECT_EQ(pushes("onConnectStatus").size(), 1u);
}

// The placeholder left in the configuration counts as a blank key. It stops the push client but
// not the local notifications, which need no key.
TEST_F(JGPush, ABlankAppKeyIsAnSdkErrorAndTheMessagesStillRun) {
    writeConfig("KivoSDK_P_JGPush_App_Key");
    launch();
    auto errors = engine->messagesTo("onKivoPhoneError");
    // The test bundle has no Facebook settings either; that component reports them at launch too.
    std::erase_if(errors, [](const auto& e) { return e.json().value("errCode", "") == "60101"; });
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].json(), (Json{{"errCode", "80401"}, {"errMsg", "jgpush-初始化失败 -- app_key为空"}}));
    // Not even the notification types are registered, though on a normal launch that call comes
    // before setup.
    EXPECT_TRUE(client->journal().calls().empty());

    // The client was never set up, so it refuses; local notifications work regardless.
    auto a = only(send("regid"));
    // 1011 is the client's refusal when it was never set up. With setup done but no device token,
    // the same request gives 1012, as LanguageRegistrationIdAndPermission shows.
    EXPECT_EQ(a.code, 80405);
    EXPECT_EQ(a.text, "resCode:1011");
    EXPECT_TRUE(only(send("local", local("t", "b").dump())).success);
}

TEST_F(JGPush, LocalIdentifiersCountFromOneAgainAfterTheResets) {
    // Whole seconds, as in the identifier, and taken once: neither launch() nor send() moves the
    // clock, and the second round must find it at the same second again.
    const std::string now = std::to_string(static_cast<int64_t>(kivo::test::clock().now()));
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // The resets run between the two fixture calls, so SetUp installs its fakes into the
        // cleared state. The counter is process-wide; without the reset the second round would end
        // in _2 instead of _1.
        if (round > 0) {
            TearDown();
            kivo::runResetsForTesting();
            SetUp();
        }
        launch();
        EXPECT_EQ(only(send("local", local("t", "b").dump())).text, "local_push_" + now + "_1");
    }
}

TEST_F(JGPush, LocalNotificationIsDeliveredAtOnceOrAfterItsInterval) {
    kivo::ApplicationNotifications::shared().setApplicationIconBadgeNumber(0);
    launch();
    driver->enterBackground();
    // Set in the background because becoming active would clear it. The notification then carries
    // the current badge plus one, 2 + 1 = 3.
    kivo::ApplicationNotifications::shared().setApplicationIconBadgeNumber(2);
    const std::string now = std::to_string(static_cast<int64_t>(kivo::test::clock().now()));

    auto a = only(send("local", local("Title", "Body", 0).dump()));
    ASSERT_TRUE(a.success);
    EXPECT_THAT(a.text.value_or(""), testing::MatchesRegex("local_push_" + now + "_[0-9]+"));
    ASSERT_EQ(center->delivered().size(), 1u);
    // A copy, so deliveries made later in the test cannot change what is checked here.
    const kivo::UNNotificationRequest request = center->delivered()[0].request;
    EXPECT_EQ(request.identifier, a.text);
    EXPECT_EQ(request.content.title, "Title");
    EXPECT_EQ(request.content.subtitle, "");
    EXPECT_EQ(request.content.body, "Body");
    EXPECT_EQ(request.content.userInfo, (Json{{"page", "shop"}, {"n", 2}}));
    EXPECT_TRUE(request.content.defaultSound);
    EXPECT_EQ(request.content.badge, 3);
    // An interval of 0 means no trigger at all, and the center delivers such a request at once.
    EXPECT_FALSE(request.trigger);

    kivo::test::clock().advance(1);
    // The interval comes as text this time and must end up as the number 60 in the trigger.
    auto later = only(send("local", local("Title", "Body", "60").dump()));
    ASSERT_TRUE(later.success);
    ASSERT_EQ(center->pending().size(), 1u);
    ASSERT_TRUE(center->pending()[0].trigger);
    EXPECT_EQ(center->pending()[0].trigger->timeInterval, 60);
    // After 59 seconds only the first notification is delivered; one more second completes the 60
    // and moves the second from pending to delivered.
    kivo::test::clock().advance(59);
    EXPECT_EQ(center->delivered().size(), 1u);
    kivo::test::clock().advance(1);
    EXPECT_EQ(center->delivered().size(), 2u);
    EXPECT_TRUE(center->pending().empty());
}

// Text that is not JSON gives 10101, and an empty title or a body of spaces gives 10102.
// Permission must be Authorized, so Provisional is refused just as Denied is. An error from the
// platform is reported with its own words behind the arrow.
TEST_F(JGPush, LocalNotificationFailures) {
    launch();
    struct Case {
        const char* name;
        OptText msg;
        UNAuthorizationStatus status;
        // nullptr when the platform is to accept the add.
        const char* addError;
        int code;
        const char* text;
    } cases[] = {
        {"no title", local("", "b").dump(), UNAuthorizationStatus::Authorized, nullptr, 10102,
         "推送参数不能为空-->title/boby为空请检查"},
        {"blank body", local("t", "  ").dump(), UNAuthorizationStatus::Authorized, nullptr, 10102,
         "推送参数不能为空-->title/boby为空请检查"},
        {"not json", std::string("{title"), UNAuthorizationStatus::Authorized, nullptr, 10101,
         "参数格式有误"},
        {"denied", local("t", "b").dump(), UNAuthorizationStatus::Denied, nullptr, 80403,
         "应用未开启通知权限，请进设置--对应应用--打开通知权限"},
        {"provisional", local("t", "b").dump(), UNAuthorizationStatus::Provisional, nullptr, 80403,
         "应用未开启通知权限，请进设置--对应应用--打开通知权限"},
        {"refused by the platform", local("t", "b").dump(), UNAuthorizationStatus::Authorized, "quota", 80410,
         "添加本地推送失败,error-->quota"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The status stays until it is changed, so every row sets its own.
        center->setAuthorizationStatus(c.status);
        if (c.addError) center->failNextAdd(c.addError);
        auto a = only(send("local", c.msg));
        EXPECT_FALSE(a.success);
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.text, c.text);
    }
    // No row may leave a request behind, not even the last one, which got as far as the platform.
    EXPECT_TRUE(center->pending().empty());
    EXPECT_TRUE(center->delivered().empty());
}

// The missing launch is noticed before the text is looked at: a valid notification and an empty
// text get the same 80402. After launch, the empty text would be an argument for removeLocal.
TEST_F(JGPush, LocalNotificationsBeforeLaunchAreNotInitialised) {
    for (const char* sub : {"local", "removeLocal"}) {
        for (OptText msg : {OptText(local("t", "b").dump()), OptText("")}) {
            SCOPED_TRACE(std::string(sub) + " " + msg.value_or(""));
            auto a = only(send(sub, msg));
            EXPECT_EQ(a.code, 80402);
            EXPECT_EQ(a.text, "本地推送未初始化，请检查");
        }
    }
}

// The clock stands still between the adds, so both identifiers hold the same second and differ in
// the counter alone, as in _1 and _2. The notification center replaces a pending request that has
// the same identifier, so equal ones would lose the first notification.
TEST_F(JGPush, TwoAddsInOneSecondGetTheirOwnIdentifiers) {
    launch();
    auto first = only(send("local", local("a", "b", 30).dump()));
    auto second = only(send("local", local("c", "d", 30).dump()));
    ASSERT_TRUE(first.success && second.success);
    EXPECT_NE(first.text, second.text);
    ASSERT_EQ(center->pending().size(), 2u) << "the second add replaced the first";

    // The text of the add's answer is the identifier and can be sent back as it is.
    ASSERT_TRUE(only(send("removeLocal", first.text)).success);
    ASSERT_EQ(center->pending().size(), 1u);
    EXPECT_EQ(center->pending()[0].identifier, second.text);
}

TEST_F(JGPush, RemovingOneOrAllPendingNotifications) {
    launch();
    ASSERT_TRUE(only(send("local", local("a", "b", 30).dump())).success);
    kivo::test::clock().advance(1);
    auto second = only(send("local", local("c", "d", 30).dump()));
    ASSERT_EQ(center->pending().size(), 2u);

    auto one = only(send("removeLocal", second.text));
    EXPECT_TRUE(one.success);
    EXPECT_EQ(one.text, "删除PushID(" + *second.text + ")本地推送成功");
    ASSERT_EQ(center->pending().size(), 1u);

    // The failure is scripted for the next removal only, so the identifier sent here need not
    // belong to a pending request. The removal of all that follows works again.
    center->failNextRemoval("busy");
    auto failed = only(send("removeLocal", std::string("local_push_1")));
    EXPECT_EQ(failed.code, 80404);
    EXPECT_EQ(failed.text, "删除PushID(local_push_1)本地推送失败,error-->busy");

    auto all = only(send("removeLocal", std::string("")));
    EXPECT_TRUE(all.success);
    EXPECT_EQ(all.text, "删除所有本地推送成功");
    EXPECT_TRUE(center->pending().empty());
    // Both requests were due after 30 seconds, so 60 is enough to show one that had survived the
    // removal.
    kivo::test::clock().advance(60);
    EXPECT_TRUE(center->delivered().empty());
}

// Five entries go in and two come out: the empty one, the one of 41 characters and the number 7
// are dropped without an error, and the request still succeeds.
TEST_F(JGPush, TagsGoThroughTheFilterWithSequenceThree) {
    launch();
    const std::string tooLong(41, 'x');
    auto added = only(send("addTags", Json{{"tags", {"vip", "cn", "", tooLong, 7}}}.dump()));
    EXPECT_TRUE(added.success);
    EXPECT_EQ(added.text, "设置用户标签成功");
    const auto lines = client->journal().lines();
    ASSERT_FALSE(lines.empty());
    // The tags arrive sorted, cn before vip, although they were sent the other way round.
    EXPECT_EQ(lines.back(), "addTags cn,vip seq=3");
    EXPECT_EQ(parsed(only(send("getTags")).text), (Json{{"tags", {"cn", "vip"}}}));

    auto deleted = only(send("deleteTags", Json{{"tags", {"cn"}}}.dump()));
    EXPECT_EQ(deleted.text, "删除标签成功");
    EXPECT_EQ(client->tags(), (std::set<std::string>{"vip"}));
    auto cleaned = only(send("cleanTags"));
    EXPECT_EQ(cleaned.text, "删除所有标签成功");
    // The JSON writer's form of an empty list.
    EXPECT_EQ(only(send("getTags")).text, R"({  "tags" : [  ]})");
}

// A row with a zero resCode is refused by the component itself over its text; the others reach the
// client, and the answer carries the client's code. Deleting some tags and cleaning all of them
// share 80407. The language call reports an error text where the tag calls report the sequence.
TEST_F(JGPush, TagAndLanguageFailures) {
    launch();
    struct Case {
        const char* sub;
        OptText msg;
        int resCode;  // scripted client failure, 0 for none
        int code;
        const char* text;
    } cases[] = {
        {"addTags", std::string("{}"), 0, 10102, "参数缺失"},
        {"deleteTags", std::string(R"({"tags":"vip"})"), 0, 10102, "参数缺失"},
        {"addTags", std::string("[oops"), 0, 10101, "参数格式有误"},
        {"addTags", std::string(R"({"tags":["a"]})"), 6002, 80406, "resCode:6002 seq:3"},
        {"deleteTags", std::string(R"({"tags":["a"]})"), 6002, 80407, "resCode:6002 seq:3"},
        {"cleanTags", std::nullopt, 6003, 80407, "resCode:6003 seq:3"},
        {"getTags", std::nullopt, 6004, 80409, "resCode:6004 seq:3"},
        {"setUserLan", std::string("  "), 0, 10102, "参数缺失"},
        {"setUserLan", std::string("en"), 5, 80408, "resCode:5 error:simulated failure 5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sub) + " " + c.msg.value_or("(none)"));
        // Scripted only for rows that reach the client. A failure set for a refused row would stay
        // waiting and hit a later one.
        if (c.resCode) client->failNextCall(c.resCode);
        auto a = only(send(c.sub, c.msg));
        EXPECT_FALSE(a.success);
        EXPECT_EQ(a.code, c.code);
        EXPECT_EQ(a.text, c.text);
    }
}

TEST_F(JGPush, LanguageRegistrationIdAndPermission) {
    launch();
    auto lan = only(send("setUserLan", std::string("en")));
    EXPECT_EQ(lan.text, "设置用户语言成功");
    EXPECT_EQ(client->language(), "en");

    // The client is set up here but has no device token yet, so it still has no registration id to
    // give.
    auto noToken = only(send("regid"));
    EXPECT_EQ(noToken.code, 80405);
    EXPECT_EQ(noToken.text, "resCode:1012");
    driver->registerDeviceToken({1, 2, 3});
    auto id = only(send("regid"));
    EXPECT_TRUE(id.success);
    EXPECT_FALSE(id.text.value_or("").empty());

    struct Case {
        UNAuthorizationStatus status;
        const char* want;
    } cases[] = {{UNAuthorizationStatus::Authorized, "1"},
                 {UNAuthorizationStatus::Provisional, "0"},
                 {UNAuthorizationStatus::Denied, "0"},
                 {UNAuthorizationStatus::NotDetermined, "0"}};
    // Only Authorized counts as permission. Provisional answers 0, in line with the refusal of
    // local notifications in that state.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        center->setAuthorizationStatus(c.status);
        EXPECT_EQ(only(send("checkPermission")).text, c.want);
    }
}

TEST_F(JGPush, MessagesFromTheClientAndTappedNotificationsReachTheEngine) {
    kivo::test::EventBusRecorder events;
    launch();
    // The message is passed on whole, with content and extras in their places.
    client->receiveCustomMessage(Json{{"content", "hi"}, {"extras", {{"k", 1}}}});
    ASSERT_EQ(pushes("customInfo").size(), 1u);
    EXPECT_EQ(parsed(pushes("customInfo")[0]), (Json{{"content", "hi"}, {"extras", {{"k", 1}}}}));

    client->logIn();
    // 4.9 seconds and then 0.1 enclose the delay from both sides: the status may not come early,
    // and at 5 seconds it must be there.
    kivo::test::clock().advance(4.9);
    EXPECT_TRUE(pushes("onConnectStatus").empty());
    kivo::test::clock().advance(0.1);
    EXPECT_EQ(pushes("onConnectStatus"), (std::vector<std::string>{"true"}));

    // In the foreground a notification is shown and not passed on.
    ASSERT_TRUE(only(send("local", local("t", "b").dump())).success);
    // launch() left the application active, so the center asks the component how to present the
    // notification instead of waiting for a tap.
    EXPECT_EQ(center->lastPresentationOptions(), 7u);
    EXPECT_TRUE(pushes("notiInfo").empty());

    // Tapped, it goes to the engine and the platform's completion is called.
    EXPECT_TRUE(center->tap(center->delivered().at(0)));
    ASSERT_EQ(pushes("notiInfo").size(), 1u);
    EXPECT_EQ(parsed(pushes("notiInfo")[0]), (Json{{"page", "shop"}, {"n", 2}}));
    // The event bus carries the notification's data as compact JSON behind a fixed text, so it is
    // compared literally; the engine's copy is parsed first, which leaves its spacing open.
    auto noted = events.withCode(11101);
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].text, R"(接收到推送信息{"page":"shop","n":2})");
}

// The notification that opened the application sits in the launch options. It is sent to the
// engine whole, aps included, but not during the launch: nothing after 2.9 seconds, one message at
// 3.
TEST_F(JGPush, ALaunchFromARemoteNotificationPassesItOnThreeSecondsLater) {
    launch(Json{
        {kivo::UIApplicationLaunchOptionsRemoteNotificationKey, {{"aps", {{"alert", "x"}}}, {"id", 9}}}});
    kivo::test::clock().advance(2.9);
    EXPECT_TRUE(pushes("notiInfo").empty());
    kivo::test::clock().advance(0.1);
    ASSERT_EQ(pushes("notiInfo").size(), 1u);
    EXPECT_EQ(parsed(pushes("notiInfo")[0]), (Json{{"aps", {{"alert", "x"}}}, {"id", 9}}));
}

}  // namespace
