#pragma once

#include "core/components/KivoSDK_Component_ProcessorBase.h"

// Configures the Firebase client once and logs its analytics events.
class KivoSDK_Firebase_Processor : public KivoSDK_Component_ProcessorBase {
public:
    static constexpr int kCodeNoServiceInfo = 60201;
    static constexpr int kCodePurchaseFailed = 60203;
    static constexpr int kCodeCustomFailed = 60204;

    // "已初始化完成" when already configured; 60201 without "GoogleService-Info.plist" in the
    // bundle (a later call tries again); else configures the client, gives the crash reports the
    // device id and answers "初始化成功".
    static void initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock);
    // The analytics event "purchase" with the stamped event; 60203 when the client raises.
    static void eventReport_purchaseEvent(const std::optional<kivo::Json>& event, const SucBlock& sucBlock,
                                          const FailBlock& failBlock);
    // The named analytics event with the stamped event; 60204 when the client raises.
    static void eventReport_customEvent(const kivo::OptText& eventName, const std::optional<kivo::Json>& info,
                                        const SucBlock& sucBlock, const FailBlock& failBlock);
    static bool isConfigured();
    // Not configured again, as in a new process, for tests that share one process.
    static void resetForTesting();
};
