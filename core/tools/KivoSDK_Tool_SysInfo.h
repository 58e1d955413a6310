#pragma once

#include <optional>
#include <string>

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

namespace kivo {

// "%f" of a value: six decimals, C locale.
std::string formatFixed(double value);

}  // namespace kivo

// Facts about the app, the device and its settings. Any thread.
class KivoSDK_Tool_SysInfo {
public:
    // The value of the app's information list under key.
    static std::optional<kivo::Json> getMainBundleInfoWithKey(const std::string& key);
    // "CFBundleIdentifier", "CFBundleDisplayName", "CFBundleShortVersionString" and
    // "CFBundleVersion" of the information list (a number written in decimal).
    static kivo::OptText getBundleid();
    static kivo::OptText getAppName();
    static kivo::OptText getAppVersion();
    static kivo::OptText getAppBuildVersion();

    // The device id kept in the keychain under the bundle identifier, created on first use:
    // 36 upper-case hexadecimal characters in groups 8-4-4-4-12.
    static std::string getUUID();

    // The machine field of uname, read once per process.
    static std::string getMachineModel();
    // The mobile system's version: the device profile's, which every part of the SDK uses.
    static std::string getSysVersion();

    // Resident memory in megabytes; 2^63 when it cannot be read.
    static double getRamMemory();
    static double getUsedMemory();
    // Processor use in percent of one core, over every thread that is not idle; -1 when the
    // threads cannot be read.
    static float getCpuUsage();

    // {"width": "%f", "height": "%f"} of the screen's bounds in pixels, in the current orientation.
    static std::string getScreenResolution();
    // From the first preferred language: "zh-CN" and "zh-TW" for the two Chinese scripts, "tl"
    // for Filipino, otherwise the language part ("en" of "en-GB").
    static kivo::OptText getSysDefaultLanguageCode();
    // The region of the current locale, nothing when it has none.
    static kivo::OptText getSysDefaultCountryCode();

    // One medium impact of the haptic engine. Main thread.
    static void setShortVibrator();
};
