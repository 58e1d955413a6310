/*
 * Collects facts about the app and the device, mostly by asking the platform layer and reshaping
 * the answer into text or a number. The bundle getters share one lookup in the information
 * dictionary. The bundle identifier is also the keychain key of the device id, so the id depends
 * on that lookup. A failed reading comes back as a marker value or an empty optional that callers
 * must test for.
 */
#include "core/tools/KivoSDK_Tool_SysInfo.h"

#include <uuid/uuid.h>

#include <charconv>
#include <cmath>
#include <mutex>

#include "core/tools/KivoSDK_KeyChainStore.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/network/TelephonyNetworkInfo.h"
#include "platform/uikit/DeviceInfo.h"
#include "platform/uikit/Haptics.h"
#include "platform/uikit/Screen.h"

using kivo::Json;
using kivo::OptText;

namespace {

// What the memory query answers when it fails: 2 to the power 63.
constexpr double kMemoryUnknown = 9223372036854775808.0;

OptText infoText(const char* key) {
    return kivo::scalarText(kivo::Bundle::infoDictionary(), key);
}

std::string newUuidText() {
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters and the terminating zero that uuid_unparse_upper writes.
    char text[37];
    uuid_unparse_upper(id, text);
    return text;
}

// Both public memory getters return this figure: 157286400 bytes give 150.0.
double residentMegabytes() {
    auto bytes = kivo::DeviceInfo::residentMemoryBytes();
    if (!bytes) return kMemoryUnknown;
    return static_cast<double>(*bytes) / 1024.0 / 1024.0;
}

}  // namespace

namespace kivo {

std::string formatFixed(double value) {
    // The longest finite double needs 317 characters here: a sign, 309 digits, the point and six
    // decimals. 1.5 becomes "1.500000".
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 6);
    if (r.ec != std::errc()) return "";
    return std::string(buf, r.ptr);
}

}  // namespace kivo

std::optional<Json> KivoSDK_Tool_SysInfo::getMainBundleInfoWithKey(const std::string& key) {
    return KivoSDK_Tool::getValueFromDicWithDic(kivo::Bundle::infoDictionary(), key);
}

OptText KivoSDK_Tool_SysInfo::getBundleid() {
    return infoText("CFBundleIdentifier");
}
OptText KivoSDK_Tool_SysInfo::getAppName() {
    return infoText("CFBundleDisplayName");
}
OptText KivoSDK_Tool_SysInfo::getAppVersion() {
    return infoText("CFBundleShortVersionString");
}
OptText KivoSDK_Tool_SysInfo::getAppBuildVersion() {
    return infoText("CFBundleVersion");
}

std::string KivoSDK_Tool_SysInfo::getUUID() {
    // Two first calls at once would otherwise each create and save an id of their own.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const OptText key = getBundleid();
    // A missing entry, one that is not a string and an empty string all count as no id, and a new
    // one is made below.
    if (auto value = KivoSDK_KeyChainStore::load(key);
        value && value->is_string() && !value->get_ref<const std::string&>().empty()) {
        return value->get<std::string>();
    }
    std::string id = newUuidText();
    KivoSDK_KeyChainStore::save(key, id);
    return id;
}

std::string KivoSDK_Tool_SysInfo::getMachineModel() {
    static const std::string model = kivo::DeviceInfo::machine();
    return model;
}

std::string KivoSDK_Tool_SysInfo::getSysVersion() {
    return kivo::CTTelephonyNetworkInfo::systemVersion();
}

double KivoSDK_Tool_SysInfo::getRamMemory() {
    return residentMegabytes();
}

double KivoSDK_Tool_SysInfo::getUsedMemory() {
    return residentMegabytes();
}

float KivoSDK_Tool_SysInfo::getCpuUsage() {
    auto threads = kivo::DeviceInfo::threadUsages();
    if (!threads) return -1;
    float total = 0;
    for (const auto& t : *threads) {
        // A thread's usage counts in thousandths of a core: two running threads at 500 and 250 add
        // up to 75. The sum can pass 100 when several cores are busy.
        if (!t.idle) total += static_cast<float>(t.cpuUsage) / 1000.0f * 100.0f;
    }
    return total;
}

std::string KivoSDK_Tool_SysInfo::getScreenResolution() {
    kivo::UIScreen& screen = kivo::UIScreen::mainScreen();
    const kivo::CGRect bounds = screen.bounds();
    const double scale = screen.scale();
    Json dic = Json::object();
    // Points times scale gives pixels, stored as text: a width of 390 at scale 3 becomes
    // "1170.000000".
    dic["width"] = kivo::formatFixed(bounds.size.width * scale);
    dic["height"] = kivo::formatFixed(bounds.size.height * scale);
    return KivoSDK_Tool::getJsonStrWithDic(dic);
}

OptText KivoSDK_Tool_SysInfo::getSysDefaultLanguageCode() {
    const auto languages = kivo::DeviceInfo::preferredLanguages();
    if (languages.empty()) return std::nullopt;
    const std::string& language = languages.front();
    // The scripts are tested before the cut at the hyphen, which would leave "zh" for both.
    // "zh-Hans-CN" gives "zh-CN", while a bare "zh" matches neither and stays as it is.
    if (language.find("zh-Hans") != std::string::npos) return "zh-CN";
    if (language.find("zh-Hant") != std::string::npos) return "zh-TW";
    // Without a hyphen, find gives npos and substr keeps the whole text. "fil-PH" is cut to "fil"
    // here and then becomes "tl".
    std::string code = language.substr(0, language.find('-'));
    if (code.find("fil") != std::string::npos) return "tl";
    return code;
}

OptText KivoSDK_Tool_SysInfo::getSysDefaultCountryCode() {
    return kivo::DeviceInfo::currentCountryCode();
}

void KivoSDK_Tool_SysInfo::setShortVibrator() {
    kivo::UIImpactFeedbackGenerator generator(kivo::UIImpactFeedbackStyle::Medium);
    generator.prepare();
    generator.impactOccurred();
}
