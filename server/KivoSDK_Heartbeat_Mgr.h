#pragma once

#include <array>
#include <mutex>
#include <string>

#include "server/ESeviceType.h"

// Holds the current base URL of each backend service. Any thread.
class KivoSDK_Heartbeat_Mgr {
public:
    static KivoSDK_Heartbeat_Mgr& shareInstance();

    // The service's current base URL; "" when the service has none.
    std::string getServerHeaderUrl(ESeviceType type) const;
    // Replaces the service's base URL; a value outside 0..3 is ignored.
    void setServerHeaderUrl(ESeviceType type, std::string url);

    KivoSDK_Heartbeat_Mgr(const KivoSDK_Heartbeat_Mgr&) = delete;
    KivoSDK_Heartbeat_Mgr& operator=(const KivoSDK_Heartbeat_Mgr&) = delete;

private:
    KivoSDK_Heartbeat_Mgr() = default;

    // Written at the end of a probe cycle, read by every request.
    mutable std::mutex mutex_;
    std::array<std::string, 4> urls_;
};
