#pragma once

#include <optional>
#include <string>
#include <vector>

namespace kivo::sandbox {

// One service's identity: its app id and the secret both sides sign with.
struct AppIdentity {
    std::string appId;
    std::string secret;
};

// What the backend knows about the app, read from the same "KivoSDKConfig.plist" the SDK reads.
struct SandboxConfig {
    AppIdentity login;  // login and pay services
    AppIdentity tool;
    AppIdentity trace;
    std::string signPrefix;

    // Nothing when the file cannot be read or has no "KivoSDK_AppInfo" dictionary (error says which).
    // Keys that are missing, not texts or unfilled placeholders read as "" and are named in missing.
    static std::optional<SandboxConfig> read(const std::string& path, std::string* error,
                                             std::vector<std::string>* missing);
};

}  // namespace kivo::sandbox
