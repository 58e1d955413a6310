#include "server/KivoSDK_PhpApi_Network_Monitor.h"

#include <any>
#include <charconv>
#include <vector>

#include "platform/foundation/ResetForTesting.h"
#include "platform/network/TelephonyNetworkInfo.h"
#include "server/KivoSDK_PhpApi_HttpTool_Listener.h"

namespace {

// "14.0.1" -> {14, 0, 1}; a part that is not a number counts as 0.
std::vector<int> versionParts(const std::string& version) {
    std::vector<int> parts;
    size_t start = 0;
    while (start <= version.size()) {
        size_t dot = version.find('.', start);
        if (dot == std::string::npos) dot = version.size();
        int value = 0;
        std::from_chars(version.data() + start, version.data() + dot, value);
        parts.push_back(value);
        start = dot + 1;
    }
    return parts;
}

bool versionBefore(const std::string& version, const std::vector<int>& than) {
    auto parts = versionParts(version);
    for (size_t i = 0; i < than.size(); ++i) {
        int part = i < parts.size() ? parts[i] : 0;
        if (part != than[i]) return part < than[i];
    }
    return false;
}

}  // namespace

KivoSDK_PhpApi_Network_Monitor& KivoSDK_PhpApi_Network_Monitor::shareInstance() {
    static KivoSDK_PhpApi_Network_Monitor* instance =
        kivo::withResetForTesting(kivo::ResetStage::Server, new KivoSDK_PhpApi_Network_Monitor);
    return *instance;
}

void KivoSDK_PhpApi_Network_Monitor::initData() {
    o_isInit_.store(true);
}

void KivoSDK_PhpApi_Network_Monitor::startReachability(const std::string& hostName) {
    if (!o_isInit_.load()) return;
    {
        std::lock_guard lock(mutex_);
        if (hostName == hostName_) return;
    }
    stopReachability();
    auto monitor = kivo::Reachability::reachabilityWithHostName(hostName);
    {
        std::lock_guard lock(mutex_);
        hostName_ = hostName;
        reachability = monitor;
    }
    kivo::Reachability* sender = monitor.get();
    kivo::NotificationCenter::defaultCenter().addObserver(
        this, kivo::kReachabilityChangedNotification, [this, sender](const kivo::Notification& n) {
            auto* from = std::any_cast<kivo::Reachability*>(&n.object);
            if (from && *from == sender) reachabilityChanged(n);
        });
    monitor->startNotifier();
}

void KivoSDK_PhpApi_Network_Monitor::resetForTesting() {
    stopReachability();
    o_isInit_ = false;
    currentNetType_ = 0;
    std::lock_guard lock(mutex_);
    hostName_.clear();
    o_networkChangeBlock = nullptr;
}

void KivoSDK_PhpApi_Network_Monitor::stopReachability() {
    std::shared_ptr<kivo::Reachability> monitor;
    {
        std::lock_guard lock(mutex_);
        monitor = std::move(reachability);
    }
    if (!monitor) return;
    monitor->stopNotifier();
    kivo::NotificationCenter::defaultCenter().removeObserver(this, kivo::kReachabilityChangedNotification);
}

void KivoSDK_PhpApi_Network_Monitor::reachabilityChanged(const kivo::Notification& notification) {
    auto* from = std::any_cast<kivo::Reachability*>(&notification.object);
    if (!from || !*from) return;
    int64_t status = static_cast<int64_t>((*from)->currentReachabilityStatus());
    int64_t old = currentNetType_.load();
    if (status == old) return;
    NetworkChangeBlock block;
    {
        std::lock_guard lock(mutex_);
        block = o_networkChangeBlock;
    }
    if (block) block(old, status);
    currentNetType_.store(status);
    KivoSDK_PhpApi_HttpTool_Listener::sendnetworkChangeNotification(status);
}

std::string KivoSDK_PhpApi_Network_Monitor::currentNetworkType() const {
    std::string host = o_hostName();
    if (host.empty() || !o_isInit_.load()) return "";
    auto monitor = kivo::Reachability::reachabilityWithHostName(host);
    return getNetworkName(static_cast<int64_t>(monitor->currentReachabilityStatus()));
}

std::string KivoSDK_PhpApi_Network_Monitor::getNetworkName(int64_t status) {
    switch (status) {
        case 0:
            return "None";
        case 1:
            return getNetType();
        case 2:
            return "wifi";
        default:
            return "none";
    }
}

std::string KivoSDK_PhpApi_Network_Monitor::getNetType() {
    using namespace kivo;
    auto technologies = CTTelephonyNetworkInfo::serviceCurrentRadioAccessTechnology();
    if (!technologies || technologies->empty()) return "5G";
    const std::string& tech = technologies->front().second;
    struct Row {
        const std::string& constant;
        const char* text;
    };
    const Row rows[] = {
        {CTRadioAccessTechnologyGPRS, "GPRS"},        {CTRadioAccessTechnologyEdge, "2.75G EDGE"},
        {CTRadioAccessTechnologyWCDMA, "3G"},         {CTRadioAccessTechnologyHSDPA, "3.5G HSDPA"},
        {CTRadioAccessTechnologyHSUPA, "3.5G HSUPA"}, {CTRadioAccessTechnologyCDMA1x, "2G"},
        {CTRadioAccessTechnologyCDMAEVDORev0, "3G"},  {CTRadioAccessTechnologyCDMAEVDORevA, "3G"},
        {CTRadioAccessTechnologyCDMAEVDORevB, "3G"},  {CTRadioAccessTechnologyeHRPD, "HRPD"},
        {CTRadioAccessTechnologyLTE, "4G"},
    };
    for (const Row& row : rows) {
        if (tech == row.constant) return row.text;
    }
    // Systems before 14.1 have no names for the 5G technologies.
    if (versionBefore(CTTelephonyNetworkInfo::systemVersion(), {14, 1})) return "5G";
    if (tech == CTRadioAccessTechnologyNRNSA) return "5G NSA";
    return "5G";
}

std::string KivoSDK_PhpApi_Network_Monitor::getCarrierInfo() {
    auto providers = kivo::CTTelephonyNetworkInfo::serviceSubscriberCellularProviders();
    if (!providers || providers->empty()) return "";
    return providers->front().second.carrierName.value_or("");
}

void KivoSDK_PhpApi_Network_Monitor::setO_networkChangeBlock(NetworkChangeBlock block) {
    std::lock_guard lock(mutex_);
    o_networkChangeBlock = std::move(block);
}

std::string KivoSDK_PhpApi_Network_Monitor::o_hostName() const {
    std::lock_guard lock(mutex_);
    return hostName_;
}
