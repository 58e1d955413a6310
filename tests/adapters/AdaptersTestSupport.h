#pragma once

#include "adapters/aihelp/KivoSDK_AIHelp_Processor.h"
#include "adapters/applovin/KivoSDK_AppLovin_Processor.h"
#include "adapters/appsflyer/KivoSDK_Appsflyer_Processor.h"
#include "adapters/facebook/KivoSDK_Facebook_Processor.h"
#include "adapters/facebook/KivoSDK_Facebook_Share_Processor.h"
#include "adapters/firebase/KivoSDK_Firebase_Processor.h"
#include "adapters/kivoacc/KivoSDK_KivoAcc_Processor.h"
#include "adapters/line/KivoSDK_Line_Processor.h"
#include "adapters/push/KivoSDK_JGPush_Processor.h"
#include "adapters/push/KivoSDK_Notification.h"
#include "adapters/storekit/KivoSDK_ApplePay_Check_UnFinishOrder.h"
#include "adapters/storekit/KivoSDK_ApplePay_Processor.h"
#include "adapters/storekit/KivoSDK_AppleProduct_Processor.h"
#include "adapters/vk/KivoSDK_VK_Processor.h"
#include "core/KivoSDK.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/heartbeat/KivoSDK_AppHeartbeat.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/tools/KivoSDK_LoggerTool.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/gamekit/GameKit.h"
#include "platform/network/TelephonyNetworkInfo.h"
#include "platform/uikit/DeviceInfo.h"
#include "platform/unity/UnityFramework.h"
#include "platform/usernotifications/UserNotifications.h"
#include "platform/webkit/WebKit.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {

// After each test, as in a new process: every partner processor is not started and keeps no
// callback, pending request or subscription; the SDK is uninitialised, no component or handler is
// registered (the components' destructors end their subscriptions), the heartbeat is stopped and
// no engine is installed; every stand-in a test installed is retired, so the next use makes a
// default one; no device or network profile is forced, web views complete their loads, the
// player class is present, SDK logging is off and the application has no badge or push
// registration; the app's bundle and home are the test's own again (their information list read
// afresh), the user defaults are read again from the (emptied) home and the first launch is
// worked out again.
inline const bool kAdaptersResetsRegistered = [] {
    afterEachTest([] {
        UnityFrameworkSlot::set(nullptr);

        // The processors first, while the stand-ins they unsubscribe from are still installed.
        KivoSDK_AIHelp_Processor::resetForTesting();
        KivoSDK_AppLovin_Processor::resetForTesting();
        KivoSDK_Appsflyer_Processor::resetForTesting();
        KivoSDK_Facebook_Processor::resetForTesting();
        KivoSDK_Facebook_Share_Processor::ShareInstance().resetForTesting();
        KivoSDK_Firebase_Processor::resetForTesting();
        KivoSDK_KivoAcc_Processor::shareInstance().resetForTesting();
        KivoSDK_Line_Processor::resetForTesting();
        KivoSDK_JGPush_Processor::ShareInstance().resetForTesting();
        KivoSDK_Notification::shareInstance().resetForTesting();
        KivoSDK_ApplePay_Processor::shareInstance().resetForTesting();
        KivoSDK_AppleProduct_Processor::shareInstance().resetForTesting();
        KivoSDK_ApplePay_Check_UnFinishOrder::shareInstance().resetForTesting();
        KivoSDK_VK_Processor::ShareInstance().resetForTesting();

        KivoSDK::ShareInstance().resetForTesting();
        KivoSDK_ComponentMgr::resetForTesting();
        KivoSDK_MsgDispather::ShareInstance().resetForTesting();
        KivoSDK_AppHeartbeat::shareInstance().resetForTesting();

        resetInstalledServicesForTesting();
        CTTelephonyNetworkInfo::setProfileForTesting(std::nullopt);
        DeviceInfo::setProfile(std::nullopt);
        DeviceInfo::reloadProfile();
        WKWebView::setHoldsLoads(false);
        GKLocalPlayer::setClassPresentForTesting(true);
        KivoSDK_LoggerTool::setLogEnable(false);
        ApplicationNotifications::shared().resetForTesting();

        AppEnvironment::configure(bundleDir(), homeDir());
        UserDefaults::standardUserDefaults().resetForTesting();
        KivoSDK_Tool::resetFirstLaunchForTesting();
    });
    return true;
}();

}  // namespace kivo::test
