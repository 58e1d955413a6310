#include <gtest/gtest.h>

#include "app/KivoSDK_UnityFramework.h"
#include "app/KivoSDK_Unity_AppController.h"
#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "platform/uikit/LifecycleDriver.h"
#include "tests/support/Recorders.h"

namespace {

TEST(AppDelegate, ClaimsEveryUrlAndActivityAndAllOrientations) {
    KivoSDK_Unity_AppController delegate;
    auto& app = kivo::UIApplication::sharedApplication();
    std::vector<std::string> urls;
    static int observer;
    kivo::NotificationCenter::defaultCenter().addObserver(
        &observer, KivoNotification_LifeCyleOnOpenUrl,
        [&](const kivo::Notification& n) { urls.push_back(n.text("url").value_or("?")); });

    EXPECT_TRUE(delegate.application_openURL_options(app, "nobody-claims://this", kivo::Json::object()));
    EXPECT_TRUE(
        delegate.application_continueUserActivity_restorationHandler(app, kivo::NSUserActivity{}, {}));
    EXPECT_EQ(delegate.application_supportedInterfaceOrientationsForWindow(app, nullptr), 30u);
    EXPECT_EQ(urls, std::vector<std::string>{"nobody-claims://this"});
    kivo::NotificationCenter::defaultCenter().removeObserver(&observer);
}

TEST(AppDelegate, LaunchWithoutEngineStillInitialisesTheSdk) {
    kivo::test::ConsoleCapture console;
    auto delegate = std::make_shared<KivoSDK_Unity_AppController>();
    kivo::LifecycleDriver driver(delegate);
    EXPECT_TRUE(driver.launch());
    EXPECT_TRUE(KivoSDK::ShareInstance().o_isInit());
    EXPECT_EQ(KivoSDK_UnityFramework::ShareInstance().ufw(), nullptr);
    EXPECT_FALSE(KivoSDK_UnityFramework::ShareInstance().unityIsInitialized());
    EXPECT_TRUE(console.contains("UnityFramework not loaded from"));
    EXPECT_TRUE(console.contains("KivoSDK didFinishLaunchingWithOptions"));
    // The lifecycle forwards reach nobody and fail nothing.
    driver.switchAwayAndBack();
    driver.terminate();
}

}  // namespace
