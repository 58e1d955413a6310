#pragma once

#include <string>
#include <vector>

#include "core/components/KivoSDK_ComponentBase.h"
#include "core/listeners/KivoSDK_AppDelegate_Protocol.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Protocol.h"

inline const std::string& KivoSDK_Facebook_Tag = *new std::string("KivoSDK_Facebook");

// Facebook login, app events and sharing as "facebook" messages. The client starts at launch (a
// failed start reaches the engine as an SDK error) and hears the URLs that come back to the app.
class KivoSDK_Facebook_Cp : public KivoSDK_ComponentBase,
                            public KivoSDK_AppLifeCycle_Protocol::DidFinishLaunching,
                            public KivoSDK_AppDelegate_Protocol::OnOpenURL {
    KIVO_DECLARE_CLASS(KivoSDK_Facebook_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;
    // The client is started at launch, not by kivo/initSDK.
    bool b_initSDK() override { return true; }

    void didFinishLaunching(const kivo::Notification& notification) override;
    void onOpenURL(const kivo::Notification& notification) override;
};
