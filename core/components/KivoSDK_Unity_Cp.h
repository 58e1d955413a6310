#pragma once

#include "core/components/KivoSDK_ComponentBase.h"

// The engine bridge component: registers nothing, needs the core and the resources.
class KivoSDK_Unity_Cp : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(KivoSDK_Unity_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
};
