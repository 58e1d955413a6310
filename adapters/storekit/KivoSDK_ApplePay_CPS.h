#pragma once

#include <string>

#include "core/components/KivoSDK_ComponentBase.h"
#include "platform/foundation/NotificationCenter.h"

inline const std::string& KivoSDK_ApplePay_Assist_Tag = *new std::string("KivoSDK_ApplePay_Assist");

// Reports whether the player pre-ordered the game, at most seven times per installation: 3 s after
// start-up on every run but the first, and after each network change of the first run. Serves no
// message.
class KivoSDK_ApplePay_CPS : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(KivoSDK_ApplePay_CPS, KivoSDK_ComponentBase)

    ~KivoSDK_ApplePay_CPS() override;

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override { return true; }
    bool b_InitData() override;
    bool b_initSDK() override { return true; }
    // The notification's content is not read.
    void networkStatusChanged(const kivo::Notification& notification);

    // Schedules one report when the counter allows it.
    static void runPreOrderCheck();
    // True, counting the check, while fewer than seven have been scheduled.
    static bool shouldRunPreOrderCheck();

    static constexpr const char* kCheckCountKey = "KivoSDK_CheckPreOrderNumKey";
};
