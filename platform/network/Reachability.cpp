#include "platform/network/Reachability.h"

#include <errno.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetForTesting.h"

namespace kivo {
namespace {

struct DriverState {
    std::mutex mutex;
    std::optional<NetworkStatus> simulated;
    // Started monitors, so a simulated change reaches them at once.
    std::vector<std::weak_ptr<Reachability>> started;
};

DriverState& driver() {
    static DriverState* state = new DriverState;
    return *state;
}

// The machine's status as last read, and when (real time).
class MachineStatus {
public:
    NetworkStatus get() {
        std::lock_guard lock(mutex_);
        const bool changed = drainChangeNotices();
        const double now = realSeconds_ ? realSeconds_() : steadySeconds();
        if (!status_ || changed || now - readAt_ >= Reachability::machineReadInterval || now < readAt_) {
            status_ = Reachability::statusOfInterfaces(readInterfaces_ ? readInterfaces_()
                                                                       : Reachability::machineInterfaces());
            readAt_ = now;
        }
        return *status_;
    }

    void replace(std::function<std::vector<NetworkInterface>()> readInterfaces,
                 std::function<double()> realSeconds) {
        std::lock_guard lock(mutex_);
        readInterfaces_ = std::move(readInterfaces);
        realSeconds_ = std::move(realSeconds);
        status_.reset();
    }

private:
    static double steadySeconds() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    // True when the kernel reported a link or address change since the last look (or lost
    // notices); without a notice socket only the interval applies.
    bool drainChangeNotices() {
        if (noticeFd_ == -2) noticeFd_ = openNoticeSocket();
        if (noticeFd_ < 0) return false;
        bool changed = false;
        char buffer[8192];
        for (;;) {
            ssize_t n = recv(noticeFd_, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                changed = true;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == ENOBUFS) {
                changed = true;
                continue;
            }
            break;
        }
        return changed;
    }

    static int openNoticeSocket() {
        int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
        if (fd < 0) return -1;
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            return -1;
        }
        return fd;
    }

    std::mutex mutex_;
    std::optional<NetworkStatus> status_;
    double readAt_ = 0;
    int noticeFd_ = -2;  // -2: not opened yet; -1: none to be had
    std::function<std::vector<NetworkInterface>()> readInterfaces_;
    std::function<double()> realSeconds_;
};

// Never destroyed: monitors may ask while the process exits.
MachineStatus& machineStatus() {
    static auto* status = new MachineStatus();
    return *status;
}

// Recorded under the driver's lock where the order must match the state's.
void note(std::string name, std::string detail) {
    ReachabilityDriver::journal().record(std::move(name), std::move(detail));
}

}  // namespace

std::shared_ptr<Reachability> Reachability::reachabilityWithHostName(const std::string& hostName) {
    note("create", hostName);
    return std::shared_ptr<Reachability>(new Reachability(hostName));
}

Reachability::~Reachability() {
    if (timer_) timer_->invalidate();
}

NetworkStatus Reachability::statusOfInterfaces(const std::vector<NetworkInterface>& interfaces) {
    bool any = std::any_of(interfaces.begin(), interfaces.end(), [](const NetworkInterface& i) {
        return i.up && i.running && !i.loopback && i.hasAddress;
    });
    return any ? NetworkStatus::ReachableViaWiFi : NetworkStatus::NotReachable;
}

std::vector<NetworkInterface> Reachability::machineInterfaces() {
    std::vector<NetworkInterface> out;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return out;
    // getifaddrs lists an interface once per address (and once for its link), so merge by name.
    for (ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_name) continue;
        auto it = std::find_if(out.begin(), out.end(),
                               [a](const NetworkInterface& i) { return i.name == a->ifa_name; });
        if (it == out.end()) {
            out.push_back({a->ifa_name});
            it = out.end() - 1;
        }
        it->up = it->up || (a->ifa_flags & IFF_UP);
        it->running = it->running || (a->ifa_flags & IFF_RUNNING);
        it->loopback = it->loopback || (a->ifa_flags & IFF_LOOPBACK);
        if (a->ifa_addr && (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6)) {
            it->hasAddress = true;
        }
    }
    freeifaddrs(list);
    return out;
}

NetworkStatus Reachability::currentReachabilityStatus() const {
    if (auto simulated = ReachabilityDriver::simulatedStatus()) return *simulated;
    return machineStatus().get();
}

bool Reachability::startNotifier() {
    std::weak_ptr<Reachability> weak = weak_from_this();
    {
        std::lock_guard lock(mutex_);
        if (timer_) return false;
        timer_ = MainQueue::shared().scheduleRepeating(pollInterval, [weak] {
            if (auto self = weak.lock()) self->poll();
        });
        lastSeen_.reset();
    }
    {
        auto& d = driver();
        std::lock_guard lock(d.mutex);
        std::erase_if(d.started, [](const auto& w) { return w.expired(); });
        d.started.push_back(weak);
        note("start", hostName_);
    }
    // The first status comes soon after the start, as the platform reports it.
    MainQueue::shared().async([weak] {
        if (auto self = weak.lock()) self->poll();
    });
    return true;
}

void Reachability::stopNotifier() {
    std::shared_ptr<RepeatingTimer> timer;
    {
        std::lock_guard lock(mutex_);
        timer = std::move(timer_);
    }
    if (!timer) return;
    timer->invalidate();
    auto& d = driver();
    std::lock_guard lock(d.mutex);
    std::erase_if(d.started, [this](const auto& w) {
        auto other = w.lock();
        return !other || other.get() == this;
    });
    note("stop", hostName_);
}

void Reachability::poll() {
    NetworkStatus status = currentReachabilityStatus();
    {
        std::lock_guard lock(mutex_);
        if (!timer_ || lastSeen_ == status) return;
        lastSeen_ = status;
    }
    NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, this);
}

void ReachabilityDriver::setSimulatedStatus(std::optional<NetworkStatus> status) {
    std::vector<std::weak_ptr<Reachability>> started;
    {
        auto& d = driver();
        std::lock_guard lock(d.mutex);
        d.simulated = status;
        note("simulate", status ? std::to_string(static_cast<int64_t>(*status)) : "machine");
        started = d.started;
    }
    // Started monitors look again at once instead of at their next poll, on the main thread.
    for (auto& weak : started) {
        MainQueue::shared().async([weak] {
            if (auto self = weak.lock()) self->poll();
        });
    }
}

std::optional<NetworkStatus> ReachabilityDriver::simulatedStatus() {
    auto& d = driver();
    std::lock_guard lock(d.mutex);
    return d.simulated;
}

CallJournal& ReachabilityDriver::journal() {
    static CallJournal* journal = new CallJournal();
    return *journal;
}

void ReachabilityDriver::setMachineForTesting(std::function<std::vector<NetworkInterface>()> readInterfaces,
                                              std::function<double()> realSeconds) {
    machineStatus().replace(std::move(readInterfaces), std::move(realSeconds));
}

void ReachabilityDriver::resetForTesting() {
    auto& d = driver();
    {
        std::lock_guard lock(d.mutex);
        d.simulated.reset();
    }
    machineStatus().replace(nullptr, nullptr);
    journal().clear();
}

KIVO_RESET_FOR_TESTING(ResetStage::Platform, [] { ReachabilityDriver::resetForTesting(); });

}  // namespace kivo
