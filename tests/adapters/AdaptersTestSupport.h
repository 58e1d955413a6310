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
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/unity/UnityFramework.h"
#include "platform/usernotifications/UserNotifications.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {

// After each test the SDK is uninitialised, no component or handler is registered (the
// components' destructors end their subscriptions), the heartbeat is stopped, no engine is
// installed, the user defaults are read again from the (emptied) home and the first launch worked out again, the application has no
// badge or push registration, and every partner processor is as in a new process: not started,
// no callbacks or pending requests kept, no subscriptions.
inline const bool kAdaptersResetsRegistered = [] {
    afterEachTest([] {
        UnityFrameworkSlot::set(nullptr);
        KivoSDK::ShareInstance().resetForTesting();
        KivoSDK_ComponentMgr::resetForTesting();
        KivoSDK_MsgDispather::ShareInstance().resetForTesting();
        KivoSDK_AppHeartbeat::shareInstance().resetForTesting();
        UserDefaults::standardUserDefaults().resetForTesting();
        KivoSDK_Tool::resetFirstLaunchForTesting();
        ApplicationNotifications::shared().resetForTesting();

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
    });
    return true;
}();

}  // namespace kivo::test
