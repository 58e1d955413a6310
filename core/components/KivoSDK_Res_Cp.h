#pragma once

#include "core/components/KivoSDK_ComponentBase.h"

inline const std::string& KivoSDK_Resource_Tag = *new std::string("KivoSDK_Resource");

// The resources component: registers nothing and needs nothing.
class KivoSDK_Res_Cp : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(KivoSDK_Res_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override { return true; }
};
