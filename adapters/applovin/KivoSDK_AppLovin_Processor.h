#pragma once

#include "core/components/KivoSDK_Component_ProcessorBase.h"

// Starts the AppLovin MAX client. The started flag is set as soon as the start has been asked
// for, before the client reports completion, so ad requests are accepted from then on.
class KivoSDK_AppLovin_Processor : public KivoSDK_Component_ProcessorBase {
public:
    static constexpr int kCodeNoSdkKey = 70101;
    static constexpr int kCodeInitFailed = 70102;
    static constexpr const char* kNotInitialisedText = "MAXSDK未初始化，请初始化";

    // Success "已初始化成功" at once when already started, else "初始化成功" when the client has
    // started; 70101 without "AppLovinSdkKey" in the information property list, 70102 when the
    // client raises.
    static void initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock);
    static bool getInitStatus();
    // Not started again, as in a new process, for tests that share one process.
    static void resetForTesting();
};
