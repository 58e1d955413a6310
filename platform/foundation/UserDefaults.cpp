/*
 * Keeps a dictionary in memory that mirrors one property-list file. The first read or change loads
 * the file under the object's mutex, and a change that matters rewrites the whole file before the
 * mutex is released. The typed getters go through objectForKey and convert what it returns. The
 * outcome of the last write is remembered, so a failed one is repeated by the next change, the
 * retry timer or synchronize. Syncing to disk runs apart, on the worker pool.
 */
#include "platform/foundation/UserDefaults.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NumberText.h"
#include "platform/foundation/PropertyList.h"

namespace kivo {
namespace {

struct Standard {
    std::mutex mutex;
    std::atomic<UserDefaults*> current{nullptr};
    std::vector<UserDefaults*> retired;  // still referenced, perhaps, by whoever took them
};

Standard& standard() {
    static auto* s = new Standard();
    return *s;
}

// The same value of the same kinds all through (1 and 1.0 are not), as the file would hold it.
bool identical(const Json& a, const Json& b) {
    // The kinds are compared first because == on JSON numbers can hold between an integer and a
    // real. Equal sizes also keep the second iterator in range below.
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
            if (i.key() != j.key() || !identical(*i, *j)) return false;
        }
        return true;
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); ++i) {
            if (!identical(a[i], b[i])) return false;
        }
        return true;
    }
    return a == b;
}

}  // namespace

// After creation the acquire load alone suffices: it pairs with the release store, so a thread
// that sees the pointer also sees the finished object. The second check under the lock stops two
// first callers from each making one.
UserDefaults& UserDefaults::standardUserDefaults() {
    Standard& s = standard();
    if (UserDefaults* current = s.current.load(std::memory_order_acquire)) return *current;
    std::lock_guard lock(s.mutex);
    if (UserDefaults* current = s.current.load(std::memory_order_relaxed)) return *current;
    std::string id = Bundle::bundleIdentifier().value_or("palisk");
    auto* created = new UserDefaults(AppEnvironment::preferencesPath() + "/" + id + ".plist");
    s.current.store(created, std::memory_order_release);
    return *created;
}

void UserDefaults::resetStandardForTesting() {
    Standard& s = standard();
    std::lock_guard lock(s.mutex);
    // Kept, never deleted: references to it may still be held.
    if (UserDefaults* current = s.current.exchange(nullptr, std::memory_order_acq_rel))
        s.retired.push_back(current);
}

UserDefaults::UserDefaults(std::string path) : path_(std::move(path)) {}

// Call with mutex_ held, before touching values_. It does its work once, whatever the outcome: a
// file that fails to load is not tried again by this object.
void UserDefaults::loadLocked() {
    if (loaded_) return;
    loaded_ = true;
    const size_t slash = path_.rfind('/');
    // The folder of "/a/b.plist" is "/a"; for "/b.plist" the slash is at 0 and one character is
    // kept, giving "/" and not an empty path.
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
    // A list that parses but whose top is not a dictionary also takes the damaged path below,
    // where it yields no entries.
    if (values && values->is_object()) {
        values_ = std::move(*values);
        return;
    }
    auto kept = salvagePropertyList(file.contents);
    if (kept && kept->is_object()) values_ = std::move(*kept);
    // If the damaged file cannot be moved, a save would overwrite it, so writing stops. The
    // recovered entries can still be read from memory.
    if (!moveAsideDamaged(path_, "not a readable property list")) {
        writable_ = false;
        return;
    }
    Console::log("Kept " + std::to_string(values_.size()) + " whole entries of the damaged user defaults");
    // The move left nothing at path_, so the recovered entries are written back now and do not
    // wait for the next change.
    if (!values_.empty()) saveLocked();
}

// Call with mutex_ held, after loadLocked. On an unwritable store it marks the write as failed, so
// synchronize then returns false.
bool UserDefaults::saveLocked() {
    if (!writable_) {
        lastWriteOk_ = false;
        return false;
    }
    auto xml = writeXmlPropertyList(values_);
    lastWriteOk_ = xml && writeFileAtomically(path_, *xml, 0600, FileSync::Lazy);
    if (lastWriteOk_) flushLater();
    // Without xml the values themselves could not be encoded, and a timer would only meet the same
    // failure; only a failed file write is retried.
    if (!lastWriteOk_ && xml) {
        retry_.schedule([this] {
            std::lock_guard lock(mutex_);
            // Another change may have written everything since the retry was scheduled, so the
            // flag is checked again under the lock.
            if (!lastWriteOk_) saveLocked();
        });
    }
    return lastWriteOk_;
}

// The flag lets one queued job serve several writes: three changes made before the worker starts
// cause one sync. The job captures the path and the shared flag, not this, because it may run
// after the object is gone.
void UserDefaults::flushLater() {
    if (flushQueued_->exchange(true)) return;
    WorkQueue::global().async([path = path_, queued = flushQueued_] {
        // Cleared first: a write after this point queues a flush of its own.
        queued->store(false);
        syncFileAndFolder(path);
    });
}

// Returns a copy, so the caller holds nothing inside values_ once the lock is released.
std::optional<Json> UserDefaults::objectForKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    loadLocked();
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return *it;
}

// An integer 42 reads as "42"; a real, a boolean or a container reads as nothing.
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
        // Text that is not one of the three words counts by its leading integer: "12abc" is true,
        // while "True" and "0.5" are false, although the number 0.5 is true.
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
        // The literal rounds to 2^63 as a double, the first value too large for int64_t, so >= is
        // the exact bound. Values within range lose their fraction: -2.9 gives -2.
        if (d >= 9223372036854775807.0) return std::numeric_limits<int64_t>::max();
        if (d <= -9223372036854775808.0) return std::numeric_limits<int64_t>::min();
        return static_cast<int64_t>(d);
    }
    if (v->is_number()) return v->get<int64_t>();
    // Reads the leading integer: "12abc" gives 12, "abc" gives 0, and a number out of range gives
    // the nearest limit.
    if (v->is_string()) return std::strtoll(v->get_ref<const std::string&>().c_str(), nullptr, 10);
    return 0;
}

double UserDefaults::doubleForKey(const std::string& key) {
    return doubleValue(objectForKey(key));
}

// A null value removes the key. The change stays in memory even if the save fails.
void UserDefaults::setObject(const Json& value, const std::string& key) {
    std::lock_guard lock(mutex_);
    loadLocked();
    auto it = values_.find(key);
    // What the file holds already is not written again: launches set many values unchanged.
    const bool unchanged =
        value.is_null() ? it == values_.end() : it != values_.end() && identical(*it, value);
    // After a failed write even an unchanged value goes on to saveLocked, because the file may
    // still lack earlier changes.
    if (unchanged && lastWriteOk_) return;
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
    if (!values_.contains(key) && lastWriteOk_) return;
    values_.erase(key);
    saveLocked();
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(mutex_);
    // Skips the attempt on an unwritable store, where saving is refused anyway.
    if (!lastWriteOk_ && writable_) saveLocked();
    return lastWriteOk_;
}

}  // namespace kivo
