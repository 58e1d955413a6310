#pragma once

#include <string>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/listeners/KivoSDK_AppDelegate_Protocol.h"

inline const std::string& KivoSDK_VK_Tag = *new std::string("KivoSDK_VK");

// VK login and sharing: vk/userInfo and vk/share; the client starts with the partner services.
class KivoSDK_VK_Cp : public KivoSDK_ComponentBase, public KivoSDK_AppDelegate_Protocol::OnOpenURL {
    KIVO_DECLARE_CLASS(KivoSDK_VK_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
    // A failed start reaches the engine as an SDK error; the answer is always true.
    bool b_initSDK() override;

    // URLs through which the VK app returns to the game.
    void onOpenURL(const kivo::Notification& notification) override;
};
