#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "adapters/vk/KivoSDK_VK_Cp.h"
#include "adapters/vk/KivoSDK_VK_Processor.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/heartbeat/KivoSDK_JumpOtherApp_Unusual_Listener.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/LifecycleDriver.h"
#include "platform/vk/VKClient.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/ForwardingDelegate.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using kivo::OptText;
using kivo::SimulatedVKClient;
using kivo::VKAuthorizationResult;
using kivo::VKAuthorizationState;
using kivo::test::RecordingCommiter;

namespace {

const std::string kPngBase64 = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAADCAYAAAC56t6B";
const char* const kAnswer = R"({  "access_token" : "vk-token-1",  "user_id" : "777"})";

VKAuthorizationResult authorised(std::string token = "vk-token-1", OptText user = std::string("777")) {
    return {VKAuthorizationState::Authorized, kivo::VKAccessToken{std::move(token), std::move(user)},
            std::nullopt};
}

// The SDK with the VK component and an application id; start() runs the component's kivo/initSDK.
class VK : public ::testing::Test {
protected:
    void SetUp() override {
        client = std::make_shared<SimulatedVKClient>();
        kivo::VKClient::install(client);
        writeConfig(Json{{"App_Key", "51900001"}});
        engine = kivo::test::EngineRecorder::install();
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
        window = kivo::UIWindow::make();
        root = kivo::UIViewController::make();
        window->setRootViewController(root);
        kivo::ApplicationWindows::shared().addWindow(window);
    }
    void TearDown() override {
        kivo::ApplicationWindows::shared().removeAll();
        kivo::UnityFrameworkSlot::set(nullptr);
    }

    // vk: the "KivoSDK_VK" entry; null leaves it out.
    static void writeConfig(const Json& vk) { kivo::test::writeSdkConfig("KivoSDK_VK", vk); }
    static void start() {
        KivoSDK_ComponentMgr::getComponentObjWithComponentTag(KivoSDK_VK_Tag)->b_initSDK();
    }
    static void run() { kivo::test::clock().runUntilIdle(); }

    static std::shared_ptr<RecordingCommiter> send(const std::string& sub,
                                                   const OptText& msg = std::nullopt) {
        return kivo::test::sendFromEngine("vk", sub, msg);
    }
    // A login held at the authorisation, as while the player is in the VK app.
    std::shared_ptr<RecordingCommiter> heldLogin() {
        client->setHoldAuthorizations(true);
        auto commiter = send("userInfo");
        run();
        EXPECT_EQ(client->pendingAuthorizations(), 1u);
        return commiter;
    }
    std::vector<Json> sdkErrors() const { return engine->sdkErrors(); }
    size_t journalCount(const std::string& name) const {
        auto names = client->journal().names();
        return static_cast<size_t>(std::count(names.begin(), names.end(), name));
    }
    static void expectOne(const RecordingCommiter& c, bool success, int code, const OptText& text) {
        kivo::test::expectOnlyAnswer(c, success, code, text);
    }

    std::shared_ptr<SimulatedVKClient> client;
    std::shared_ptr<kivo::test::EngineRecorder> engine;
    std::shared_ptr<kivo::UIWindow> window;
    std::shared_ptr<kivo::UIViewController> root;
    kivo::LifecycleDriver driver{std::make_shared<kivo::test::ForwardingDelegate>()};
};

TEST_F(VK, StartsOnceAndLogsInWithTheScopesThatKeepHttps) {
    auto version = KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(KivoSDK_VK_Tag);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getVersion(), "0.4.12.0");
    start();
    std::vector<std::string> texts;
    KivoSDK_VK_Processor::initThirdSDK([&](const OptText& t) { texts.push_back(t.value_or("")); }, nullptr);
    EXPECT_EQ(texts, std::vector<std::string>{"已初始化"});
    ASSERT_EQ(journalCount("initialize"), 1u);
    EXPECT_EQ(client->journal().calls()[0].detail, "appId=51900001");
    EXPECT_TRUE(sdkErrors().empty());

    auto c = send("userInfo", std::string("ignored"));
    EXPECT_TRUE(c->answers().empty());
    run();
    expectOne(*c, true, 0, R"({  "access_token" : "vk.sample.access-token.0001",  "user_id" : "100000001"})");
    std::vector<std::string> names = client->journal().names();
    names.erase(names.begin());
    EXPECT_EQ(names, (std::vector<std::string>{"registerDelegate", "setUiDelegate", "forceLogout",
                                               "wakeUpSession", "authorize", "authorizationFinished"}));
    for (const auto& call : client->journal().calls()) {
        if (call.name == "wakeUpSession" || call.name == "authorize") {
            EXPECT_EQ(call.detail, "friends,wall,photos,email,docs");
        }
        EXPECT_EQ(call.detail.find("vk.sample.access-token"), std::string::npos) << call.name;
    }
}

TEST_F(VK, WithoutAnApplicationIdStartIsAnSdkErrorAndEveryRequestIsRefused) {
    struct Case {
        const char* name;
        Json vk;
    } cases[] = {{"no entry", Json()},
                 {"no key", Json::object()},
                 {"placeholder", {{"App_Key", "KivoSDK_P_VK_App_Key"}}},
                 {"blank", {{"App_Key", "  "}}},
                 {"number", {{"App_Key", 51900001}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->clear();
        writeConfig(c.vk);
        start();
        auto errors = sdkErrors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0],
                  (Json{{"errCode", "40401"}, {"errMsg", "未配置vk应用信息（vk后台应用编号、秘钥）"}}));
        expectOne(*send("userInfo"), false, 40402, "vkSDK未初始化");
        expectOne(*send("share", std::string(R"({"text":"hi"})")), false, 40402, "vkSDK未初始化");
    }
    EXPECT_TRUE(client->journal().calls().empty());
}

TEST_F(VK, TheClientsReportsBecomeOneAnswer) {
    start();
    struct Case {
        const char* name;
        std::function<void(SimulatedVKClient&)> report;
        bool success;
        int code;
        OptText want;
    } cases[] = {
        {"token", [](auto& vk) { vk.finishAuthorization(authorised()); }, true, 0, kAnswer},
        {"token without user id", [](auto& vk) { vk.finishAuthorization(authorised("t", std::nullopt)); },
         true, 0, R"({  "access_token" : "t",  "user_id" : ""})"},
        {"no token",
         [](auto& vk) {
             vk.finishAuthorization(
                 {VKAuthorizationState::Error, std::nullopt, kivo::VKError{-102, "canceled"}});
         },
         false, 40404, "state:6, error:canceled"},
        {"no token, no error",
         [](auto& vk) {
             vk.finishAuthorization({VKAuthorizationState::Pending, std::nullopt, std::nullopt});
         },
         false, 40404, "state:2, error:(null)"},
        {"authorisation failed", [](auto& vk) { vk.failAuthorization(); }, false, 40404,
         "获取vk用户信息失败。error:vkUserAuthorizationFailed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto commiter = heldLogin();
        c.report(*client);
        // A late or repeated report has nobody left to answer.
        client->reportResult(authorised("late"));
        client->failAuthorization();
        run();
        expectOne(*commiter, c.success, c.code, c.want);
    }
}

TEST_F(VK, TheAppSwitchWatchFailsALoginLeftWithoutResult) {
    start();
    struct Case {
        const char* name;
        std::function<void(kivo::LifecycleDriver&)> steps;
        OptText want;  // nothing: the login waits for the client
    } cases[] = {
        {"switched back by hand", [](auto& d) { d.switchAwayAndBack(); },
         "获取vk用户信息失败。error:第三方应用异常跳转回应用"},
        {"switch cancelled", [](auto& d) { d.interruptAndResume(); },
         "获取vk用户信息失败。error:用户取消打开第三方应用"},
        {"returned through the VK app's URL",
         [](auto& d) {
             d.resignActive();
             d.enterBackground();
             d.enterForeground();
             d.openURL("vk51900001://authorize#access_token=t&user_id=1");
             d.becomeActive();
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto commiter = heldLogin();
        c.steps(driver);
        if (c.want) {
            expectOne(*commiter, false, 40404, c.want);
            // The client's result after the watch's answer is dropped.
            EXPECT_TRUE(client->finishAuthorization(authorised()));
            EXPECT_EQ(commiter->answers().size(), 1u);
        } else {
            EXPECT_TRUE(commiter->answers().empty());
            client->finishAuthorization(authorised());
            expectOne(*commiter, true, 0, kAnswer);
        }
    }
}

TEST_F(VK, AResultDisarmsTheWatchSoALaterActivationCannotFailTheLogin) {
    start();
    auto commiter = heldLogin();
    driver.resignActive();
    client->finishAuthorization(authorised());
    EXPECT_EQ(KivoSDK_JumpOtherApp_Unusual_Listener::ShareInstance().o_appLifeCycle(), 5);
    driver.enterBackground();
    driver.enterForeground();
    driver.becomeActive();
    expectOne(*commiter, true, 0, kAnswer);
}

TEST_F(VK, ANewerLoginTakesOverAndTheEarlierOneIsStillAnswered) {
    start();
    auto first = heldLogin();
    auto second = send("userInfo");
    run();
    expectOne(*first, false, 40404, "获取vk用户信息失败。error:新的登录请求已开始");
    EXPECT_TRUE(second->answers().empty());
    // The client reports each authorisation; only the pending login hears, once.
    client->finishAuthorization(authorised());
    client->finishAuthorization(authorised("other"));
    expectOne(*first, false, 40404, "获取vk用户信息失败。error:新的登录请求已开始");
    expectOne(*second, true, 0, kAnswer);
    // Every login registers the processor with the client again.
    EXPECT_EQ(journalCount("registerDelegate"), 2u);
}

// A client whose stored session outlives the logout.
class KeptSessionClient : public SimulatedVKClient {
public:
    void forceLogout() override {}
};

TEST_F(VK, AnAuthorisedStoredSessionAnswersWithoutAuthorising) {
    auto kept = std::make_shared<KeptSessionClient>();
    kept->setStoredSession(kivo::VKAccessToken{"vk-token-1", std::string("777")});
    kivo::VKClient::install(kept);
    start();
    auto c = send("userInfo");
    run();
    expectOne(*c, true, 0, kAnswer);
    auto names = kept->journal().names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "authorize"), 0);
}

TEST_F(VK, ALoginAnswersOnTheThreadTheClientReportsOn) {
    start();
    client->setHoldAuthorizations(true);
    std::thread::id answeredOn;
    KivoSDK_VK_Processor::ShareInstance().getVKUserInfo(
        [&](const OptText&) { answeredOn = std::this_thread::get_id(); }, nullptr);
    run();
    std::thread::id reporter;
    std::thread([&] {
        reporter = std::this_thread::get_id();
        client->finishAuthorization(authorised());
    }).join();
    EXPECT_EQ(answeredOn, reporter);
}

TEST_F(VK, ClientScreensArePresentedOverTheCurrentController) {
    start();
    heldLogin();
    auto screen = kivo::UIViewController::make();
    client->requestPresentation(screen);
    EXPECT_EQ(root->presentedViewController(), screen);
    client->requestCaptcha({14, "Captcha needed"});
    EXPECT_EQ(root->presentedViewController(), screen);
}

TEST_F(VK, ShareBuildsTheDialogFromTheMessage) {
    start();
    auto bytes = KivoSDK_ViewTool::convertToImageByBase64String(kPngBase64)->data;
    kivo::test::writeBundleFile("promo.png", std::string(bytes.begin(), bytes.end()));
    const std::string file =
        kivo::test::writeBundleFile("shots/last.png", std::string(bytes.begin(), bytes.end()));
    struct Case {
        const char* name;
        Json msg;
        size_t images;
        std::optional<kivo::VKShareLink> link;
    } cases[] = {
        {"text only", {{"text", "hello"}}, 0, std::nullopt},
        {"bundle image by name", {{"text", "t"}, {"img_path", "promo.png"}}, 1, std::nullopt},
        {"image file", {{"text", "t"}, {"img_path", file}}, 1, std::nullopt},
        {"Base64 image", {{"text", "t"}, {"img_path", kPngBase64}}, 1, std::nullopt},
        {"nothing behind the reference", {{"text", "t"}, {"img_path", "missing.jpg"}}, 0, std::nullopt},
        {"link without title",
         {{"text", "t"}, {"link_url", "https://palisk.example/g"}},
         0,
         kivo::VKShareLink{std::nullopt, "https://palisk.example/g"}},
        {"link with title",
         {{"text", "t"}, {"link_url", "https://palisk.example/g"}, {"link_show", "Play"}},
         0,
         kivo::VKShareLink{std::string("Play"), "https://palisk.example/g"}},
    };
    client->setHoldShareDialogs(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto commiter = send("share", c.msg.dump());
        run();
        auto dialogs = client->shownDialogs();
        ASSERT_FALSE(dialogs.empty());
        auto dialog = dialogs.back();
        EXPECT_EQ(root->presentedViewController(), dialog);
        EXPECT_EQ(dialog->text, c.msg["text"].get<std::string>());
        ASSERT_EQ(dialog->uploadImages.size(), c.images);
        if (c.images) {
            EXPECT_EQ(dialog->uploadImages[0].image.format, "png");
            EXPECT_EQ(dialog->uploadImages[0].parameters.imageType, "jpg");
            EXPECT_EQ(dialog->uploadImages[0].parameters.jpegQuality, 8.0);
        }
        ASSERT_EQ(dialog->shareLink.has_value(), c.link.has_value());
        if (c.link) {
            EXPECT_EQ(dialog->shareLink->title, c.link->title);
            EXPECT_EQ(dialog->shareLink->url, c.link->url);
        }
        EXPECT_TRUE(commiter->answers().empty());
        ASSERT_TRUE(client->finishShareDialog(kivo::VKShareDialogResult::Done));
        expectOne(*commiter, true, 0, "VK分享成功");
        run();
        EXPECT_FALSE(root->presentedViewController());
    }
}

TEST_F(VK, ShareOutcomesAndRefusedMessages) {
    start();
    struct Case {
        const char* name;
        OptText msg;
        Json plist;  // VK.plist; null: none
        bool shown;
        bool success;
        int code;
        const char* want;
    } cases[] = {
        {"done by default", std::string(R"({"text":"hi"})"), Json(), true, true, 0, "VK分享成功"},
        {"cancelled", std::string(R"({"text":"hi"})"), Json{{"ShareOutcome", "cancelled"}}, true, false,
         40405, "VK分享失败"},
        {"not JSON", std::string("{text"), Json(), false, false, 10101, "参数格式有误"},
        {"no text", std::string(R"({"img_path":"promo.png"})"), Json(), false, false, 10102,
         "分享文本参数为空"},
        {"empty text", std::string(R"({"text":""})"), Json(), false, false, 10102, "分享文本参数为空"},
        {"no arguments", std::nullopt, Json(), false, false, 10102, "分享文本参数为空"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(kivo::test::bundleDir() + "/VK.plist");
        if (!c.plist.is_null()) kivo::test::writeBundleFile("VK.plist", *kivo::writeXmlPropertyList(c.plist));
        const size_t before = client->shownDialogs().size();
        auto commiter = send("share", c.msg);
        run();
        EXPECT_EQ(client->shownDialogs().size(), before + (c.shown ? 1 : 0));
        expectOne(*commiter, c.success, c.code, c.want);
        EXPECT_FALSE(root->presentedViewController());
    }
}

TEST_F(VK, DesktopClientFollowsTheBundleScript) {
    start();
    struct Case {
        Json plist;
        bool success;
        const char* want;
    } cases[] = {
        {Json{{"AccessToken", "vk-token-1"}, {"UserID", "777"}, {"Outcome", "success"}}, true, kAnswer},
        {Json{{"Outcome", "cancel"}}, false, "state:6, error:User canceled request"},
        {Json{{"Outcome", "error"}}, false, "获取vk用户信息失败。error:vkUserAuthorizationFailed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.plist.dump());
        kivo::test::writeBundleFile("VK.plist", *kivo::writeXmlPropertyList(c.plist));
        auto commiter = send("userInfo");
        run();
        expectOne(*commiter, c.success, 40404, c.want);
    }
}

TEST_F(VK, OnlyVkUrlsReachTheClient) {
    start();
    driver.openURL("vk51900001://authorize#access_token=secret-token&user_id=1",
                   Json{{kivo::UIApplicationOpenURLOptionsSourceApplicationKey, "com.vk.vkclient"}});
    driver.openURL("line3rdp.com.palisk.demo://authorize?code=1");
    driver.openURL("https://palisk.example/vk");
    auto calls = client->journal().calls();
    std::vector<std::string> opened;
    for (const auto& call : calls) {
        if (call.name == "processOpenURL") opened.push_back(call.detail);
    }
    EXPECT_EQ(opened, std::vector<std::string>{"vk51900001://authorize source=com.vk.vkclient"});
}

}  // namespace
