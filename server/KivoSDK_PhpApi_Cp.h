#pragma once

#include <string>
#include <vector>

#include "core/components/KivoSDK_ComponentBase.h"

inline const std::string& KivoSDK_PhpApi_Tag = *new std::string("KivoSDK_PhpApi_Common");

// The server component: brings up the backend client (network monitor, base-URL probing, server
// clock, client IP), pushes every network status change to the engine as net/status, and
// registers the server-backed message handlers.
class KivoSDK_PhpApi_Cp : public KivoSDK_ComponentBase {
    KIVO_DECLARE_CLASS(KivoSDK_PhpApi_Cp, KivoSDK_ComponentBase)

    std::shared_ptr<KivoSDK_ComponentVersion> b_initVersion() override;
    bool b_adapterDependenceLibVersion() override;
    bool b_InitData() override;

    // Registers the component's handlers, in the order of its list.
    void regSubDealer();

    // The host whose reachability stands for the network's.
    static constexpr const char* kReachabilityHost = "www.apple.com";
};
