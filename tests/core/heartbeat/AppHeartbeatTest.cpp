#include <gtest/gtest.h>

#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/heartbeat/KivoSDK_AppHeartbeat.h"
#include "platform/uikit/LifecycleDriver.h"
#include "tests/support/TestEnvironment.h"

namespace {

class AppHeartbeat : public ::testing::Test {
protected:
    void SetUp() override {
        kivo::NotificationCenter::defaultCenter().addObserver(
            this, KivoNotification_Common_AppHearbeat, [this](const kivo::Notification& n) {
                auto value = std::any_cast<std::string>(&n.object);
                EXPECT_TRUE(value && value->empty());
                beatTimes.push_back(now());
            });
    }
    void TearDown() override { kivo::NotificationCenter::defaultCenter().removeObserver(this); }

    double now() const { return kivo::test::clock().uptime() - start; }
    void advance(double seconds) { kivo::test::clock().advance(seconds); }

    const double start = kivo::test::clock().uptime();
    std::vector<double> beatTimes;
    kivo::LifecycleDriver driver{nullptr};
};

TEST_F(AppHeartbeat, BeatsAtOnceThenEveryFiveSecondsWhileInTheForeground) {
    // The facade starts the heartbeat when the SDK initialises.
    KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
    EXPECT_EQ(beatTimes, (std::vector<double>{0}));
    driver.launch();
    driver.becomeActive();
    advance(12);
    EXPECT_EQ(beatTimes, (std::vector<double>{0, 5, 10}));

    // A system alert: resign and active again changes nothing.
    driver.interruptAndResume();
    advance(3);
    EXPECT_EQ(beatTimes, (std::vector<double>{0, 5, 10, 15}));

    // Nothing in the background.
    driver.resignActive();
    driver.enterBackground();
    EXPECT_FALSE(KivoSDK_AppHeartbeat::shareInstance().o_timeIsRunning());
    advance(30);
    EXPECT_EQ(beatTimes.size(), 4u);

    // Activation beats at once and restarts the rhythm from there.
    driver.enterForeground();
    EXPECT_EQ(beatTimes.size(), 4u);
    driver.becomeActive();
    advance(11);
    EXPECT_EQ(beatTimes, (std::vector<double>{0, 5, 10, 15, 45, 50, 55}));
}

TEST_F(AppHeartbeat, StartingTwiceKeepsOneTimer) {
    auto& heartbeat = KivoSDK_AppHeartbeat::shareInstance();
    heartbeat.startTimer();
    advance(2);
    heartbeat.startTimer();
    advance(8);
    // Two immediate beats, and the schedule of the first start: 5 and 10.
    EXPECT_EQ(beatTimes, (std::vector<double>{0, 2, 5, 10}));
}

}  // namespace
