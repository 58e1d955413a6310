#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/RetryLater.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RecordList.h"

namespace kivo {

using OSStatus = int32_t;
inline constexpr OSStatus errSecSuccess = 0;
inline constexpr OSStatus errSecIO = -36;
inline constexpr OSStatus errSecParam = -50;
inline constexpr OSStatus errSecDuplicateItem = -25299;
inline constexpr OSStatus errSecItemNotFound = -25300;
inline constexpr OSStatus errSecInteractionNotAllowed = -25308;

// Keys and values of keychain queries and item attributes (JSON dictionaries). The item's data
// under kSecValueData is a JSON binary value.
inline const std::string& kSecClass = *new std::string("class");
inline const std::string& kSecClassGenericPassword = *new std::string("genericPassword");
inline const std::string& kSecAttrService = *new std::string("service");
inline const std::string& kSecAttrAccount = *new std::string("account");
inline const std::string& kSecAttrAccessible = *new std::string("accessible");
inline const std::string& kSecAttrAccessibleAfterFirstUnlock = *new std::string("afterFirstUnlock");
inline const std::string& kSecAttrAccessibleWhenUnlocked = *new std::string("whenUnlocked");
inline const std::string& kSecValueData = *new std::string("data");
inline const std::string& kSecReturnData = *new std::string("returnData");
inline const std::string& kSecMatchLimit = *new std::string("matchLimit");
inline const std::string& kSecMatchLimitOne = *new std::string("one");

// The keychain: items identified by class, service and account. A query names the attributes an
// item must have; an attribute it leaves out matches any value.
class Keychain {
public:
    virtual ~Keychain() = default;

    // The installed keychain; by default a FileKeychain over AppEnvironment::keychainPath().
    static Keychain& shared();
    // Makes keychain the shared one; the previous one stays alive.
    static void install(std::shared_ptr<Keychain> keychain);

    // Adds an item with these attributes and, optionally, its data.
    virtual OSStatus addItem(const Json& attributes) = 0;
    // Deletes every item matching the query.
    virtual OSStatus deleteItems(const Json& query) = 0;
    // The first item matching the query; with kSecReturnData true, result is its data.
    virtual OSStatus copyMatching(const Json& query, std::optional<Json>* result) = 0;
};

// A keychain kept in a folder (mode 0700), one file per item (mode 0600) named after its class,
// service and account, each written atomically. Any thread; several instances over one folder
// see the same items. An item file that does not parse is moved aside and its whole entries kept;
// one that cannot be read is never written over (errSecIO). An item whose write fails (a full disk)
// is kept in memory and found as if written; it is written again at the next change, by a retry
// timer on the main queue, and at writeWaiting().
class FileKeychain : public Keychain {
public:
    struct Call {
        std::string operation;  // "add", "delete", "copy"
        Json attributes;        // the query or attributes, without the data
        OSStatus status = errSecSuccess;
        std::thread::id thread;
    };

    explicit FileKeychain(std::string folder);

    OSStatus addItem(const Json& attributes) override;
    OSStatus deleteItems(const Json& query) override;
    OSStatus copyMatching(const Json& query, std::optional<Json>* result) override;

    // Before the first unlock after a restart: items can be neither added nor read.
    void setLocked(bool locked);
    // Writes the items a failed write kept in memory; true when none waits any more.
    bool writeWaiting();
    static constexpr double kRetryDelay = 1.0;
    std::vector<Call> calls() const;
    // Every item's attributes with its data, in file-name order.
    std::vector<Json> items() const;
    const std::string& folder() const { return folder_; }
    // The file an item of these attributes is kept in.
    std::string pathFor(const Json& attributes) const;

private:
    OSStatus record(const char* operation, const Json& attributes, OSStatus status);
    // Items that cannot be read at all are left out and set unreadable.
    std::vector<std::pair<std::string, Json>> matchingLocked(const Json& query, bool* unreadable) const;
    bool writeWaitingLocked();
    void scheduleRetryLocked();

    const std::string folder_;
    mutable std::mutex mutex_;
    std::map<std::string, Json> waiting_;  // file → item, not yet on disk
    RetryLater retry_{kRetryDelay};
    bool locked_ = false;
    mutable bool tidied_ = false;  // the temporary files of a killed writer removed
    RecordList<Call> calls_;
};

}  // namespace kivo
