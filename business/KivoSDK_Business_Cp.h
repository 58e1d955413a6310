#pragma once

#include <string>

#include "core/components/KivoSDK_ComponentBase.h"

inline const std::string& KivoSDK_Business_Tag = *new std::string("KivoSDK_Business");

// The business component: the kivo messages that chain internal messages into whole tasks.
class KivoSDK_Business_Cp : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(KivoSDK_Business_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
};
