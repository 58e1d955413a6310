#pragma once

#include <string>

#include "core/components/KivoSDK_ComponentBase.h"

inline const std::string& KivoSDK_GameCenter_Tag = *new std::string("KivoSDK_GameCenter");

// Game Center identity: gamecenter/userInfo.
class KivoSDK_GacmeCenter_Cp : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(KivoSDK_GacmeCenter_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
};
