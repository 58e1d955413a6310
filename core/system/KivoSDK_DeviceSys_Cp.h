#pragma once

#include <string>

#include "core/components/KivoSDK_ComponentBase.h"

inline const std::string& KivoSDK_BasicLib_Tag = *new std::string("KivoSDK_BasicLib");

// The system messages: device and app facts, links, share sheet, store review, icon, vibration,
// quitting, and the SDK's own kivo/initSDK, kivo/componentInfo and kivo/sdkTrace.
class KivoSDK_DeviceSys_Cp : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(KivoSDK_DeviceSys_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override { return true; }
    bool b_InitData() override;
};
