/*
 * Gathers the partner processors' headers for the adapter tests and gives them a helper that
 * writes the SDK configuration into the bundle and has it reloaded.
 */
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
#include "core/config/KivoSDK_Cofing.h"
#include "platform/foundation/PropertyList.h"
#include "tests/support/TestEnvironment.h"

namespace kivo::test {

// The bundle's KivoSDKConfig.plist with the test identities, placeholder backend addresses and,
// unless it is null, entry under key; read again at once.
inline void writeSdkConfig(const std::string& key, const Json& entry) {
    // Built from nothing on each call, so it holds at most one partner entry: what an earlier call
    // passed is not carried over.
    Json config = {{"KivoSDK_AppInfo", testAppInfo()},
                   {"KivoSDK_HttpUrl",
                    {{"main", {{"loginUrl", "http://l"}, {"payUrl", "http://p"}, {"toolUrl", "http://t"}}}}}};
    // A key equal to one of the two sections above replaces that whole section.
    if (!entry.is_null()) config[key] = entry;
    writeBundleFile("KivoSDKConfig.plist", *writeXmlPropertyList(config));
    // Must follow the write, or the reload would read the file's former content.
    KivoSDK_Cofing::reloadForTesting();
}

}  // namespace kivo::test
