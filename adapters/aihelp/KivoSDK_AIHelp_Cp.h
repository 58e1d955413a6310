#pragma once

#include <string>
#include <vector>

#include "core/components/KivoSDK_ComponentBase.h"

inline const std::string& KivoSDK_AIHelp_Tag = *new std::string("KivoSDK_AIHelp");

// AIHelp customer support as "aihelp" messages; the client starts with the partner services.
class KivoSDK_AIHelp_Cp : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(KivoSDK_AIHelp_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
    // A failed start reaches the engine as an SDK error; the answer is always true.
    bool b_initSDK() override;
    void regSubDealer();
};
