#pragma once

#include <atomic>
#include <mutex>
#include <optional>

#include "server/KivoSDK_HttpIp_Model.h"
#include "server/KivoSDK_PhpApi_HttpTool_Protocol.h"

// The client's public address, city and region as the tool service sees them: fetched at start-up,
// on every network change and whenever it is read while still unknown. Any thread.
class KivoSDK_Server_IP : public KivoSDK_PhpApi_HttpTool_Protocol::NetworkChange {
public:
    static KivoSDK_Server_IP& shareInstance();

    // Once: fetches, then listens for network changes.
    void initData();
    // A copy of the record; nothing before initData. While the IP is unknown, reading starts a
    // fetch and gives the record as it is now.
    std::optional<KivoSDK_HttpIp_Model> getHttpIPObj();
    // Asks the tool service unless a fetch is in flight. A 200 reply fills the record and hands
    // the IP and city to the user record, on the completion queue.
    void getIpFromSevice();

    // Main thread.
    void networkChange(const kivo::Notification& notification) override;

    bool o_isInit() const { return o_isInit_.load(); }
    bool o_loading() const { return o_loading_.load(); }
    // Replaces the record by hand (tools and tests): a record also counts as initialised,
    // nothing as not initialised.
    void setHttpIPObj(std::optional<KivoSDK_HttpIp_Model> model);
    // Not initialised, no record, no fetch under way and no subscriptions, as in a new process.
    void resetForTesting();

    KivoSDK_Server_IP(const KivoSDK_Server_IP&) = delete;
    KivoSDK_Server_IP& operator=(const KivoSDK_Server_IP&) = delete;

private:
    KivoSDK_Server_IP() = default;

    std::atomic<bool> o_isInit_{false};
    std::atomic<bool> o_loading_{false};
    std::atomic<bool> registered_{false};
    std::mutex mutex_;
    KivoSDK_HttpIp_Model o_httpIpModel;
};
