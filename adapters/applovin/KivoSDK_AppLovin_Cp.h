#pragma once

#include <string>
#include <vector>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/listeners/KivoSDK_Common_Protocol.h"

inline const std::string& KivoSDK_AppLovin_Tag = *new std::string("KivoSDK_AppLovin");

// AppLovin MAX ads as "maxAd" messages. The client starts on maxAd/init or when the consent
// component broadcasts the common message maxAd/init.
class KivoSDK_AppLovin_Cp : public KivoSDK_ComponentBase, public KivoSDK_Common_Protocol::CommonProtocolMsg {
    KIVO_DECLARE_CLASS(KivoSDK_AppLovin_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
    void Common_Protocol_Msg(const kivo::Notification& notification) override;
    // Starts the client; a failure goes to the engine as an SDK error.
    void startInitSDK();
};
