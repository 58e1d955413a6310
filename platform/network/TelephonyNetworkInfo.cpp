#include "platform/network/TelephonyNetworkInfo.h"

#include <mutex>

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/ResetForTesting.h"

namespace kivo {
namespace {

struct State {
    std::mutex mutex;
    std::optional<Json> installed;
    std::optional<Json> fromBundle;
};

State& state() {
    static State* s = new State;
    return *s;
}

// The "Telephony" dictionary, read from the bundle once; an empty one when there is none.
Json telephony() {
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.installed) return *s.installed;
        if (s.fromBundle) return *s.fromBundle;
    }
    Json read = Json::object();
    if (auto plist = Bundle::propertyList("DeviceProfile"); plist && plist->is_object()) {
        auto it = plist->find("Telephony");
        if (it != plist->end() && it->is_object()) read = *it;
    }
    std::lock_guard lock(s.mutex);
    if (s.installed) return *s.installed;
    if (!s.fromBundle) s.fromBundle = read;
    return *s.fromBundle;
}

// The text entries of a dictionary member, in order; nothing when it is missing or empty.
std::optional<std::vector<std::pair<std::string, std::string>>> textEntries(const Json& dict,
                                                                            const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_object()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> out;
    for (auto e = it->begin(); e != it->end(); ++e) {
        if (e->is_string()) out.emplace_back(e.key(), e->get<std::string>());
    }
    if (out.empty()) return std::nullopt;
    return out;
}

}  // namespace

std::optional<std::vector<std::pair<std::string, std::string>>>
CTTelephonyNetworkInfo::serviceCurrentRadioAccessTechnology() {
    return textEntries(telephony(), "RadioAccessTechnology");
}

std::optional<std::vector<std::pair<std::string, CTCarrier>>>
CTTelephonyNetworkInfo::serviceSubscriberCellularProviders() {
    auto names = textEntries(telephony(), "Carriers");
    if (!names) return std::nullopt;
    std::vector<std::pair<std::string, CTCarrier>> out;
    for (auto& [sim, name] : *names) out.push_back({sim, CTCarrier{name}});
    return out;
}

std::string CTTelephonyNetworkInfo::systemVersion() {
    Json t = telephony();
    auto it = t.find("SystemVersion");
    if (it != t.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
        return it->get<std::string>();
    return "17.0";
}

void CTTelephonyNetworkInfo::setProfileForTesting(std::optional<Json> telephony) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.installed = std::move(telephony);
    s.fromBundle.reset();
}

KIVO_RESET_FOR_TESTING(ResetStage::Platform,
                       [] { CTTelephonyNetworkInfo::setProfileForTesting(std::nullopt); });

}  // namespace kivo
