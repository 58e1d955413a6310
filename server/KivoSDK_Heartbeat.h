#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/ESeviceType.h"

// The base-URL probe of one backend service: a signed heartbeat to every candidate at once; the
// first to answer success becomes the base URL. A round lasts 15 seconds whatever the answers,
// and no second round starts meanwhile. Any thread.
class KivoSDK_Heartbeat : public std::enable_shared_from_this<KivoSDK_Heartbeat> {
public:
    // How long a round keeps the probe busy.
    static constexpr double cycleSeconds = 15.0;

    static std::shared_ptr<KivoSDK_Heartbeat> create();

    // Takes the candidates (in order) and starts the first round; only once, and only with
    // candidates.
    void initData(const std::vector<std::string>& httpUrlArr, ESeviceType seviceType);
    // Starts a round unless one is running or there are no candidates. The requests go out at
    // once; the answers arrive on the HTTP completion queue and the time-out on the main thread,
    // and whichever ends the round sets the base URL and posts SDK event 10231.
    void startHeartBeat();
    // The current base URL: the first candidate until a round has a winner.
    std::string getHttpUrl() const;
    // Replaces the base URL by hand (start-up of tools and tests).
    void setHttpUrl(std::string url);

    bool o_isInit() const { return o_isInit_.load(); }
    bool o_isHeartbeat() const { return o_isHeartbeat_.load(); }
    ESeviceType o_seviceType() const;
    int32_t o_heartbeatType() const;
    std::vector<std::string> o_httpUrlArr() const;

private:
    KivoSDK_Heartbeat() = default;

    std::atomic<bool> o_isInit_{false};
    std::atomic<bool> o_isHeartbeat_{false};
    mutable std::mutex mutex_;
    ESeviceType seviceType_ = ESeviceType::loginUrl;
    int32_t heartbeatType_ = 0;
    std::vector<std::string> httpUrlArr_;
    std::string httpUrl_;
};
