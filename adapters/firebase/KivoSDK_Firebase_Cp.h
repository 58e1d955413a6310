#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/listeners/KivoSDK_Common_Protocol.h"

inline const std::string& KivoSDK_Firebase_Tag = *new std::string("KivoSDK_Firebase");

// Firebase analytics and crash reports as "firebase" messages. The client is configured when the
// consent component broadcasts the common message firebase/init.
class KivoSDK_Firebase_Cp : public KivoSDK_ComponentBase, public KivoSDK_Common_Protocol::CommonProtocolMsg {
    KIVO_DECLARE_CLASS(KivoSDK_Firebase_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
    void Common_Protocol_Msg(const kivo::Notification& notification) override;
    // Configures the client; a failure goes to the engine as an SDK error.
    void startInitSDK();
};
