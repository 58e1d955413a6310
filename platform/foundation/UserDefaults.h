#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/dispatch/RetryLater.h"
#include "platform/foundation/Json.h"

namespace kivo {

// The standard user defaults: one property-list file under the home's Library/Preferences,
// named after the bundle identifier, replaced whole and atomically on every change before the
// change returns, so a killed process keeps it; the flush to the disk follows on the global
// worker pool, one for changes that come together, so no caller waits for the disk. Thread-safe.
// Missing keys read as the platform's defaults: false, 0, 0.0, nothing.
// A file that does not parse is moved aside and its whole entries kept; a file that cannot be read
// at all (permissions, I/O) is never written over: changes then live in memory for this run.
// A write that fails (a full disk) keeps the values in memory; they are written again at the next
// change, by a retry timer on the main queue, and at synchronize().
class UserDefaults {
public:
    static UserDefaults& standardUserDefaults();
    // The next standardUserDefaults() starts over from the file, under the bundle identifier of
    // that moment, as in a new process. The previous object stays valid for whoever holds it.
    // Only between tests.
    static void resetStandardForTesting();

    explicit UserDefaults(std::string path);

    std::optional<Json> objectForKey(const std::string& key);
    std::optional<std::string> stringForKey(const std::string& key);
    bool boolForKey(const std::string& key);
    int64_t integerForKey(const std::string& key);
    double doubleForKey(const std::string& key);

    void setObject(const Json& value, const std::string& key);
    void setBool(bool value, const std::string& key) { setObject(Json(value), key); }
    void setInteger(int64_t value, const std::string& key) { setObject(Json(value), key); }
    void setString(const std::string& value, const std::string& key) { setObject(Json(value), key); }
    void removeObjectForKey(const std::string& key);
    // Changes are written at once; this writes again what a failed write left in memory, and
    // reports whether the values are on disk.
    bool synchronize();
    // Seconds between attempts to write what a failed write left in memory.
    static constexpr double kRetryDelay = 1.0;

    const std::string& path() const { return path_; }

private:
    void loadLocked();
    bool saveLocked();
    void flushLater();

    const std::string path_;
    std::mutex mutex_;
    bool loaded_ = false;
    bool lastWriteOk_ = true;
    bool writable_ = true;
    RetryLater retry_{kRetryDelay};
    // Set while a flush to disk is queued; shared with it, which may outlive this object.
    std::shared_ptr<std::atomic<bool>> flushQueued_ = std::make_shared<std::atomic<bool>>(false);
    Json values_ = Json::object();
};

}  // namespace kivo
