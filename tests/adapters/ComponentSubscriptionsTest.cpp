/*
 * Checks that components and the AppsFlyer processor leave no notification subscriptions behind
 * once they are destroyed. The tests take a snapshot of observer counts by notification name,
 * create and destroy the object, and compare a second snapshot with the first. The notification
 * centre, the class registry and the message dispatcher are shared by the whole process, so the
 * comparison is always with a count taken just before and not with zero.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "adapters/applovin/KivoSDK_AppLovin_Msg_MAXAd_Base.h"
#include "adapters/appsflyer/KivoSDK_Appsflyer_Processor.h"
#include "core/KivoNotifications.h"
#include "core/components/KivoSDK_ComponentBase.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/tools/ClassRegistry.h"
#include "core/tools/KivoSDK_Tool_RunTime.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/mtpush/MTPushClient.h"
#include "platform/network/Reachability.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/UIApplication.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/support/TestEnvironment.h"

namespace {

// Every notification a component, its handlers or its processor may observe.
std::map<std::string, size_t> observerCounts() {
    // A subscription to a notification missing from this list goes unnoticed by both tests, so a
    // newly observed one has to be added here.
    const std::string* names[] = {
        &KivoNotification_MsgCommiter,
        &KivoNotification_KivoSDK_Event_Analytic,
        &KivoNotification_ComponentInit_Process,
        &KivoNotification_ComponentInit_Finish,
        &KivoNotification_Common_Protocol_Msg,
        &KivoNotification_Common_AppHearbeat,
        &KivoNotification_LifeCyleOnOpenUrl,
        &KivoNotification_LifeContiueUserActivity,
        &KivoNotification_LifeCyleDidDeviceToken,
        &KivoNotification_OtherAppBackUnusual,
        &KivoNotification_UserCancleOpenOtherApp,
        &KivoNotification_NetworkChange,
        &KivoNotification_Close_MAXAD,
        &kivo::UIApplicationDidFinishLaunchingNotification,
        &kivo::UIApplicationDidBecomeActiveNotification,
        &kivo::UIApplicationWillResignActiveNotification,
        &kivo::UIApplicationDidEnterBackgroundNotification,
        &kivo::UIApplicationWillEnterForegroundNotification,
        &kivo::UIApplicationWillTerminateNotification,
        &kivo::UIScreenCapturedDidChangeNotification,
        &kivo::MTPushDidReceiveMessageNotification,
        &kivo::MTPushDidLoginNotification,
        &kivo::kReachabilityChangedNotification,
    };
    std::map<std::string, size_t> counts;
    for (const std::string* name : names)
        counts[*name] = kivo::NotificationCenter::defaultCenter().observerCount(*name);
    return counts;
}

// A component set up and then destroyed, with the handlers it registered, leaves no subscription
// behind: nothing calls into a destroyed object. The first round lets the process-wide objects
// (the router, the partner processors) subscribe; a component made again must not subscribe them
// a second time.
TEST(ComponentSubscriptions, EveryComponentEndsItsSubscriptionsWhenDestroyed) {
    const auto names =
        KivoSDK_Tool_RunTime::findSubClass<KivoSDK_ComponentBase>(kivo::ClassRegistry::shared());
    // Keeps the test from passing on an empty or shortened list, where the loops below would check
    // little or nothing.
    ASSERT_GE(names.size(), 14u);
    auto setUpAndDestroy = [](const std::string& name) {
        auto component = kivo::ClassRegistry::shared().createAs<KivoSDK_ComponentBase>(name);
        // A failed ASSERT leaves only this lambda, so the loops go on with the next name.
        ASSERT_TRUE(component);
        component->b_InitData();
        // The component goes first and the dispatcher is reset after it, so a count taken after
        // the call sees both steps done.
        component.reset();
        KivoSDK_MsgDispather::ShareInstance().resetForTesting();
    };
    for (const std::string& name : names) setUpAndDestroy(name);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // Taken again for each name, so a leftover from one component is reported under that name
        // and does not fail the ones after it.
        const auto before = observerCounts();
        setUpAndDestroy(name);
        EXPECT_EQ(observerCounts(), before);
    }
}

TEST(ComponentSubscriptions, AnAppsFlyerProcessorEndsItsSubscriptionsWhenDestroyed) {
    const auto before = observerCounts();
    auto processor = std::make_shared<KivoSDK_Appsflyer_Processor>();
    processor->initData();
    // Proves that initData did subscribe; without this the last comparison would also hold for a
    // processor that never observed anything. The at() below throws if this notification is
    // dropped from the list in observerCounts.
    EXPECT_EQ(kivo::NotificationCenter::defaultCenter().observerCount(KivoNotification_LifeCyleOnOpenUrl),
              before.at(KivoNotification_LifeCyleOnOpenUrl) + 1);
    // Drops the test's own reference. If something else still owned the processor, it would live
    // on and its subscriptions would show in the counts below.
    processor.reset();
    EXPECT_EQ(observerCounts(), before);
}

}  // namespace
