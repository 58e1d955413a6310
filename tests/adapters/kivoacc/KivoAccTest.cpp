#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/kivoacc/KivoSDK_KivoAcc_Cp.h"
#include "adapters/kivoacc/KivoSDK_KivoAcc_Processor.h"
#include "adapters/webview/KivoSDK_SFSafari.h"
#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/bridge/KivoSDK_Unity_IOSPlugin.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/routing/KivoSDK_MsgCommiter_Base.h"
#include "core/tools/KivoSDK_LoggerTool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/uikit/ViewHierarchy.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using kivo::OptText;
using kivo::test::RecordingCommiter;

namespace {

constexpr const char* kSecret = "acc-secret-9f2";
constexpr const char* kPage = "https://acc.example/login";

std::string base64Decoded(const std::string& text) {
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t v = alphabet.find(c);
        if (v == std::string::npos) break;
        bits = (bits << 6) | uint32_t(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += char((bits >> count) & 0xFF);
        }
    }
    return out;
}

std::string encoded(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (isalnum(c) || c == '-' || c == '_' || c == '.') {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The SDK with every component over one window; the account centre is configured and started,
// as kivo/initSDK starts it.
class KivoAcc : public ::testing::Test {
protected:
    void SetUp() override {
        kivo::ApplicationWindows::shared().removeAll();
        window = kivo::UIWindow::makeForMainScreen();
        kivo::ApplicationWindows::shared().addWindow(window);
        root = kivo::UIViewController::make();
        window->setRootViewController(root);
        writeConfig({{"App_Id", "acc-7"}, {"App_Secret", kSecret}, {"KivoAcc_Url", kPage}});
        engine = kivo::test::EngineRecorder::install();
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
        if (startsInSetUp()) start();
    }
    virtual bool startsInSetUp() const { return true; }
    void TearDown() override {
        kivo::ApplicationWindows::shared().removeAll();
        kivo::UnityFrameworkSlot::set(nullptr);
    }

    static void writeConfig(const Json& kivoacc) { kivo::test::writeSdkConfig("KivoSDK_KivoAcc", kivoacc); }
    static void start() {
        KivoSDK_ComponentMgr::getComponentObjWithComponentTag(KivoSDK_KivoAcc_Tag)->b_initSDK();
    }
    static void run() { kivo::test::clock().runUntilIdle(); }

    std::shared_ptr<RecordingCommiter> login(const OptText& args = std::string("{}")) {
        auto commiter = std::make_shared<RecordingCommiter>();
        KivoSDK::ShareInstance().receiveEngineMsg(std::string("kivoacc"), std::string("userInfo"), args,
                                                  commiter);
        run();
        return commiter;
    }
    static void openUrl(const std::string& url) {
        kivo::NotificationCenter::defaultCenter().post(KivoNotification_LifeCyleOnOpenUrl, {},
                                                       kivo::UserInfo{{"url", url}});
        run();
    }
    static std::string resultUrl(const std::string& result) {
        return "palisk-demo://kivoacc?kivoacc_login=" + encoded(result);
    }
    std::shared_ptr<kivo::SFSafariViewController> browser() const {
        return std::dynamic_pointer_cast<kivo::SFSafariViewController>(
            KivoSDK_ViewTool::getPresentedViewController());
    }
    // The page data of the open browser view, decoded.
    Json pageData() const {
        auto b = browser();
        if (!b) return Json();
        const std::string prefix = std::string(kPage) + "?data=";
        EXPECT_EQ(b->url().rfind(prefix, 0), 0u) << b->url();
        return Json::parse(base64Decoded(b->url().substr(prefix.size())), nullptr, false);
    }
    std::vector<Json> sdkErrors() const { return engine->sdkErrors(); }
    static void expectAnswer(const RecordingCommiter& c, int code, const std::string& text) {
        kivo::test::expectOnlyAnswer(c, code == 0, code, text);
    }

    std::shared_ptr<kivo::UIWindow> window;
    std::shared_ptr<kivo::UIViewController> root;
    std::shared_ptr<kivo::test::EngineRecorder> engine;
};

TEST_F(KivoAcc, IdentityAndHandler) {
    auto version = KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(KivoSDK_KivoAcc_Tag);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getVersion(), "0.1.4.0");
    EXPECT_TRUE(KivoSDK_ComponentMgr::getComponentObjWithComponentTag(KivoSDK_KivoAcc_Tag));
}

TEST_F(KivoAcc, ThePageCarriesTheArgumentsTheCredentialsAndTheDevice) {
    auto c = login(std::string(R"({"k":"v","device_type":"android","lang":"ja"})"));
    EXPECT_TRUE(c->answers().empty());
    auto b = browser();
    ASSERT_TRUE(b);
    EXPECT_TRUE(std::dynamic_pointer_cast<KivoSDK_PRSafariVC>(b));
    EXPECT_EQ(pageData(), (Json{{"k", "v"},
                                {"device_type", "ios"},
                                {"lang", "ja"},
                                {"auth_code", "acc-7"},
                                {"secret", kSecret},
                                {"device_id", KivoSDK_Tool_SysInfo::getUUID()},
                                {"package_name", KivoSDK_Tool_SysInfo::getBundleid().value_or("")}}));
    EXPECT_TRUE(KivoSDK_KivoAcc_Processor::shareInstance().isWaiting());
}

TEST_F(KivoAcc, TheResultAddressAnswersOnceAndClosesTheBrowser) {
    const std::string loggedIn = R"({"web_code":1,"data":{"result":{"token":"kv-t","uid":"k1"}}})";
    struct Case {
        std::string url;
        int code;  // 0: success
        std::string text;
    } cases[] = {
        {resultUrl(loggedIn), 0, R"({  "token" : "kv-t",  "uid" : "k1"})"},
        // Decoded before it is split; a second marker ends the result.
        {"palisk-demo://kivoacc?kivoacc_login=" + loggedIn + "kivoacc_login=ignored", 0,
         R"({  "token" : "kv-t",  "uid" : "k1"})"},
        {resultUrl(R"({"web_code":"1","data":{"result":"none"}})"), 0, ""},
        {resultUrl(R"({"web_code":"0","msg":"cancelled"})"), 40704,
         R"(浏览器关闭，resson:{"web_code":"0","msg":"cancelled"})"},
        {resultUrl("not json"), 40704, "浏览器关闭，resson:not json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        auto request = login();
        ASSERT_TRUE(browser());
        openUrl(c.url);
        expectAnswer(*request, c.code, c.text);
        EXPECT_FALSE(browser());
        EXPECT_FALSE(KivoSDK_KivoAcc_Processor::shareInstance().isWaiting());
        // A second result address finds nobody waiting.
        openUrl(c.url);
        EXPECT_EQ(request->answers().size(), 1u);
    }
}

TEST_F(KivoAcc, OtherAddressesAreIgnored) {
    auto request = login();
    for (const char* url : {"palisk-demo://kivoacc?kivoacc_login", "palisk-demo://kivoacc?other=1",
                            "palisk-demo://kivoacc?kivoacc_login=%ZZ"}) {
        SCOPED_TRACE(url);
        openUrl(url);
        EXPECT_TRUE(request->answers().empty());
        EXPECT_TRUE(browser());
    }
}

TEST_F(KivoAcc, ClosingItsBrowserFailsTheLoginOnce) {
    kivo::test::CommitRecorder commits;
    auto request = login();
    auto b = browser();
    ASSERT_TRUE(b);
    b->tapCloseButton();
    run();
    expectAnswer(*request, 40703, "Safir界面点击完成");
    EXPECT_FALSE(KivoSDK_KivoAcc_Processor::shareInstance().isWaiting());
    // The browser's answer is still posted to every commit listener.
    ASSERT_FALSE(commits.commits().empty());
    EXPECT_EQ(commits.commits().back().mainOrder, "webView");
    EXPECT_EQ(commits.commits().back().subOrder, "browserShow");

    // A late result address answers nothing and closes nothing.
    const size_t before = commits.commits().size();
    openUrl(resultUrl(R"({"web_code":1,"data":{"result":{}}})"));
    EXPECT_EQ(request->answers().size(), 1u);
    EXPECT_EQ(commits.commits().size(), before);
}

TEST_F(KivoAcc, ABrowserOpenedByTheGameDoesNotFailTheLogin) {
    auto request = login();
    // Another browser view answers its own request when it is closed.
    auto game = std::make_shared<RecordingCommiter>();
    KivoSDK::ShareInstance().receiveEngineMsg(std::string("webView"), std::string("browserShow"),
                                              std::string(R"({"url":"https://news.example"})"), game);
    run();
    auto news = browser();
    ASSERT_TRUE(news);
    ASSERT_EQ(news->url(), "https://news.example");
    news->tapCloseButton();
    run();
    expectAnswer(*game, 0, "Safir界面点击完成");
    KivoSDK_MsgCommiter_Base::sendMsgCommiterListener(std::string("webView"), std::string("browserShow"), 200,
                                                      std::string("Safir界面点击完成"));
    EXPECT_TRUE(request->answers().empty());
    EXPECT_TRUE(KivoSDK_KivoAcc_Processor::shareInstance().isWaiting());

    openUrl(resultUrl(R"({"web_code":1,"data":{"result":{"uid":"k1"}}})"));
    expectAnswer(*request, 0, R"({  "uid" : "k1"})");
}

class KivoAccNotStarted : public KivoAcc {
protected:
    bool startsInSetUp() const override { return false; }
};

TEST_F(KivoAccNotStarted, MissingSettingsAreAnSdkErrorAndRequestsFail) {
    struct Case {
        const char* name;
        Json config;
    } cases[] = {
        {"blank secret", {{"App_Id", "acc-7"}, {"App_Secret", " "}, {"KivoAcc_Url", kPage}}},
        {"placeholder address",
         {{"App_Id", "acc-7"}, {"App_Secret", kSecret}, {"KivoAcc_Url", "KivoSDK_P_Url"}}},
        {"no app id", {{"App_Secret", kSecret}, {"KivoAcc_Url", kPage}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine->clear();
        writeConfig(c.config);
        start();
        ASSERT_EQ(sdkErrors().size(), 1u);
        EXPECT_EQ(sdkErrors()[0],
                  (Json{{"errCode", "40701"},
                        {"errMsg", "Kivo账号中心配置信息为空（App_id、App_Secret,KivoAcc_Url）"}}));
        expectAnswer(*login(), 40702, "Kivo账号中心初始化失败，可能是配置信息为空");
        EXPECT_FALSE(browser());
    }
}

TEST_F(KivoAcc, ArgumentsThatAreNotJsonFail) {
    expectAnswer(*login(std::string("{bad")), 10101, "参数格式有误");
    EXPECT_FALSE(browser());
}

TEST_F(KivoAcc, TheSecretReachesNeitherTheConsoleNorTheTrace) {
    KivoSDK_LoggerTool::setLogEnable(true);
    kivo::test::ConsoleCapture console;
    kivo::test::EventBusRecorder events;
    auto request = login(std::string(R"({"k":"v"})"));
    ASSERT_TRUE(browser());
    const std::string data = browser()->url().substr(browser()->url().find("data=") + 5);
    browser()->tapCloseButton();
    run();
    ASSERT_EQ(request->answers().size(), 1u);
    KivoSDK_LoggerTool::setLogEnable(false);

    EXPECT_TRUE(console.contains(std::string("【KivoSDK_KivoAcc】打开账号中心：") + kPage));
    for (const auto& line : console.lines()) {
        EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
        EXPECT_EQ(line.find(data.substr(0, 24)), std::string::npos) << line;
    }
    for (const auto& e : events.events()) {
        EXPECT_EQ(e.text.find(kSecret), std::string::npos) << e.text;
        EXPECT_EQ(e.text.find(data.substr(0, 24)), std::string::npos) << e.text;
    }
}

}  // namespace

namespace {

TEST_F(KivoAcc, BrowserViewTracesCarryTheAddressWithoutItsQuery) {
    kivo::test::EventBusRecorder events;
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(std::string(
        R"({"mainOrder":"webView","subOrder":"browserShow","callbackId":"5","args":"{\"url\":\"https://acc.example/login?data=c2VjcmV0LXNlY3JldA==\"}"})"));
    run();
    ASSERT_TRUE(browser());
    EXPECT_EQ(browser()->url(), "https://acc.example/login?data=c2VjcmV0LXNlY3JldA==");
    browser()->tapCloseButton();
    run();
    // The engine may also give the arguments as an object.
    KivoSDK_Unity_IOSPlugin::pushMsgWithValue(std::string(
        R"({"mainOrder":"webView","subOrder":"browserShow","callbackId":"6","args":{"url":"https://acc.example/login?data=c2VjcmV0LXNlY3JldA=="}})"));
    run();
    ASSERT_EQ(events.withCode(10105).size(), 2u);
    ASSERT_EQ(events.withCode(10102).size(), 1u);
    for (const auto& [code, index] :
         std::vector<std::pair<int, size_t>>{{10105, 0}, {10105, 1}, {10102, 0}}) {
        SCOPED_TRACE(code);
        const std::string text = events.withCode(code)[index].text;
        EXPECT_NE(text.find("acc.example"), std::string::npos) << text;
        EXPECT_EQ(text.find("c2VjcmV0"), std::string::npos) << text;
        EXPECT_EQ(text.find("data="), std::string::npos) << text;
    }
}

}  // namespace
