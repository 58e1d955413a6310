#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Json.h"

namespace kivo {

enum class UIUserInterfaceIdiom { Phone, Pad };

enum class UIInterfaceOrientation {
    Portrait = 1,
    PortraitUpsideDown = 2,
    LandscapeRight = 3,
    LandscapeLeft = 4
};

// The facts of the device that Linux has no counterpart for, from "DeviceProfile.plist" in the
// bundle: "ScreenWidth" and "ScreenHeight" (points, portrait), "ScreenScale",
// "SafeAreaBottomInset" (the notch's bottom inset, points), "Idiom" ("phone" or "pad") and
// "Orientation" ("portrait", "portraitUpsideDown", "landscapeLeft", "landscapeRight"). A key that
// is missing or unusable keeps its default.
struct DeviceProfile {
    double screenWidth = 390;
    double screenHeight = 844;
    double screenScale = 3;
    double safeAreaBottomInset = 34;
    UIUserInterfaceIdiom idiom = UIUserInterfaceIdiom::Phone;
    UIInterfaceOrientation orientation = UIInterfaceOrientation::Portrait;

    static DeviceProfile fromPropertyList(const Json& dictionary);
};

// One thread of the process and its recent processor use, scaled so that 1000 is one full core.
struct ThreadUsage {
    int tid = 0;
    bool idle = false;
    int cpuUsage = 0;
};

// What the device says about itself, read from the machine: uname, /proc and the locale
// environment. Its system version is the device profile's (CTTelephonyNetworkInfo). Any thread.
class DeviceInfo {
public:
    // The profile of the bundle, read at the first call; or the one a test installed.
    static DeviceProfile profile();
    static void setProfile(std::optional<DeviceProfile> profile);
    // Forgets the profile read from the bundle, so the next call reads it again.
    static void reloadProfile();

    // The machine field of uname, such as "x86_64".
    static std::string machine();

    // The user's languages in the platform's form ("zh-Hans-CN", "en-GB"), most preferred first,
    // from LANGUAGE, then LC_ALL, LC_MESSAGES or LANG; never empty ("en" at the least).
    static std::vector<std::string> preferredLanguages();
    static void setPreferredLanguages(std::optional<std::vector<std::string>> languages);
    // "zh_CN.UTF-8" -> "zh-Hans-CN", "sr_RS@latin" -> "sr-Latn-RS", "C" -> "en"; "" for a blank.
    static std::string languageTagFromPosixLocale(std::string_view locale);

    // The current locale in the platform's form ("en_GB"), from LC_ALL, LC_MESSAGES or LANG.
    static std::string currentLocaleIdentifier();
    static void setCurrentLocaleIdentifier(std::optional<std::string> identifier);
    // The region of the current locale ("GB"), nothing when it has none.
    static std::optional<std::string> currentCountryCode();

    // The process's resident memory in bytes; nothing when it cannot be read.
    static std::optional<uint64_t> residentMemoryBytes();
    // Every thread of the process with its use since the previous call (since the thread started
    // at the first call); nothing when the thread list or a thread's record cannot be read. A
    // thread that ends while the list is read is left out.
    static std::optional<std::vector<ThreadUsage>> threadUsages();

    // Where the process records are read from ("/proc"); tests point it at a made-up tree.
    static void setProcRoot(std::optional<std::string> root);
};

}  // namespace kivo
