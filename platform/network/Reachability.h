#pragma once

#include "platform/foundation/CallJournal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/MainQueue.h"

namespace kivo {

// How a host can be reached: not at all, over the cellular radio, or over a local network.
enum class NetworkStatus : int64_t {
    NotReachable = 0,
    ReachableViaWWAN = 1,
    ReachableViaWiFi = 2,
};

// Posted on the main thread by a started monitor when the status it sees changes (and once just
// after it starts); the object is the monitor (Reachability*).
inline const std::string& kReachabilityChangedNotification =
    *new std::string("kNetworkReachabilityChangedNotification");

// One network interface as the machine lists it.
struct NetworkInterface {
    std::string name;
    bool up = false;
    bool running = false;
    bool loopback = false;
    // Holds an IPv4 or IPv6 address.
    bool hasAddress = false;
};

// The reachability of a host, judged from the machine's interfaces: a wired or wireless
// interface that is up, running and addressed counts as Wi-Fi; without one nothing is reachable.
// Linux has no cellular radio, so the status is never cellular unless a test says so.
class Reachability : public std::enable_shared_from_this<Reachability> {
public:
    static std::shared_ptr<Reachability> reachabilityWithHostName(const std::string& hostName);
    ~Reachability();
    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    const std::string& hostName() const { return hostName_; }
    // The status now. Any thread.
    NetworkStatus currentReachabilityStatus() const;

    // Watches the status on a main-queue timer. Any thread; false when already started.
    bool startNotifier();
    // Stops watching; no notification is posted afterwards. Any thread.
    void stopNotifier();

    // How often a started monitor looks at the interfaces.
    static constexpr double pollInterval = 2.0;

    // The status the interfaces give.
    static NetworkStatus statusOfInterfaces(const std::vector<NetworkInterface>& interfaces);
    // The machine's interfaces are read again at most this often in real time, or at once when
    // the kernel reports a changed link or address: a monitor asks on every tick of the process
    // clock, and a manual clock's advance can hold millions of ticks.
    static constexpr double machineReadInterval = 1.0;
    // The machine's interfaces (getifaddrs); none when they cannot be read.
    static std::vector<NetworkInterface> machineInterfaces();

private:
    friend class ReachabilityDriver;
    explicit Reachability(std::string hostName) : hostName_(std::move(hostName)) {}
    void poll();

    const std::string hostName_;
    mutable std::mutex mutex_;
    std::shared_ptr<RepeatingTimer> timer_;
    // What the last poll saw; nothing before the first.
    std::optional<NetworkStatus> lastSeen_;
};

// The test driver of the reachability stand-in: replaces what the machine's interfaces say, and
// journals what the SDK asked for ("create <host>", "start <host>", "stop <host>"). Any thread.
class ReachabilityDriver {
public:
    // The status every monitor reports from now on (nothing: the machine's own). Started monitors
    // see it at once: each posts its change on the main queue.
    static void setSimulatedStatus(std::optional<NetworkStatus> status);
    static std::optional<NetworkStatus> simulatedStatus();

    static CallJournal& journal();
    // Replaces how the machine's interfaces are read and the real clock (seconds) that spaces the
    // reads; empty functions put the machine's own back.
    static void setMachineForTesting(std::function<std::vector<NetworkInterface>()> readInterfaces,
                                     std::function<double()> realSeconds);
    // The machine's own status and an empty journal, as in a new process; only between tests.
    static void resetForTesting();
};

}  // namespace kivo
