/*
 * Stores each keychain item as a binary property list in its own file, whose name is derived from
 * class, service and account. Adding, deleting and copying each run under one mutex and record
 * their status without the item's data. An item whose write fails goes into waiting_, which
 * lookups consult before the disk, and later changes, the retry timer or writeWaiting() write it
 * out. Reading moves a damaged file aside and salvages it, so even a lookup can change the folder.
 */
#include "platform/security/Keychain.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/PropertyList.h"

namespace kivo {
namespace {

constexpr const char* kItemSuffix = ".item";
// Well below the usual 255-byte limit of a file name, leaving room for the temporary name.
constexpr size_t kLongestName = 160;

// The pointer leads into dict and holds only while dict is unchanged. A missing key, a value that
// is not text and a dict that is not an object all give null.
const std::string* textAt(const Json& dict, const std::string& key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    return it != dict.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

std::string textOr(const Json& dict, const std::string& key) {
    const std::string* t = textAt(dict, key);
    return t ? *t : "";
}

// Services and accounts are any text: everything but letters, digits and "-" is escaped, so a
// name holds no folder separator, no dot path and no separator of its own.
std::string escape(const std::string& text) {
    return kivo::percentEncode(text,
                               [](unsigned char c) { return kivo::isAsciiAlphanumeric(c) || c == '-'; });
}

// The result becomes part of file names on disk: another start value or multiplier would put
// existing items with long names out of reach of exact lookups. Bytes are taken unsigned, so those
// above 127 hash alike on every platform.
uint64_t fnv1a(const std::string& text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A missing attribute equals an empty text here, just as pathFor gives both the same file name.
// Accessibility is no part of the identity, so adding an item again with another accessibility is
// a duplicate.
bool sameIdentity(const Json& a, const Json& b) {
    for (const std::string* key : {&kSecClass, &kSecAttrService, &kSecAttrAccount}) {
        if (textOr(a, *key) != textOr(b, *key)) return false;
    }
    return true;
}

// Only these four attributes filter; other keys, such as kSecReturnData, are ignored. An empty
// query therefore matches every item, while an attribute present with a value that is not text
// matches none.
bool matches(const Json& item, const Json& query) {
    for (const std::string* key : {&kSecClass, &kSecAttrService, &kSecAttrAccount, &kSecAttrAccessible}) {
        auto it = query.find(*key);
        if (it == query.end()) continue;
        if (!it->is_string() || textOr(item, *key) != it->get_ref<const std::string&>()) return false;
    }
    return true;
}

// Missing also covers a damaged file that was moved aside with nothing kept, so its path is free
// for a new item. Unreadable means the path must not be written.
enum class ItemRead { Found, Missing, Unreadable };

// An item file that does not parse is moved aside; its whole entries are written back when they
// still name the item, so a cut-off write keeps what it can (the device's identity lives here).
// A file that cannot be read at all is left alone and never written over.
ItemRead readItem(const std::string& path, Json* item) {
    FileRead file = readFile(path);
    if (file.status == FileRead::Status::Missing) return ItemRead::Missing;
    if (file.status == FileRead::Status::Unreadable) {
        Console::log("The keychain item " + path + " cannot be read (" + std::strerror(file.error) + ")");
        return ItemRead::Unreadable;
    }
    if (auto plist = parsePropertyList(file.contents); plist && plist->is_object()) {
        *item = std::move(*plist);
        return ItemRead::Found;
    }
    auto kept = salvagePropertyList(file.contents);
    // The damaged file must be out of the way before the kept entries are written to the same
    // path. If it cannot be moved, Unreadable keeps addItem from replacing it.
    if (!moveAsideDamaged(path, "not a readable keychain item")) return ItemRead::Unreadable;
    // All three identity texts must have survived: if class and service are whole but the account
    // was cut off, nothing is kept.
    const bool named = kept && kept->is_object() && textAt(*kept, kSecClass) &&
                       textAt(*kept, kSecAttrService) && textAt(*kept, kSecAttrAccount);
    auto bytes = named ? writeBinaryPropertyList(*kept) : std::nullopt;
    if (!bytes || !writeFileAtomically(path, *bytes, 0600)) {
        Console::log("Kept nothing of the damaged keychain item " + path);
        return ItemRead::Missing;
    }
    Console::log("Kept " + std::to_string(kept->size()) + " whole entries of the damaged keychain item " +
                 path);
    *item = std::move(*kept);
    return ItemRead::Found;
}

// Keeps item data out of what calls() returns. Attributes that are not an object are recorded as
// an empty one.
Json withoutData(const Json& attributes) {
    Json out = attributes.is_object() ? attributes : Json::object();
    out.erase(kSecValueData);
    return out;
}

}  // namespace

Keychain& Keychain::shared() {
    return InstalledService<Keychain>::global().getOr(
        [] { return std::make_shared<FileKeychain>(AppEnvironment::keychainPath()); });
}

void Keychain::install(std::shared_ptr<Keychain> keychain) {
    InstalledService<Keychain>::global().install(std::move(keychain));
}

FileKeychain::FileKeychain(std::string folder) : folder_(std::move(folder)) {}

std::string FileKeychain::pathFor(const Json& attributes) const {
    // Since escaping leaves no "_" inside a part, the separators are unambiguous: class
    // "genericPassword", service "a" and account "b-1" give "genericPassword_a_b-1.item".
    std::string name = escape(textOr(attributes, kSecClass)) + "_" +
                       escape(textOr(attributes, kSecAttrService)) + "_" +
                       escape(textOr(attributes, kSecAttrAccount));
    if (name.size() > kLongestName) {
        // Two long names may share a file; the item's own attributes tell them apart.
        char hash[17];
        // The hash covers the whole name before it is cut. The result is 143 characters, "~" and
        // 16 hex digits, 160 in all before the suffix; "~" is escaped in ordinary names, so a
        // shortened name never equals a whole one.
        std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(fnv1a(name)));
        name = name.substr(0, kLongestName - 17) + "~" + hash;
    }
    return folder_ + "/" + name + kItemSuffix;
}

// Called with mutex_ held. It hands the status back so that an operation can record and return in
// one statement.
OSStatus FileKeychain::record(const char* operation, const Json& attributes, OSStatus status) {
    calls_.push_back(Call{operation, withoutData(attributes), status, std::this_thread::get_id()});
    return status;
}

std::vector<std::pair<std::string, Json>> FileKeychain::matchingLocked(const Json& query,
                                                                       bool* unreadable) const {
    if (!tidied_) {
        tidied_ = true;
        removeAtomicWriteLeftovers(folder_);
    }
    std::vector<std::pair<std::string, Json>> out;
    auto consider = [&](const std::string& path) {
        // A waiting item is answered from memory without reading its file, so a failed write does
        // not make it look missing.
        if (auto it = waiting_.find(path); it != waiting_.end()) {
            if (matches(it->second, query)) out.emplace_back(path, it->second);
            return;
        }
        Json item;
        switch (readItem(path, &item)) {
            case ItemRead::Found:
                if (matches(item, query)) out.emplace_back(path, std::move(item));
                break;
            case ItemRead::Unreadable:
                // What the file holds is unknown, so it cannot be tested against the query.
                // Callers look at this flag only when nothing matched, to answer errSecIO instead
                // of claiming that no item exists.
                if (unreadable) *unreadable = true;
                break;
            case ItemRead::Missing:
                break;
        }
    };
    // The three texts fix the file name, so one file is enough. The match is still tested, because
    // two shortened names can coincide and the query may also ask for an accessibility.
    if (textAt(query, kSecClass) && textAt(query, kSecAttrService) && textAt(query, kSecAttrAccount)) {
        consider(pathFor(query));
        return out;
    }
    std::vector<std::string> paths;
    std::error_code ec;
    // With the error code, a folder that does not exist yet gives an empty listing instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.' || !name.ends_with(kItemSuffix)) continue;
        paths.push_back(entry.path().string());
    }
    for (const auto& [path, item] : waiting_) paths.push_back(path);
    // Directory order is unspecified; sorting makes the first match, the one copyMatching returns,
    // predictable. It also brings equal paths together, so that unique drops an item listed both
    // on disk and in waiting_.
    std::sort(paths.begin(), paths.end());
    paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
    for (const auto& path : paths) consider(path);
    return out;
}

// Builds a fresh item from the known attributes only, so unknown keys are not stored. A class is
// required; a service or account that is missing or not text is left out rather than refused.
OSStatus FileKeychain::addItem(const Json& attributes) {
    std::lock_guard lock(mutex_);
    if (locked_) return record("add", attributes, errSecInteractionNotAllowed);
    const std::string* itemClass = textAt(attributes, kSecClass);
    if (!itemClass) return record("add", attributes, errSecParam);
    Json item = Json::object();
    item[kSecClass] = *itemClass;
    for (const std::string* key : {&kSecAttrService, &kSecAttrAccount}) {
        if (const std::string* t = textAt(attributes, *key)) item[*key] = *t;
    }
    // The item file keeps texts up to their first NUL.
    for (const auto& [key, value] : item.items()) {
        if (value.get_ref<const std::string&>().find('\0') != std::string::npos) {
            return record("add", attributes, errSecParam);
        }
    }
    const std::string* accessible = textAt(attributes, kSecAttrAccessible);
    item[kSecAttrAccessible] = accessible ? *accessible : kSecAttrAccessibleWhenUnlocked;
    if (auto it = attributes.find(kSecValueData); it != attributes.end()) {
        if (!it->is_binary()) return record("add", attributes, errSecParam);
        item[kSecValueData] = *it;
    }

    const std::string path = pathFor(item);
    if (!tidied_) {
        tidied_ = true;
        removeAtomicWriteLeftovers(folder_);
    }
    // Waiting items get their chance first. Whether this one's path then lies on disk or still in
    // waiting_, one of the two checks below finds it.
    writeWaitingLocked();
    if (auto it = waiting_.find(path); it != waiting_.end()) {
        // The same path with another identity means that two long names were shortened to the same
        // file name. The new item is refused with errSecIO, since writing it would destroy the
        // other one.
        return record("add", attributes, sameIdentity(it->second, item) ? errSecDuplicateItem : errSecIO);
    }
    Json existing;
    switch (readItem(path, &existing)) {
        case ItemRead::Found:
            return record("add", attributes, sameIdentity(existing, item) ? errSecDuplicateItem : errSecIO);
        case ItemRead::Unreadable:
            return record("add", attributes, errSecIO);
        case ItemRead::Missing:
            break;
    }
    auto bytes = writeBinaryPropertyList(item);
    // An item that cannot be encoded is refused at once; keeping it for a retry would not help, as
    // encoding it would fail again.
    if (!bytes) return record("add", attributes, errSecIO);
    if (!makeFolders(folder_, 0700) || !writeFileAtomically(path, *bytes, 0600)) {
        // The item is the caller's (the device's identity lives here): kept until it can be written.
        waiting_[path] = std::move(item);
        scheduleRetryLocked();
    }
    return record("add", attributes, errSecSuccess);
}

bool FileKeychain::writeWaiting() {
    std::lock_guard lock(mutex_);
    return writeWaitingLocked();
}

// Called with mutex_ held. One failing item does not stop the others, and as long as any remains
// another retry is scheduled.
bool FileKeychain::writeWaitingLocked() {
    for (auto it = waiting_.begin(); it != waiting_.end();) {
        auto bytes = writeBinaryPropertyList(it->second);
        if (bytes && makeFolders(folder_, 0700) && writeFileAtomically(it->first, *bytes, 0600)) {
            it = waiting_.erase(it);
        } else {
            ++it;
        }
    }
    if (!waiting_.empty()) scheduleRetryLocked();
    return waiting_.empty();
}

void FileKeychain::scheduleRetryLocked() {
    retry_.schedule([this] {
        // The callback runs later, outside the lock of whoever scheduled it, so it takes mutex_
        // itself.
        std::lock_guard lock(mutex_);
        writeWaitingLocked();
    });
}

// Unlike adding and copying, deleting does not look at locked_. An empty object as query deletes
// every item that can be read.
OSStatus FileKeychain::deleteItems(const Json& query) {
    std::lock_guard lock(mutex_);
    if (!query.is_object()) return record("delete", query, errSecParam);
    bool unreadable = false;
    auto found = matchingLocked(query, &unreadable);
    if (found.empty()) return record("delete", query, unreadable ? errSecIO : errSecItemNotFound);
    for (const auto& [path, item] : found) {
        // The waiting copy goes first, or a later retry would bring the deleted item back. If
        // removing a file fails, the loop stops: earlier matches are already gone and later ones
        // stay.
        waiting_.erase(path);
        if (!removeFileDurably(path)) return record("delete", query, errSecIO);
    }
    writeWaitingLocked();
    return record("delete", query, errSecSuccess);
}

OSStatus FileKeychain::copyMatching(const Json& query, std::optional<Json>* result) {
    // Cleared before any check, so a failed call never leaves an old value behind. result may be
    // null when only the status matters.
    if (result) result->reset();
    std::lock_guard lock(mutex_);
    if (!query.is_object()) return record("copy", query, errSecParam);
    if (locked_) return record("copy", query, errSecInteractionNotAllowed);
    bool unreadable = false;
    auto found = matchingLocked(query, &unreadable);
    if (found.empty()) return record("copy", query, unreadable ? errSecIO : errSecItemNotFound);
    auto wantsData = query.find(kSecReturnData);
    if (result && wantsData != query.end() && wantsData->is_boolean() && wantsData->get<bool>()) {
        const Json& item = found.front().second;
        // An item stored without data gives an empty binary value. When data was not asked for,
        // result stays empty although the status is success.
        auto data = item.find(kSecValueData);
        *result = data != item.end() && data->is_binary() ? *data : Json::binary({});
    }
    return record("copy", query, errSecSuccess);
}

void FileKeychain::setLocked(bool locked) {
    std::lock_guard lock(mutex_);
    locked_ = locked;
}

std::vector<FileKeychain::Call> FileKeychain::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

// Lists through an empty query, whether or not the keychain is locked, and leaves no entry in
// calls().
std::vector<Json> FileKeychain::items() const {
    std::lock_guard lock(mutex_);
    std::vector<Json> out;
    for (auto& [path, item] : matchingLocked(Json::object(), nullptr)) out.push_back(std::move(item));
    return out;
}

}  // namespace kivo
