#include "platform/foundation/UserDefaults.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/PropertyList.h"

namespace kivo {
namespace {

// strtod follows the user's locale; stored texts use the C form.
double parseDouble(const std::string& s) {
    const char* p = s.c_str();
    while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
    if (*p == '+') ++p;
    double d = 0;
    auto [end, ec] = std::from_chars(p, s.c_str() + s.size(), d);
    return ec == std::errc() ? d : 0;
}

}  // namespace

UserDefaults& UserDefaults::standardUserDefaults() {
    static UserDefaults* defaults = [] {
        std::string id = Bundle::bundleIdentifier().value_or("palisk");
        return new UserDefaults(AppEnvironment::preferencesPath() + "/" + id + ".plist");
    }();
    return *defaults;
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {}

void UserDefaults::resetForTesting() {
    std::lock_guard lock(mutex_);
    loaded_ = false;
    lastWriteOk_ = true;
    writable_ = true;
    values_ = Json::object();
}

void UserDefaults::loadLocked() {
    if (loaded_) return;
    loaded_ = true;
    const size_t slash = path_.rfind('/');
    if (slash != std::string::npos) removeAtomicWriteLeftovers(path_.substr(0, slash == 0 ? 1 : slash));
    FileRead file = readFile(path_);
    if (file.status == FileRead::Status::Missing) return;
    if (file.status == FileRead::Status::Unreadable) {
        // Not known to be empty: writing now would replace what the file holds.
        writable_ = false;
        Console::log("The user defaults " + path_ + " cannot be read (" + std::strerror(file.error) +
                     "); changes are kept in memory only");
        return;
    }
    auto values = parsePropertyList(file.contents);
    if (values && values->is_object()) {
        values_ = std::move(*values);
        return;
    }
    auto kept = salvagePropertyList(file.contents);
    if (kept && kept->is_object()) values_ = std::move(*kept);
    if (!moveAsideDamaged(path_, "not a readable property list")) {
        writable_ = false;
        return;
    }
    Console::log("Kept " + std::to_string(values_.size()) + " whole entries of the damaged user defaults");
    if (!values_.empty()) saveLocked();
}

bool UserDefaults::saveLocked() {
    if (!writable_) {
        lastWriteOk_ = false;
        return false;
    }
    auto xml = writeXmlPropertyList(values_);
    lastWriteOk_ = xml && writeFileAtomically(path_, *xml);
    return lastWriteOk_;
}

std::optional<Json> UserDefaults::objectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadLocked();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) {
    auto v = objectForKey(key);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number_integer()) return std::to_string(v->get<int64_t>());
    return std::nullopt;
}

bool UserDefaults::boolForKey(const std::string& key) {
    auto v = objectForKey(key);
    if (!v) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        const auto& s = v->get_ref<const std::string&>();
        return s == "YES" || s == "yes" || s == "true" || std::atoi(s.c_str()) != 0;
    }
    return false;
}

int64_t UserDefaults::integerForKey(const std::string& key) {
    auto v = objectForKey(key);
    if (!v) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number_float()) {
        // Casting a double outside the integer range is undefined; clamp first.
        double d = v->get<double>();
        if (!std::isfinite(d)) return 0;
        if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
        if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    if (v->is_number()) return v->get<int64_t>();
    if (v->is_string()) return std::strtoll(v->get_ref<const std::string&>().c_str(), nullptr, 10);
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) {
    auto v = objectForKey(key);
    if (!v) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) return parseDouble(v->get_ref<const std::string&>());
    return 0;
}

void UserDefaults::setObject(const Json& value, const std::string& key) {
    std::lock_guard lock(mutex_);
    loadLocked();
    if (value.is_null()) {
        values_.erase(key);
    } else {
        values_[key] = value;
    }
    saveLocked();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadLocked();
    values_.erase(key);
    saveLocked();
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    return lastWriteOk_;
}

}  // namespace kivo
