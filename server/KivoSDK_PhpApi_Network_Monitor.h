#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/network/Reachability.h"

// Follows the reachability of one host and names the current network type. On every status
// change it calls the change callback and posts KivoNotification_NetworkChange, on the main
// thread. Any thread.
class KivoSDK_PhpApi_Network_Monitor {
public:
    // (old status, new status): 0 not reachable, 1 cellular, 2 Wi-Fi.
    using NetworkChangeBlock = std::function<void(int64_t oldStatus, int64_t newStatus)>;

    static KivoSDK_PhpApi_Network_Monitor& shareInstance();

    void initData();
    bool o_isInit() const { return o_isInit_.load(); }

    // Watches hostName, once initialised and when it is not the host already watched.
    void startReachability(const std::string& hostName);
    void stopReachability();
    // Main thread, from the watched monitor's change notification.
    void reachabilityChanged(const kivo::Notification& notification);

    // "None", "wifi", a cellular technology, "none"; "" before reachability is started.
    std::string currentNetworkType() const;
    // 0 "None", 1 the cellular technology, 2 "wifi", anything else "none".
    static std::string getNetworkName(int64_t status);
    // The first SIM's radio technology as text; "5G" when there is none or it is unknown.
    static std::string getNetType();
    // The first SIM's carrier name; "" when there is none.
    static std::string getCarrierInfo();

    void setO_networkChangeBlock(NetworkChangeBlock block);
    int64_t currentNetType() const { return currentNetType_.load(); }
    std::string o_hostName() const;
    // Not initialised and watching nothing, without a change block, as in a new process.
    void resetForTesting();

    KivoSDK_PhpApi_Network_Monitor(const KivoSDK_PhpApi_Network_Monitor&) = delete;
    KivoSDK_PhpApi_Network_Monitor& operator=(const KivoSDK_PhpApi_Network_Monitor&) = delete;

private:
    KivoSDK_PhpApi_Network_Monitor() = default;

    std::atomic<bool> o_isInit_{false};
    std::atomic<int64_t> currentNetType_{0};
    mutable std::mutex mutex_;
    std::string hostName_;
    std::shared_ptr<kivo::Reachability> reachability;
    NetworkChangeBlock o_networkChangeBlock;
};
