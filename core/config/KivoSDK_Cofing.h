#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// The SDK's static configuration, read once from the bundle's "KivoSDKConfig.plist": the identities
// and signing secrets of the backend services, the environment, the log switch and the partner
// adapters' dictionaries.
//
// A configuration error (missing file or required key) is written to the console once and kept:
// getConfigError() gives the same text on every call, and every getter then gives its empty value,
// so nothing runs with half a configuration. All members are safe to call from any thread.
class KivoSDK_Cofing {
public:
    // The single instance; the first call loads the configuration.
    static KivoSDK_Cofing& ShareInstance();
    // Reads the bundle's file again and replaces the loaded configuration; for tests that rewrite it.
    static void reloadForTesting();
    // The next ShareInstance() reads the bundle's file again, as the first call of a new process
    // does; only between tests.
    static void resetForTesting();

    // Nothing when the configuration loaded; otherwise its "KivoError-->…" text, the same every time.
    kivo::OptText getConfigError() const;

    std::string getAppId() const;
    std::string getAppSecret() const;
    std::string getTool_AppId() const;
    std::string getTool_AppSecret() const;
    std::string getTrace_AppId() const;
    std::string getTrace_AppSecret() const;
    // The 2-character prefix of the login/pay and tool signatures.
    std::string getSign_Prefix() const;

    // The environment as read: 0 when absent or unreadable.
    int32_t o_httpUrl_type() const;
    // The effective environment: 1 company test, 2 outside test, 3 production (any other value).
    int32_t getHttpUrlType() const;

    // The base-URL sets of the effective environment (set name -> {"loginUrl", "payUrl", "toolUrl"}).
    // Missing, not a dictionary or without sets: the empty dictionary, and the "HttpUrl" error is
    // written to the console (once) and given through error. While the configuration is in error,
    // error receives that error.
    kivo::Json getHttpUrlDicFromSDKPlist(kivo::OptText* error = nullptr) const;
    // The trace service's base URLs of the effective environment, in order; only text entries count.
    // Missing: none, and no error.
    std::vector<std::string> getHttpTraceUrlArrFromSDKPlist() const;

    // The file's top-level value under key as stored, or "" when absent.
    kivo::Json getValueForInfoPlistWithKey(const std::string& key) const;
    // The value under key when dic is a dictionary holding it; a text containing "KivoSDK_P_"
    // (an unfilled placeholder) gives "".
    static std::optional<kivo::Json> getValueFromConfig(const kivo::Json& dic, const std::string& key);
    static std::optional<kivo::Json> getValueFromConfig(const std::optional<kivo::Json>& dic,
                                                        const std::string& key);

    KivoSDK_Cofing(const KivoSDK_Cofing&) = delete;
    KivoSDK_Cofing& operator=(const KivoSDK_Cofing&) = delete;

private:
    struct Loaded;

    KivoSDK_Cofing() = default;
    static std::shared_ptr<const Loaded> load();
    static void announce(const Loaded& loaded);
    static KivoSDK_Cofing& instance();
    void install(std::shared_ptr<const Loaded> loaded);
    std::shared_ptr<const Loaded> loaded() const;

    mutable std::mutex mutex_;
    std::shared_ptr<const Loaded> loaded_;
};

// The configuration file's name and top-level keys.
inline const std::string& KivoSDK_ConfigPlistName = *new std::string("KivoSDKConfig");
inline const std::string& KivoSDK_Config_AppInfo = *new std::string("KivoSDK_AppInfo");
inline const std::string& KivoSDK_Config_HttpUrl = *new std::string("KivoSDK_HttpUrl");
inline const std::string& KivoSDK_Config_HttpTraceUrl = *new std::string("KivoSDK_HttpTraceUrl");
