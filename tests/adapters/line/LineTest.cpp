/*
 * Sends LINE logins through the SDK's engine message entry, with a simulated manager standing in
 * for the LINE client. The fixture installs that manager and writes the configuration and bundle
 * name before it hands the SDK its engine handle; the tests then run the component's setup
 * themselves and send line/userInfo. Answers are read from a recording commiter, calls into the
 * client from the manager's journal, and SDK errors from the engine recorder. A login finishes
 * when the test clock is run, or is held until the test completes it with an outcome of its
 * choice.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adapters/line/KivoSDK_Line_Cp.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/config/KivoSDK_Cofing.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/PropertyList.h"
#include "platform/line/LineLogin.h"
#include "platform/uikit/LifecycleDriver.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/ForwardingDelegate.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using kivo::LineError;
using kivo::LineLoginResult;
using kivo::LineUserProfile;
using kivo::OptText;
using kivo::SimulatedLineLoginManager;
using kivo::test::RecordingCommiter;

namespace {

// Goes with code 40202, whether b_initSDK returned false or returned true without setting the
// client up.
const char* const kNotInitialised = "SDK未初始化/初始化失败";

// The SDK with the LINE component and a channel id; start() runs the component's kivo/initSDK.
class Line : public ::testing::Test {
protected:
    void SetUp() override {
        manager = std::make_shared<SimulatedLineLoginManager>();
        kivo::LineLoginManager::install(manager);
        writeConfig(Json{{"Channel_Id", "1657000001"}});
        // The handler is registered by class name, which needs the executable's name.
        kivo::test::writeBundleFile("Info.plist",
                                    *kivo::writeXmlPropertyList(Json{{"CFBundleExecutable", "palisk"}}));
        kivo::Bundle::reload();
        engine = kivo::test::EngineRecorder::install();
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    }
    // The engine slot is process-wide, so it is emptied before the next test installs its own
    // recorder.
    void TearDown() override { kivo::UnityFrameworkSlot::set(nullptr); }

    // line: the "KivoSDK_Line" entry; null leaves it out.
    static void writeConfig(const Json& line) { kivo::test::writeSdkConfig("KivoSDK_Line", line); }
    // Needs initData to have registered the component. The configuration is taken up here, which
    // lets a test rewrite it after SetUp.
    static bool start() {
        return KivoSDK_ComponentMgr::getComponentObjWithComponentTag(KivoSDK_Line_Tag)->b_initSDK();
    }
    static void run() { kivo::test::clock().runUntilIdle(); }

    // Returns before the login is over: an accepted login is answered later, by run() or
    // completePending(), while a refusal is already in the commiter.
    static std::shared_ptr<RecordingCommiter> login() {
        return kivo::test::sendFromEngine("line", "userInfo", std::string("ignored"));
    }
    std::vector<Json> sdkErrors() const { return engine->sdkErrors(); }
    static void expectOne(const RecordingCommiter& c, bool success, int code, const OptText& text) {
        kivo::test::expectOnlyAnswer(c, success, code, text);
    }
    // The second profile field stays empty; the wanted answers hold the token and the user id and
    // nothing else.
    static LineLoginResult withProfile(std::string token, std::string user) {
        return {{std::move(token)}, LineUserProfile{std::move(user), std::nullopt}};
    }

    std::shared_ptr<SimulatedLineLoginManager> manager;
    std::shared_ptr<kivo::test::EngineRecorder> engine;
};

TEST_F(Line, SetsUpWithTheChannelAndLogsInWithTheProfilePermission) {
    auto version = KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(KivoSDK_Line_Tag);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getVersion(), "0.10.8.0");
    EXPECT_TRUE(start());
    // A second start also reports true but leaves a single setup call in the journal, so setup is
    // not repeated.
    EXPECT_TRUE(start());
    ASSERT_EQ(manager->journal().calls().size(), 1u);
    EXPECT_EQ(manager->journal().calls()[0].detail, "channelId=1657000001 universalLink=(none)");
    EXPECT_TRUE(sdkErrors().empty());

    auto c = login();
    EXPECT_TRUE(c->answers().empty());
    run();
    // Exactly these keys, in this order, on one line.
    expectOne(
        *c, true, 0,
        R"({  "access_token" : "line.sample.access-token.0001",  "user_id" : "U0000000000000000000000000000001"})");
    ASSERT_EQ(manager->journal().names(), (std::vector<std::string>{"setup", "login"}));
    // rfind at position 0 is a prefix test: the permission comes first, and the rest of the detail
    // is left open.
    EXPECT_EQ(manager->journal().calls()[1].detail.rfind("profile ", 0), 0u);
}

// The entry passes three gates. Unless it is a dictionary with text values throughout, start() is
// false and silent, even when a valid Channel_Id stands beside a number. Without a Channel_Id it
// is true with a console line. With an empty or placeholder id it is true with SDK error 40201.
TEST_F(Line, OnlyATextToTextEntryWithAChannelIdSetsUp) {
    struct Case {
        const char* name;
        Json line;
        bool answer;
        std::optional<std::string> console;  // the line written, if any
        bool sdkError;
    } cases[] = {
        {"absent", Json(), false, std::nullopt, false},
        {"not a dictionary", Json("1657000001"), false, std::nullopt, false},
        {"another key holds a number",
         {{"Channel_Id", "1657000001"}, {"Region", 3}},
         false,
         std::nullopt,
         false},
        {"channel id is a number", {{"Channel_Id", 1657000001}}, false, std::nullopt, false},
        {"no channel id", {{"Region", "jp"}}, true, "【KivoSDK_IOS_Error】Channel_Id 非字符串", false},
        {"empty channel id", {{"Channel_Id", ""}}, true, std::nullopt, true},
        {"placeholder", {{"Channel_Id", "KivoSDK_P_Line_Channel_Id"}}, true, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one component and one recorder, so errors of the row before must go. No
        // row may complete setup either, as a later start would not set up again.
        engine->clear();
        writeConfig(c.line);
        kivo::test::ConsoleCapture console;
        EXPECT_EQ(start(), c.answer);
        // Checked both ways: a row without a console text requires that the phrase is absent.
        EXPECT_EQ(console.contains("Channel_Id 非字符串"), c.console.has_value());
        auto errors = sdkErrors();
        if (c.sdkError) {
            ASSERT_EQ(errors.size(), 1u);
            EXPECT_EQ(errors[0], (Json{{"errCode", "40201"},
                                       {"errMsg",
                                        "【KivoSDK_IOS_Error】未配置KivoSDK_Line配置参数。errorcode：40201 "
                                        "errorMsg:参数为空（channel_id）"}}));
        } else {
            EXPECT_TRUE(errors.empty());
        }
        // No run() here: the refusal is given while the message is being handled.
        expectOne(*login(), false, 40202, kNotInitialised);
    }
    EXPECT_TRUE(manager->journal().calls().empty());
}

// The profile decides, not the token: an empty token with a profile succeeds, while tok-3 without
// one fails with its own text. A LineError gives the same answer for a cancel as for a network
// failure.
TEST_F(Line, LoginOutcomes) {
    start();
    manager->setHoldLogins(true);
    struct Case {
        const char* name;
        kivo::LineLoginManager::Outcome outcome;
        bool success;
        const char* want;
    } cases[] = {
        {"profile", withProfile("tok-1", "U1"), true, R"({  "access_token" : "tok-1",  "user_id" : "U1"})"},
        {"empty token", withProfile("", "U2"), true, R"({  "access_token" : "",  "user_id" : "U2"})"},
        {"no profile", LineLoginResult{{"tok-3"}, std::nullopt}, false, "获取数据异常"},
        {"cancelled", LineError{kivo::LineErrorUserCancelled, "cancelled by the user"}, false, "获取失败"},
        {"error", LineError{kivo::LineErrorGeneral, "network down"}, false, "获取失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kivo::test::ConsoleCapture console;
        auto commiter = login();
        ASSERT_TRUE(manager->completePending(c.outcome));
        // Successful rows carry 40203 too, as the table has no code column; the code matters for
        // the failures.
        expectOne(*commiter, c.success, 40203, c.want);
        // The client's error goes to the console only.
        if (const auto* error = std::get_if<LineError>(&c.outcome)) {
            EXPECT_TRUE(console.contains(error->description));
        }
    }
}

// Held logins complete oldest first, so the cancel belongs to the first commiter and t2 to the
// second. State shared between logins would mix the two up.
TEST_F(Line, OverlappingLoginsAnswerIndependently) {
    start();
    manager->setHoldLogins(true);
    auto first = login();
    auto second = login();
    ASSERT_EQ(manager->pendingCount(), 2u);
    manager->completePending(LineError{kivo::LineErrorUserCancelled, "cancelled"});
    manager->completePending(withProfile("t2", "U2"));
    expectOne(*first, false, 40203, "获取失败");
    expectOne(*second, true, 0, R"({  "access_token" : "t2",  "user_id" : "U2"})");
}

// A manager that completes every login twice.
class TwiceManager : public SimulatedLineLoginManager {
public:
    // Completes inside the call itself, so the test needs no run(). The error comes first and must
    // win over the success that follows.
    void loginWithPermissions(const std::vector<std::string>&, const std::shared_ptr<kivo::UIViewController>&,
                              const kivo::LineLoginParameters&, Completion completion) override {
        completion(LineError{1, "first"});
        completion(LineLoginResult{{"t"}, LineUserProfile{"U", std::nullopt}});
    }
};

TEST_F(Line, ALoginIsAnsweredOnceWhateverTheManagerReports) {
    // Replaces the fixture's manager before start(), so that setup and login both meet this one.
    kivo::LineLoginManager::install(std::make_shared<TwiceManager>());
    start();
    expectOne(*login(), false, 40203, "获取失败");
}

TEST_F(Line, DesktopManagerFollowsTheBundleScript) {
    start();
    struct Case {
        Json plist;
        bool success;
        const char* want;
    } cases[] = {
        {Json{{"AccessToken", "line-tok"}, {"UserID", "U42"}, {"Outcome", "success"}}, true,
         R"({  "access_token" : "line-tok",  "user_id" : "U42"})"},
        {Json{{"Outcome", "cancel"}}, false, "获取失败"},
        {Json{{"Outcome", "error"}}, false, "获取失败"},
        {Json{{"AccessToken", "line-tok"}, {"Outcome", "noProfile"}}, false, "获取数据异常"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plist.dump());
        // Rewritten after start() for each row, so the script has to be picked up at login time
        // and not at setup.
        kivo::test::writeBundleFile("LINE.plist", *kivo::writeXmlPropertyList(c.plist));
        auto commiter = login();
        run();
        expectOne(*commiter, c.success, 40203, c.want);
    }
}

// The VK address must not reach the manager. The LINE one does, and the journal shows it without
// its query, so the login code does not appear there.
TEST_F(Line, OnlyLineUrlsReachTheManager) {
    start();
    kivo::LifecycleDriver driver{std::make_shared<kivo::test::ForwardingDelegate>()};
    driver.openURL("line3rdp.com.palisk.demo://authorize?code=secret-code&state=1");
    driver.openURL("vk51900001://authorize#access_token=t");
    std::vector<std::string> opened;
    // The journal also holds the setup call, so the openURL entries are picked out first.
    for (const auto& call : manager->journal().calls()) {
        if (call.name == "openURL") opened.push_back(call.detail);
    }
    EXPECT_EQ(opened, std::vector<std::string>{"line3rdp.com.palisk.demo://authorize"});
}

}  // namespace
