#include <gtest/gtest.h>

#include <thread>

#include "core/KivoNotifications.h"
#include "core/heartbeat/KivoSDK_JumpOtherApp_Unusual_Listener.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Handle.h"
#include "platform/uikit/LifecycleDriver.h"
#include "tests/support/ForwardingDelegate.h"

namespace {

using kivo::test::ForwardingDelegate;

struct Outcome {
    int code;
    std::string text;
    bool operator==(const Outcome&) const = default;
};

class JumpOtherApp : public ::testing::Test {
protected:
    void arm(std::string name = "") {
        watch.startUnusualListenerWithUnusualBlock([this, name](int code, const std::string& text) {
            outcomes.push_back({code, name + text});
        });
    }
    bool subscribed() const {
        return kivo::NotificationCenter::defaultCenter().observerCount(
                   kivo::UIApplicationDidBecomeActiveNotification) > 0;
    }

    KivoSDK_JumpOtherApp_Unusual_Listener& watch = KivoSDK_JumpOtherApp_Unusual_Listener::ShareInstance();
    kivo::LifecycleDriver driver{std::make_shared<ForwardingDelegate>()};
    std::vector<Outcome> outcomes;
};

const Outcome kCancelled{0, "用户取消打开第三方应用"};
const Outcome kCameBack{1, "第三方应用异常跳转回应用"};

TEST_F(JumpOtherApp, TellsHowTheUserCameBack) {
    struct Case {
        const char* name;
        std::function<void(kivo::LifecycleDriver&)> steps;
        std::vector<Outcome> want;
    } cases[] = {
        {"prompt cancelled", [](auto& d) { d.interruptAndResume(); }, {kCancelled}},
        {"switched back by hand", [](auto& d) { d.switchAwayAndBack(); }, {kCameBack}},
        {"returned through a URL",
         [](auto& d) {
             d.resignActive();
             d.enterBackground();
             d.enterForeground();
             d.openURL("vk123://authorize#access_token=t");
             d.becomeActive();
         },
         {}},
        {"returned through a universal link",
         [](auto& d) {
             d.resignActive();
             d.enterBackground();
             d.enterForeground();
             d.continueUserActivity({"NSUserActivityTypeBrowsingWeb", "https://example.com/vk"});
             d.becomeActive();
         },
         {kCameBack}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        outcomes.clear();
        arm();
        EXPECT_TRUE(subscribed());
        c.steps(driver);
        EXPECT_EQ(outcomes, c.want);
        // The watch ends at the first activation.
        EXPECT_FALSE(subscribed());
        EXPECT_EQ(watch.o_appLifeCycle(), 5);
        EXPECT_EQ(watch.o_appCallBacktype(), 0);
        driver.interruptAndResume();
        EXPECT_EQ(outcomes, c.want);
    }
}

TEST_F(JumpOtherApp, ArmingAgainReplacesTheCallback) {
    arm("first:");
    arm("second:");
    driver.interruptAndResume();
    EXPECT_EQ(outcomes, (std::vector<Outcome>{{0, "second:" + kCancelled.text}}));

    arm("stopped:");
    watch.stopUnusualListener();
    driver.interruptAndResume();
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST_F(JumpOtherApp, ArmingFromManyThreadsAtOnceSubscribesOnce) {
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back([this] { arm(); });
    for (auto& t : threads) t.join();
    EXPECT_EQ(kivo::NotificationCenter::defaultCenter().observerCount(
                  kivo::UIApplicationDidBecomeActiveNotification),
              1u);
    EXPECT_EQ(kivo::NotificationCenter::defaultCenter().observerCount(KivoNotification_LifeCyleOnOpenUrl),
              1u);
    driver.switchAwayAndBack();
    EXPECT_EQ(outcomes, (std::vector<Outcome>{kCameBack}));
}

}  // namespace
