/*
 * Starts the AppLovin MAX client with the key from the Info property list and records the start in
 * one process-wide atomic flag. initThirdSDK answers at once when the flag is set; otherwise it
 * configures the client, starts it and leaves the success answer to the client's completion.
 */
#include "adapters/applovin/KivoSDK_AppLovin_Processor.h"

#include <atomic>
#include <exception>

#include "core/tools/KivoSDK_Tool.h"
#include "platform/applovin/AppLovinSdk.h"
#include "platform/foundation/ResetForTesting.h"

namespace {

// The flag is a function-local static, built on first use, so it does not depend on the
// initialisation order of other globals.
std::atomic<bool>& initialised() {
    static std::atomic<bool> flag{false};
    return flag;
}

}  // namespace

bool KivoSDK_AppLovin_Processor::getInitStatus() {
    return initialised().load();
}

void KivoSDK_AppLovin_Processor::resetForTesting() {
    initialised().store(false);
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Partner, [] { KivoSDK_AppLovin_Processor::resetForTesting(); });

void KivoSDK_AppLovin_Processor::initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock) {
    try {
        if (initialised().load()) {
            if (sucBlock) sucBlock(std::string("已初始化成功"));
            return;
        }
        kivo::OptText sdkKey;
        if (auto info = KivoSDK_Tool::getPlistDicWithPlistName("Info"))
            sdkKey = kivo::textMember(*info, "AppLovinSdkKey");
        // Covers a missing property list as well as a missing key; the dereference of sdkKey below
        // relies on it.
        if (KivoSDK_Tool::isEmpty(sdkKey)) {
            if (failBlock)
                failBlock(kCodeNoSdkKey,
                          std::string("AppLovin-初始化失败 -- info.plist中AppLovinSdkKey为空"));
            return;
        }
        auto& sdk = kivo::ALSdk::shared();
        sdk.setVerboseLoggingEnabled(false);
        sdk.setTermsAndPrivacyPolicyFlowEnabled(false);
        kivo::ALSdkInitializationConfiguration configuration{*sdkKey, kivo::ALMediationProviderMAX};
        sdk.initializeWithConfiguration(configuration, [sucBlock](const kivo::ALSdkConfiguration&) {
            if (sucBlock) sucBlock(std::string("初始化成功"));
        });
        // An exception from the calls above skips this line, so a later init tries again.
        initialised().store(true);
    } catch (const std::exception& e) {
        if (failBlock) failBlock(kCodeInitFailed, std::string("初始化MAXSDK异常，exception:") + e.what());
    }
}
