/*
 * Checks how a network status is derived, announced and rate limited, and how telephony facts are
 * read from a device profile. The monitor tests run on a simulated clock: it drives the polls, an
 * observer collects the statuses that are posted, and the collected list is compared at the end.
 * The status comes either from a simulated value or from a list of interfaces, so a test has to
 * set its source before it starts the monitor. That source is shared by the monitors, and each
 * test puts it back when it is done.
 */
#include "platform/network/Reachability.h"

#include <gtest/gtest.h>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/network/TelephonyNetworkInfo.h"
#include "tests/support/TestEnvironment.h"

namespace kivo {
namespace {

TEST(Reachability, InterfacesThatCountAsAReachableNetwork) {
    using I = NetworkInterface;
    struct Case {
        std::vector<I> interfaces;
        NetworkStatus status;
    };
    // The four flags are up, carrier, loopback and address, as the rows below vary them one by
    // one. lo has them all set, so its loopback flag alone keeps it from counting.
    const I lo{"lo", true, true, true, true};
    const Case cases[] = {
        {{}, NetworkStatus::NotReachable},
        {{lo}, NetworkStatus::NotReachable},
        {{lo, {"eth0", true, true, false, true}}, NetworkStatus::ReachableViaWiFi},
        {{{"wlan0", true, true, false, true}}, NetworkStatus::ReachableViaWiFi},
        {{lo, {"eth0", false, false, false, true}}, NetworkStatus::NotReachable},  // down
        {{{"eth0", true, false, false, true}}, NetworkStatus::NotReachable},       // no carrier
        {{{"eth0", true, true, false, false}}, NetworkStatus::NotReachable},       // no address
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.interfaces.size());
        EXPECT_EQ(Reachability::statusOfInterfaces(c.interfaces), c.status);
    }
    // The machine's own list reads without failing; loopback, when listed, is flagged as such.
    for (const auto& i : Reachability::machineInterfaces()) {
        if (i.name == "lo") {
            EXPECT_TRUE(i.loopback);
        }
    }
}

TEST(Reachability, StartedMonitorPostsItsFirstStatusAndEachChangeOnTheMainQueue) {
    auto& clock = test::clock();
    ReachabilityDriver::setSimulatedStatus(NetworkStatus::NotReachable);
    auto monitor = Reachability::reachabilityWithHostName("example.com");
    std::vector<NetworkStatus> seen;
    // The address of seen is the observer's key, and the same pointer removes it below. The
    // handler refers to locals, so it has to be gone before the test returns.
    NotificationCenter::defaultCenter().addObserver(&seen, kReachabilityChangedNotification,
                                                    [&](const Notification& n) {
                                                        // The object travels as a std::any, and the pointer
                                                        // form of any_cast gives null for another type.
                                                        // Hence the null check before the comparison.
                                                        auto* from = std::any_cast<Reachability*>(&n.object);
                                                        ASSERT_TRUE(from && *from == monitor.get());
                                                        EXPECT_TRUE(MainQueue::isMainThread());
                                                        seen.push_back((*from)->currentReachabilityStatus());
                                                    });

    EXPECT_TRUE(monitor->startNotifier());
    // A second start is refused, and the journal below accordingly holds a single start line.
    EXPECT_FALSE(monitor->startNotifier());
    clock.runUntilIdle();
    clock.advance(Reachability::pollInterval * 3);  // no change, no post
    ReachabilityDriver::setSimulatedStatus(NetworkStatus::ReachableViaWWAN);
    clock.runUntilIdle();
    monitor->stopNotifier();
    // This change comes after the stop, so three more poll intervals must add nothing to seen.
    ReachabilityDriver::setSimulatedStatus(NetworkStatus::ReachableViaWiFi);
    clock.advance(Reachability::pollInterval * 3);
    NotificationCenter::defaultCenter().removeObserver(&seen);

    EXPECT_EQ(seen,
              (std::vector<NetworkStatus>{NetworkStatus::NotReachable, NetworkStatus::ReachableViaWWAN}));
    // The journal writes a status as its number: NotReachable is 0, ReachableViaWWAN 1 and
    // ReachableViaWiFi 2.
    EXPECT_EQ(ReachabilityDriver::journal().lines(),
              (std::vector<std::string>{"simulate 0", "create example.com", "start example.com", "simulate 1",
                                        "stop example.com", "simulate 2"}));
    // Without a simulated status the machine decides.
    ReachabilityDriver::setSimulatedStatus(std::nullopt);
    EXPECT_EQ(monitor->currentReachabilityStatus(),
              Reachability::statusOfInterfaces(Reachability::machineInterfaces()));
}

TEST(Reachability, TheMachineIsReadAtMostOncePerRealSecondHoweverFastTheClockRuns) {
    auto& clock = test::clock();
    int reads = 0;
    double realNow = 100.0;
    bool wired = true;
    // Two times are at work: the test clock decides when a poll runs, and realNow decides whether
    // that poll may read the interfaces again.
    ReachabilityDriver::setMachineForTesting(
        [&] {
            ++reads;
            return std::vector<NetworkInterface>{{"eth0", wired, wired, false, true}};
        },
        [&] { return realNow; });
    auto monitor = Reachability::reachabilityWithHostName("example.com");
    std::vector<NetworkStatus> seen;
    NotificationCenter::defaultCenter().addObserver(
        &seen, kReachabilityChangedNotification,
        [&](const Notification&) { seen.push_back(monitor->currentReachabilityStatus()); });
    ASSERT_TRUE(monitor->startNotifier());
    clock.advance(3600);  // 1,800 polls within one real instant
    EXPECT_EQ(reads, 1);
    // Real time is now 100.5, half a second after the read at 100.0, so the status is answered
    // from that read.
    realNow += 0.5;
    EXPECT_EQ(monitor->currentReachabilityStatus(), NetworkStatus::ReachableViaWiFi);
    EXPECT_EQ(reads, 1);
    // A real second later the next poll reads again and sees the change.
    wired = false;
    // At 101.0 a full second has passed. The single poll that follows reads again, finds eth0 down
    // and posts NotReachable.
    realNow += 0.5;
    clock.advance(Reachability::pollInterval);
    EXPECT_EQ(reads, 2);
    monitor->stopNotifier();
    NotificationCenter::defaultCenter().removeObserver(&seen);
    EXPECT_EQ(seen,
              (std::vector<NetworkStatus>{NetworkStatus::ReachableViaWiFi, NetworkStatus::NotReachable}));
    // The two functions refer to this test's locals and must not stay in place after it.
    ReachabilityDriver::resetForTesting();
}

TEST(Telephony, FactsComeFromTheDeviceProfileInItsOrder) {
    // sim2 stands before sim1 on purpose: a reader that sorted the keys would return them the
    // other way round.
    Json profile = {{"Idiom", "phone"},
                    {"Telephony",
                     {{"SystemVersion", "16.4"},
                      {"RadioAccessTechnology",
                       {{"sim2", "CTRadioAccessTechnologyLTE"}, {"sim1", "CTRadioAccessTechnologyNR"}}},
                      {"Carriers", {{"sim2", "Palisk Mobile"}, {"sim1", 7}}}}}};
    test::writeBundleFile("DeviceProfile.plist", *writeXmlPropertyList(profile));
    // With no profile set, the facts come from the bundle file just written.
    CTTelephonyNetworkInfo::setProfileForTesting(std::nullopt);

    auto radio = CTTelephonyNetworkInfo::serviceCurrentRadioAccessTechnology();
    ASSERT_TRUE(radio);
    EXPECT_EQ(*radio, (std::vector<std::pair<std::string, std::string>>{
                          {"sim2", "CTRadioAccessTechnologyLTE"}, {"sim1", "CTRadioAccessTechnologyNR"}}));
    auto carriers = CTTelephonyNetworkInfo::serviceSubscriberCellularProviders();
    ASSERT_TRUE(carriers);
    ASSERT_EQ(carriers->size(), 1u);  // a name that is not a text is left out
    EXPECT_EQ(carriers->front().second.carrierName, "Palisk Mobile");
    EXPECT_EQ(CTTelephonyNetworkInfo::systemVersion(), "16.4");

    // A profile without telephony is a device without SIMs.
    CTTelephonyNetworkInfo::setProfileForTesting(Json::object());
    EXPECT_FALSE(CTTelephonyNetworkInfo::serviceCurrentRadioAccessTechnology());
    EXPECT_FALSE(CTTelephonyNetworkInfo::serviceSubscriberCellularProviders());
    // 17.0 is what a profile without a SystemVersion reads as.
    EXPECT_EQ(CTTelephonyNetworkInfo::systemVersion(), "17.0");
}

}  // namespace
}  // namespace kivo
