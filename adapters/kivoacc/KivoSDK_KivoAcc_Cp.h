#pragma once

#include <memory>
#include <string>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/listeners/KivoSDK_AppDelegate_Protocol.h"

inline const std::string& KivoSDK_KivoAcc_Tag = *new std::string("KivoSDK_KivoAcc");

// The maker's account centre: kivoacc/userInfo opens its login page in the browser view and
// answers with the result address the page sends the app back.
class KivoSDK_KivoAcc_Cp : public KivoSDK_ComponentBase, public KivoSDK_AppDelegate_Protocol::OnOpenURL {
    KIVO_DECLARE_CLASS(KivoSDK_KivoAcc_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
    bool b_initSDK() override;
    void onOpenURL(const kivo::Notification& notification) override;
};
