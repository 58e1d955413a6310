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

    // Creates every handler of dealerClassNames() and registers it, in that order; a class that is
    // not built in is skipped with one console line.
    void regSubDealer();
    static const std::vector<std::string>& dealerClassNames();

    // The host whose reachability stands for the network's.
    static constexpr const char* kReachabilityHost = "www.apple.com";
};
