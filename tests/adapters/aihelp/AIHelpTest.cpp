/*
 * Drives the AIHelp component through the SDK against a simulated client and checks both
 * directions of traffic. Messages go in through send(), which returns their answer, while pushes
 * and SDK errors are read back from a recorder standing in for the engine. The client's
 * initialisation result arrives only when the test clock runs, so a test calls start() and then
 * run() before it expects messages to be accepted. The client's journal and the recorder gather
 * entries over the whole test, which is why several checks compare totals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "adapters/aihelp/KivoSDK_AIHelp_Cp.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/aihelp/AIHelpClient.h"
#include "platform/foundation/PropertyList.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using kivo::OptText;
using kivo::SimulatedAIHelpClient;
using kivo::test::RecordingCommiter;

namespace {

// The SDK with the AIHelp component and a complete AIHelp configuration; start() runs kivo/initSDK.
class AIHelp : public ::testing::Test {
protected:
    // The client, the configuration and the engine recorder are in place before initData, so
    // nothing the SDK does from there on meets a real client or goes unrecorded. Tests that need
    // another configuration write it again before start().
    void SetUp() override {
        client = std::make_shared<SimulatedAIHelpClient>();
        kivo::AIHelpClient::install(client);
        writeConfig({{"App_Key", "key-1"}, {"App_Domain", "kivo.aihelp.net"}, {"App_Id", "kivo_app_7"}});
        engine = kivo::test::EngineRecorder::install();
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    }
    // Empties the shared engine slot, so that a later test does not push into this test's
    // recorder.
    void TearDown() override { kivo::UnityFrameworkSlot::set(nullptr); }

    static void writeConfig(const Json& aihelp) { kivo::test::writeSdkConfig("KivoSDK_AIHelp", aihelp); }

    // The component's start, as kivo/initSDK runs it; the client's result is not yet delivered.
    static void start() {
        KivoSDK_ComponentMgr::getComponentObjWithComponentTag(KivoSDK_AIHelp_Tag)->b_initSDK();
    }
    static void run() { kivo::test::clock().runUntilIdle(); }

    static RecordingCommiter::Answer send(const std::string& sub, const OptText& msg = std::nullopt) {
        return kivo::test::onlyAnswer(*kivo::test::sendFromEngine("aihelp", sub, msg));
    }
    // Picks the messages that match both orders, in the order they were recorded. A message
    // without a msg field reads as "", so an empty text in the result does not tell the two apart.
    std::vector<std::string> pushes(const std::string& main, const std::string& sub) const {
        std::vector<std::string> texts;
        for (const auto& m : engine->messagesTo("onRecKivoPhoneMsg")) {
            Json j = m.json();
            if (j.value("mainOrder", "") == main && j.value("subOrder", "") == sub)
                texts.push_back(j.value("msg", ""));
        }
        return texts;
    }
    std::vector<Json> sdkErrors() const { return engine->sdkErrors(); }
    bool clientInitialised() const {
        // The trailing space matters: "init key-1 ..." matches, while other journal lines such as
        // "setOnInitialized" do not start this way.
        for (const auto& line : client->journal().lines())
            if (line.rfind("init ", 0) == 0) return true;
        return false;
    }

    std::shared_ptr<SimulatedAIHelpClient> client;
    std::shared_ptr<kivo::test::EngineRecorder> engine;
};

TEST_F(AIHelp, StartInitialisesTheClientAndSetsTheAnonymousPlayer) {
    auto version = KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(KivoSDK_AIHelp_Tag);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getVersion(), "0.6.6.1");
    start();
    // Comparing the whole journal also fixes the order: the result callback is registered before
    // init is called, so the result cannot come before there is someone to receive it.
    EXPECT_EQ(client->journal().lines(), (std::vector<std::string>{"enableLogging 0", "setOnInitialized",
                                                                   "init key-1 kivo.aihelp.net kivo_app_7"}));
    // Until the client reports, the messages are refused.
    auto early = send("showRPA", std::string(R"({"entranceId":"E001"})"));
    // init has been called, but the clock has not run yet, so the component still counts as
    // uninitialised.
    EXPECT_EQ(early.code, 80102);
    EXPECT_EQ(early.text, "aihelp未初始化请检查");

    run();
    auto user = client->currentUser();
    ASSERT_TRUE(user);
    EXPECT_EQ(user->userId, KivoSDK_Tool_SysInfo::getUUID());
    EXPECT_EQ(user->userName, "KivoAnonymous");
    EXPECT_EQ(user->serverId, "-1");
    EXPECT_EQ(client->pollingCount(), 1u);
    EXPECT_EQ(client->urlCallbackCount(), 1u);
    EXPECT_TRUE(sdkErrors().empty());

    // Starting again once initialised does not touch the client.
    const size_t calls = client->journal().lines().size();
    // The journal's length is compared, so a repeated init or callback registration would show as
    // extra lines.
    start();
    EXPECT_EQ(client->journal().lines().size(), calls);
}

// A placeholder value, a key of spaces and a missing entry are treated alike: one error with the
// same code and text, and no call to the client's init.
TEST_F(AIHelp, IncompleteConfigurationIsAnSdkErrorAndTheClientIsNotInitialised) {
    struct Case {
        const char* name;
        Json config;
    } cases[] = {
        {"placeholder domain",
         {{"App_Key", "k"}, {"App_Domain", "KivoSDK_P_AIHelp_Domain"}, {"App_Id", "a"}}},
        {"blank key", {{"App_Key", " "}, {"App_Domain", "d"}, {"App_Id", "a"}}},
        {"no app id", {{"App_Key", "k"}, {"App_Domain", "d"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Errors add up in the recorder; without clearing, the second row would find two of them
        // instead of one.
        engine->clear();
        writeConfig(c.config);
        start();
        run();
        ASSERT_EQ(sdkErrors().size(), 1u);
        EXPECT_EQ(sdkErrors()[0],
                  (Json{{"errCode", "80101"}, {"errMsg", "未配置AIHelp 应用信息（apiKey、domain、appid）"}}));
        // The journal is not cleared between rows, so this covers the earlier rows as well.
        EXPECT_FALSE(clientInitialised());
        EXPECT_EQ(send("updateLan", std::string(R"({"lan":"en"})")).code, 80102);
    }
}

TEST_F(AIHelp, AFailedInitialisationIsReportedAndALaterStartTriesAgain) {
    // The failure is set up for one init only, which is why the third start below succeeds with
    // nothing more arranged.
    client->failNextInit(std::string("network unreachable"));
    start();
    run();
    ASSERT_EQ(sdkErrors().size(), 1u);
    EXPECT_EQ(sdkErrors()[0], (Json{{"errCode", "80102"}, {"errMsg", "network unreachable"}}));
    EXPECT_EQ(send("cleanUserInfo").code, 80102);
    EXPECT_FALSE(client->currentUser());
    // Polling runs regardless.
    client->reportUnread(2);
    EXPECT_EQ(pushes("aihelp", "unreadCount"), (std::vector<std::string>{"2"}));

    // A failure without a text must still be reported, with an empty errMsg. The errors are not
    // cleared here, so it is the second one, at index 1.
    client->failNextInit(std::nullopt);
    start();
    run();
    ASSERT_EQ(sdkErrors().size(), 2u);
    EXPECT_EQ(sdkErrors()[1]["errMsg"], "");

    start();
    run();
    EXPECT_TRUE(send("cleanUserInfo").success);
    // Each start registered for the result, but the pushes are not doubled.
    EXPECT_EQ(client->pollingCount(), 1u);
    // The recorder still holds the earlier "2". Had the three starts subscribed three times, "0"
    // would follow it more than once.
    client->reportUnread(0);
    EXPECT_EQ(pushes("aihelp", "unreadCount"), (std::vector<std::string>{"2", "0"}));
}

TEST_F(AIHelp, SetUserInfoBuildsThePlayer) {
    start();
    run();
    struct Case {
        const char* name;
        Json args;
        std::vector<std::string> tags;
        std::optional<Json> customData;
    } cases[] = {
        {"two tags and custom data",
         {{"user_id", "u1"},
          {"user_name", "Ann"},
          {"server_id", "s9"},
          {"userTags", "vip,whale"},
          {"customData", R"({"level":12})"}},
         {"vip", "whale"},
         Json{{"level", 12}}},
        {"empty tags", {{"user_id", "u1"}, {"userTags", ""}, {"customData", "[1]"}}, {}, std::nullopt},
        {"custom data as an object is not read",
         {{"user_id", "u1"}, {"customData", {{"a", 1}}}},
         {},
         std::nullopt},
        {"numbers for texts", {{"user_id", 42}, {"server_id", 3}, {"userTags", 5}}, {}, std::nullopt},
    };
    // The rows share one client, and each message replaces the player of the row before. Custom
    // data is taken only from a text that holds a JSON object: the text {"level":12} is read,
    // while the text [1] and a nested object are left out without failing the message.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto a = send("setUserInfo", c.args.dump());
        EXPECT_TRUE(a.success);
        EXPECT_EQ(a.text, "设置玩家信息成功");
        auto user = client->currentUser();
        ASSERT_TRUE(user);
        EXPECT_EQ(user->userTags, c.tags);
        EXPECT_EQ(user->customData, c.customData);
    }
    // These look at the player left by the last row: the JSON numbers 42 and 3 arrive as the texts
    // "42" and "3", whereas the number 5 given for userTags yields no tags.
    EXPECT_EQ(client->currentUser()->userId, "42");
    EXPECT_EQ(client->currentUser()->serverId, "3");

    // Text that cannot be parsed is refused here, but cleanUserInfo succeeds with it, since its
    // outcome does not depend on the message.
    EXPECT_EQ(send("setUserInfo", std::string("{user")).code, 10101);
    auto cleared = send("cleanUserInfo", std::string("{ignored"));
    EXPECT_EQ(cleared.text, "清空用户信息成功");
    EXPECT_FALSE(client->currentUser());
}

TEST_F(AIHelp, ShowAndLanguageMessages) {
    start();
    run();
    struct Case {
        const char* sub;
        OptText msg;
        bool success;
        int code;
        const char* text;
    } cases[] = {
        {"showRPA", std::string(R"({"entranceId":"E001","welcomeMsg":"hi"})"), true, 0, "显示E001界面成功"},
        {"showRPA", std::string(""), true, 0, "显示(null)界面成功"},
        {"showRPA", std::string("not json"), false, 10101, "参数格式有误"},
        {"updateLan", std::string(R"({"lan":"ja"})"), true, 0, "更新语言成功"},
        {"updateLan", std::string(R"({"lan":"   "})"), false, 10102, "语言参数为空"},
        {"updateLan", std::string("{}"), false, 10102, "语言参数为空"},
        {"updateLan", std::string("{lan"), false, 10101, "参数格式有误"},
    };
    // An empty showRPA message is accepted and its absent entrance shows as "(null)", while text
    // that is not JSON gives 10101. For updateLan, a language of spaces and a missing one both
    // give 10102.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.sub) + " " + c.msg.value_or(""));
        auto a = send(c.sub, c.msg);
        EXPECT_EQ(a.success, c.success);
        // The code is compared for refusals only; the 0 in the successful rows is a filler.
        if (!c.success) {
            EXPECT_EQ(a.code, c.code);
        }
        EXPECT_EQ(a.text, c.text);
    }
    // Still the value of the one accepted updateLan row, so the three refused ones after it
    // changed nothing.
    EXPECT_EQ(client->language(), "ja");
    auto journal = client->journal().lines();
    EXPECT_NE(std::find(journal.begin(), journal.end(), "show E001 hi"), journal.end());
    EXPECT_NE(std::find(journal.begin(), journal.end(), "show (null) (null)"), journal.end());
}

TEST_F(AIHelp, UnreadCountsAndTappedLinksReachTheEngine) {
    start();
    run();
    client->reportUnread(5);
    client->tapUrl(std::string("https://game.example/event?id=3"));
    // A tap without a link is still pushed, as an entry with an empty text, and is not dropped.
    client->tapUrl(std::nullopt);
    EXPECT_EQ(pushes("aihelp", "unreadCount"), (std::vector<std::string>{"5"}));
    EXPECT_EQ(pushes("kivo", "specificUrl"),
              (std::vector<std::string>{"https://game.example/event?id=3", ""}));
}

}  // namespace
