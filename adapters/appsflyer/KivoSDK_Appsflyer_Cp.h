#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/listeners/KivoSDK_Common_Protocol.h"

inline const std::string& KivoSDK_Appsflyer_Tag = *new std::string("KivoSDK_Appsflyer");

// AppsFlyer attribution and deep links as "appsflyer" messages. The tracking permission is asked
// for at kivo/initSDK; the client starts when the consent component broadcasts the common message
// appsflyer/init.
class KivoSDK_Appsflyer_Cp : public KivoSDK_ComponentBase, public KivoSDK_Common_Protocol::CommonProtocolMsg {
    KIVO_DECLARE_CLASS(KivoSDK_Appsflyer_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
    bool b_initSDK() override;
    void Common_Protocol_Msg(const kivo::Notification& notification) override;
    // Starts the client; a failure goes to the engine as an SDK error.
    void startInitSDK();
};
