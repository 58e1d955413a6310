#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Json.h"

namespace kivo {

// The radio access technologies the platform names.
inline const std::string& CTRadioAccessTechnologyGPRS = *new std::string("CTRadioAccessTechnologyGPRS");
inline const std::string& CTRadioAccessTechnologyEdge = *new std::string("CTRadioAccessTechnologyEdge");
inline const std::string& CTRadioAccessTechnologyWCDMA = *new std::string("CTRadioAccessTechnologyWCDMA");
inline const std::string& CTRadioAccessTechnologyHSDPA = *new std::string("CTRadioAccessTechnologyHSDPA");
inline const std::string& CTRadioAccessTechnologyHSUPA = *new std::string("CTRadioAccessTechnologyHSUPA");
inline const std::string& CTRadioAccessTechnologyCDMA1x = *new std::string("CTRadioAccessTechnologyCDMA1x");
inline const std::string& CTRadioAccessTechnologyCDMAEVDORev0 =
    *new std::string("CTRadioAccessTechnologyCDMAEVDORev0");
inline const std::string& CTRadioAccessTechnologyCDMAEVDORevA =
    *new std::string("CTRadioAccessTechnologyCDMAEVDORevA");
inline const std::string& CTRadioAccessTechnologyCDMAEVDORevB =
    *new std::string("CTRadioAccessTechnologyCDMAEVDORevB");
inline const std::string& CTRadioAccessTechnologyeHRPD = *new std::string("CTRadioAccessTechnologyeHRPD");
inline const std::string& CTRadioAccessTechnologyLTE = *new std::string("CTRadioAccessTechnologyLTE");
inline const std::string& CTRadioAccessTechnologyNRNSA = *new std::string("CTRadioAccessTechnologyNRNSA");
inline const std::string& CTRadioAccessTechnologyNR = *new std::string("CTRadioAccessTechnologyNR");

// One SIM's carrier.
struct CTCarrier {
    std::optional<std::string> carrierName;
};

// The telephony facts of the device. Linux has no radio, so they come from the "Telephony"
// dictionary of the bundle's "DeviceProfile.plist":
//   "SystemVersion": the mobile operating system version ("17.0"), the one system version of the
//   SDK (sys/info, the trace, Game Center, Facebook, the network type);
//   "RadioAccessTechnology": SIM identifier -> technology name (CTRadioAccessTechnology...);
//   "Carriers": SIM identifier -> carrier name.
// Entries keep the file's order. A missing dictionary means a device without SIMs. Any thread.
class CTTelephonyNetworkInfo {
public:
    // Per-SIM current radio access technology; nothing when the device offers none.
    static std::optional<std::vector<std::pair<std::string, std::string>>>
    serviceCurrentRadioAccessTechnology();
    // Per-SIM carrier; nothing when the device offers none.
    static std::optional<std::vector<std::pair<std::string, CTCarrier>>> serviceSubscriberCellularProviders();
    // The operating system version, "17.0" when the profile gives none.
    static std::string systemVersion();

    // The test driver: a "Telephony" dictionary used in place of the bundle's (nothing: read the
    // bundle again).
    static void setProfileForTesting(std::optional<Json> telephony);
};

}  // namespace kivo
