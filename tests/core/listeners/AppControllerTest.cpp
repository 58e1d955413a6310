#include <gtest/gtest.h>

#include "core/KivoNotifications.h"
#include "core/listeners/KivoSDK_AppController.h"
#include "platform/uikit/LifecycleDriver.h"

namespace {

class AppController : public ::testing::Test {
protected:
    void SetUp() override {
        kivo::NotificationCenter::defaultCenter().addObserver(this, KivoNotification_UserCancleOpenOtherApp,
                                                              [this](const kivo::Notification& n) {
                                                                  ++cancels;
                                                                  EXPECT_FALSE(n.userInfo);
                                                              });
    }
    void TearDown() override { kivo::NotificationCenter::defaultCenter().removeObserver(this); }

    KivoSDK_AppController& controller = KivoSDK_AppController::ShareInstance();
    kivo::LifecycleDriver driver{nullptr};
    int cancels = 0;
};

TEST_F(AppController, SubscribesOnceAndSetsUpTheScreenAtLaunch) {
    controller.initData();
    controller.initData();
    EXPECT_EQ(kivo::NotificationCenter::defaultCenter().observerCount(
                  kivo::UIApplicationDidBecomeActiveNotification),
              1u);
    EXPECT_EQ(
        kivo::NotificationCenter::defaultCenter().observerCount(kivo::UIApplicationWillTerminateNotification),
        0u);

    driver.launch();
    EXPECT_EQ(controller.o_appLifeCycle(), 5);
    EXPECT_TRUE(kivo::UIApplication::sharedApplication().isIdleTimerDisabled());
    EXPECT_TRUE(kivo::UIApplication::sharedApplication().isStatusBarHidden());
    EXPECT_EQ(kivo::UIApplication::sharedApplication().journal().lines(),
              (std::vector<std::string>{"setIdleTimerDisabled 1", "setStatusBarHidden 1"}));
}

TEST_F(AppController, CountsStepsAndTellsWhenASwitchWasCancelled) {
    controller.initData();
    driver.launch();
    driver.becomeActive();
    EXPECT_EQ(cancels, 0);

    // Away to another app and back: resign, background, foreground, active.
    driver.resignActive();
    EXPECT_EQ(controller.o_appLifeCycle(), 0);
    driver.enterBackground();
    driver.enterForeground();
    EXPECT_EQ(controller.o_appLifeCycle(), 2);
    driver.becomeActive();
    EXPECT_EQ(cancels, 0);

    // A dismissed prompt: resign and active again, without the background.
    driver.interruptAndResume();
    EXPECT_EQ(cancels, 1);
    // The counter is not reset, so another activation tells again.
    driver.becomeActive();
    EXPECT_EQ(cancels, 2);
}

}  // namespace
