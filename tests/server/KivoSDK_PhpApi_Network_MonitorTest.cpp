/*
 * Checks how the network monitor turns the radio technology and the reachability status into
 * texts, callbacks and notifications. A telephony profile and a simulated status take the place of
 * the device. Changes arrive through the main queue, so the monitor test sets a status, lets the
 * manual clock run and only then looks at the result. The monitor is a shared instance that has to
 * be initialised before it is started.
 */
#include "server/KivoSDK_PhpApi_Network_Monitor.h"

#include <gtest/gtest.h>

#include "platform/network/TelephonyNetworkInfo.h"
#include "tests/server/ServerTestSupport.h"

using kivo::Json;
using kivo::NetworkStatus;
using kivo::ReachabilityDriver;
using Monitor = KivoSDK_PhpApi_Network_Monitor;

namespace {

// The second entry holds a technology no case expects, so a right answer has to come from the
// first. Without a technology the key is left out altogether.
void telephony(const std::string& version, const std::optional<std::string>& technology) {
    Json t = {{"SystemVersion", version}};
    if (technology)
        t["RadioAccessTechnology"] = {{"0000000100000001", *technology}, {"0000000100000002", "x"}};
    kivo::CTTelephonyNetworkInfo::setProfileForTesting(t);
}

TEST(NetworkType, RadioTechnologyTexts) {
    struct Case {
        std::string version;
        std::optional<std::string> technology;
        std::string text;
    };
    // The separate "5G NSA" text begins with version 14.1, so 14.0.9 still gives "5G". An unknown
    // or absent technology falls back to "5G" as well, which means that text alone does not prove
    // a 5G radio.
    const Case cases[] = {
        {"15.0", kivo::CTRadioAccessTechnologyGPRS, "GPRS"},
        {"15.0", kivo::CTRadioAccessTechnologyEdge, "2.75G EDGE"},
        {"15.0", kivo::CTRadioAccessTechnologyWCDMA, "3G"},
        {"15.0", kivo::CTRadioAccessTechnologyHSDPA, "3.5G HSDPA"},
        {"15.0", kivo::CTRadioAccessTechnologyHSUPA, "3.5G HSUPA"},
        {"15.0", kivo::CTRadioAccessTechnologyCDMA1x, "2G"},
        {"15.0", kivo::CTRadioAccessTechnologyCDMAEVDORev0, "3G"},
        {"15.0", kivo::CTRadioAccessTechnologyCDMAEVDORevA, "3G"},
        {"15.0", kivo::CTRadioAccessTechnologyCDMAEVDORevB, "3G"},
        {"15.0", kivo::CTRadioAccessTechnologyeHRPD, "HRPD"},
        {"14.0", kivo::CTRadioAccessTechnologyLTE, "4G"},
        {"14.0", kivo::CTRadioAccessTechnologyNR, "5G"},
        {"14.0.9", kivo::CTRadioAccessTechnologyNRNSA, "5G"},
        {"14.1", kivo::CTRadioAccessTechnologyNRNSA, "5G NSA"},
        {"15.0", kivo::CTRadioAccessTechnologyNRNSA, "5G NSA"},
        {"15.0", kivo::CTRadioAccessTechnologyNR, "5G"},
        {"15.0", "CTRadioAccessTechnologySomethingNew", "5G"},
        {"15.0", std::nullopt, "5G"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version + " " + c.technology.value_or("none"));
        telephony(c.version, c.technology);
        EXPECT_EQ(Monitor::getNetType(), c.text);
    }
}

TEST(NetworkType, NamesOfStatusesAndTheCarrier) {
    telephony("17.0", kivo::CTRadioAccessTechnologyLTE);
    // Status 0 gives "None" with a capital, while a number outside 0 to 2 gives "none". Status 1
    // has no fixed name and asks for the radio technology, LTE here, hence "4G".
    EXPECT_EQ(Monitor::getNetworkName(0), "None");
    EXPECT_EQ(Monitor::getNetworkName(1), "4G");
    EXPECT_EQ(Monitor::getNetworkName(2), "wifi");
    EXPECT_EQ(Monitor::getNetworkName(3), "none");
    EXPECT_EQ(Monitor::getNetworkName(-1), "none");

    // The profile set above lists no carriers, which gives an empty text.
    EXPECT_EQ(Monitor::getCarrierInfo(), "");
    kivo::CTTelephonyNetworkInfo::setProfileForTesting(Json{{"Carriers", {{"b", "Second"}, {"a", "First"}}}});
    EXPECT_EQ(Monitor::getCarrierInfo(), "Second");  // the first entry as listed
}

TEST(NetworkMonitor, ReportsEachChangeOnTheMainQueue) {
    auto& clock = kivo::test::clock();
    auto& monitor = Monitor::shareInstance();
    // Set before the start, so that the first status the monitor reports is WiFi.
    ReachabilityDriver::setSimulatedStatus(NetworkStatus::ReachableViaWiFi);
    std::vector<std::pair<int64_t, int64_t>> changes;
    monitor.setO_networkChangeBlock([&](int64_t from, int64_t to) { changes.emplace_back(from, to); });
    kivo::test::HttpNotificationLog log;

    // Nothing before the monitor is initialised.
    monitor.startReachability("example.com");
    EXPECT_EQ(monitor.o_hostName(), "");
    EXPECT_EQ(monitor.currentNetworkType(), "");

    // The start before this call left no host behind, so it has to be repeated once the monitor is
    // initialised.
    monitor.initData();
    monitor.startReachability("example.com");
    EXPECT_TRUE(changes.empty());  // reported from the main queue, not inside the call
    // Runs the main queue, where the change block and the notification are delivered.
    clock.runUntilIdle();
    // The first status counts as a change from "not reachable".
    EXPECT_EQ(changes, (std::vector<std::pair<int64_t, int64_t>>{{0, 2}}));
    EXPECT_EQ(monitor.currentNetworkType(), "wifi");

    ReachabilityDriver::setSimulatedStatus(NetworkStatus::NotReachable);
    clock.runUntilIdle();
    // The technology is in place before the status turns to cellular, so the type can be read as
    // "4G" when the change arrives.
    kivo::CTTelephonyNetworkInfo::setProfileForTesting(
        Json{{"RadioAccessTechnology", {{"s", kivo::CTRadioAccessTechnologyLTE}}}});
    ReachabilityDriver::setSimulatedStatus(NetworkStatus::ReachableViaWWAN);
    clock.advance(kivo::Reachability::pollInterval);
    EXPECT_EQ(monitor.currentNetworkType(), "4G");
    // Each pair begins with the status the one before ended on: 0 to 2, 2 to 0, 0 to 1. The
    // notifications below carry only the new status.
    EXPECT_EQ(changes, (std::vector<std::pair<int64_t, int64_t>>{{0, 2}, {2, 0}, {0, 1}}));
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "KivoNotification_NetworkChange networkStatus=2",
                               "KivoNotification_NetworkChange networkStatus=0",
                               "KivoNotification_NetworkChange networkStatus=1",
                           }));
    // This is the status as a number, where currentNetworkType gives its text.
    EXPECT_EQ(monitor.currentNetType(), 1);

    // The same host again starts nothing; a stopped monitor reports nothing.
    ReachabilityDriver::journal().clear();
    monitor.startReachability("example.com");
    monitor.stopReachability();
    ReachabilityDriver::setSimulatedStatus(NetworkStatus::ReachableViaWiFi);
    // The status did change to WiFi after the stop, so time has to pass to show that no fourth
    // change arrives.
    clock.advance(10);
    EXPECT_EQ(changes.size(), 3u);
    // The list begins with the stop, which shows that the repeated start for the same host left
    // the driver untouched.
    EXPECT_EQ(ReachabilityDriver::journal().lines(),
              (std::vector<std::string>{"stop example.com", "simulate 2"}));
}

}  // namespace
