#include "platform/network/Reachability.h"

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>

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
    return statusOfInterfaces(machineInterfaces());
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

void ReachabilityDriver::resetForTesting() {
    auto& d = driver();
    {
        std::lock_guard lock(d.mutex);
        d.simulated.reset();
    }
    journal().clear();
}

KIVO_RESET_FOR_TESTING(ResetStage::Platform, [] { ReachabilityDriver::resetForTesting(); });

}  // namespace kivo
