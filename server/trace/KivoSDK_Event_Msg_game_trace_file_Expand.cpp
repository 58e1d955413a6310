#include "server/trace/KivoSDK_Event_Msg_game_trace_file_Expand.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "core/KivoSDK.h"
#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "core/tools/KivoSDK_Tool_File.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "core/tools/Values.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using Store = KivoSDK_Event_Msg_game_trace_file_Expand;

namespace {

constexpr char kAdd = 'A';
constexpr char kDelete = 'D';
// A journal this much longer than the store is folded in without waiting for the background.
constexpr size_t kCompactRecords = 2000;

uint32_t crc32(std::string_view bytes) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char b : bytes) c = table[(c ^ b) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t getU32(std::string_view in, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<unsigned char>(in[at + i])) << (8 * i);
    return v;
}

// One record: payload length, payload checksum, payload (operation, key length, key, text). Reading
// goes on past a damaged record to the next one whose checksum holds.
std::string encodeRecord(char op, const std::string& key, const std::string& text) {
    std::string payload;
    payload.reserve(5 + key.size() + text.size());
    payload.push_back(op);
    putU32(payload, static_cast<uint32_t>(key.size()));
    payload += key;
    payload += text;
    std::string record;
    record.reserve(8 + payload.size());
    putU32(record, static_cast<uint32_t>(payload.size()));
    putU32(record, crc32(payload));
    record += payload;
    return record;
}

// The first-failure time a report key carries ("<api>_<seconds>_<n>"); nothing for a key of
// another form, which never expires.
std::optional<int64_t> keyTime(const std::string& key) {
    const size_t first = key.find('_');
    if (first == std::string::npos) return std::nullopt;
    const size_t second = key.find('_', first + 1);
    if (second == std::string::npos) return std::nullopt;
    return kivo::longLongValue(std::string_view(key).substr(first + 1, second - first - 1));
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Journals beside the main one, "KivoSDKTrace.<n>.journal", take the reports of launches that could
// not use it; they are read after it, in the order of their numbers.
constexpr std::string_view kSidePrefix = "KivoSDKTrace.";
constexpr std::string_view kSideSuffix = ".journal";

std::string journalName(uint64_t number) {
    if (number == 0) return Store::kJournalName;
    return std::string(kSidePrefix) + std::to_string(number) + std::string(kSideSuffix);
}

std::optional<uint64_t> journalNumber(std::string_view name) {
    if (name == Store::kJournalName) return 0;
    if (name.size() <= kSidePrefix.size() + kSideSuffix.size() || !name.starts_with(kSidePrefix) ||
        !name.ends_with(kSideSuffix))
        return std::nullopt;
    const std::string_view digits =
        name.substr(kSidePrefix.size(), name.size() - kSidePrefix.size() - kSideSuffix.size());
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const uint64_t number = std::stoull(std::string(digits));
    return number == 0 ? std::nullopt : std::optional<uint64_t>(number);
}

// The journals in folder by number, the main one first.
std::map<uint64_t, std::string> journalFiles(const std::string& folder) {
    std::map<uint64_t, std::string> files;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return files;
    while (dirent* e = ::readdir(dir)) {
        if (auto number = journalNumber(e->d_name)) files.emplace(*number, folder + "/" + e->d_name);
    }
    ::closedir(dir);
    return files;
}

// Adds a member without the linear search of the ordered object; keys are known to be unique.
void appendMember(Json& object, const std::string& key, const std::string& text) {
    using Members = Json::object_t::Container;
    static_cast<Members&>(object.get_ref<Json::object_t&>()).emplace_back(key, Json(text));
}

}  // namespace

Store& Store::shareInstance() {
    static auto* store = kivo::withResetForTesting(kivo::ResetStage::Server, new Store());
    return *store;
}

Store::~KivoSDK_Event_Msg_game_trace_file_Expand() {
    if (subscribed_) KivoSDK_AppLifeCycle_Listener::unregisterLifeCycleListener(this);
    if (journalFd_ >= 0) ::close(journalFd_);
}

void Store::resetForTesting() {
    if (subscribed_.exchange(false)) KivoSDK_AppLifeCycle_Listener::unregisterLifeCycleListener(this);
    o_isInit_ = false;
    o_cacheTraceDic = kivo::Json::object();
    cacheKeys_.clear();
    o_writeFileValve_ = kExpiryAge;
    folder_.clear();
    plistWritable_ = false;
    folding_ = false;
    std::lock_guard lock(mutex_);
    if (journalFd_ >= 0) ::close(journalFd_);
    journalFd_ = -1;
    activeJournal_.clear();
    foldedJournals_.clear();
    mainJournalLinked_ = false;
    journalBytes_ = 0;
    journalRecords_ = 0;
    pending_.clear();
    pendingRecords_ = 0;
    loadedCount_ = 0;
    needFold_ = false;
    journalDirty_ = false;
    syncScheduled_ = false;
    droppedSinceLog_ = 0;
    entries_.clear();
    byAge_.clear();
    arrivals_ = 0;
    alive_ = std::make_shared<int>(0);
}

std::string Store::filePath() const {
    return KivoSDK_Tool_File::getDocumentsPath() + "/" + kFolderName + "/" + kFileName;
}

std::string Store::journalPath() const {
    return KivoSDK_Tool_File::getDocumentsPath() + "/" + kFolderName + "/" + kJournalName;
}

std::string Store::activeJournalPath() const {
    std::lock_guard lock(mutex_);
    return activeJournal_;
}

bool Store::initFile() {
    folder_ = KivoSDK_Tool_File::createFolderWithFolderName(std::string(kFolderName));
    // A missing file is created empty; one that is there, readable or not, is left alone.
    const std::string path = folder_ + "/" + kFileName;
    if (!KivoSDK_Tool_File::isFileExitsAtPath(path)) KivoSDK_Tool_File::createFile(path);
    return KivoSDK_Tool_File::isFileExitsAtPath(path);
}

void Store::initData() {
    if (o_isInit_) return;
    o_isInit_ = initFile();
    size_t count = 0;
    if (o_isInit_) {
        load();
        std::lock_guard lock(mutex_);
        count = loadedCount_;
    }
    if (o_isInit_ && !subscribed_.exchange(true))
        KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);

    if (count > kLargeFileEntries) {
        KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(kLargeFileEvent, std::string(kLargeFileText));
    }
    if (count >= 1) {
        KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(kFileEntriesEvent,
                                                          kivo::decimal(static_cast<int64_t>(count)));
    }
}

void Store::load() {
    kivo::removeAtomicWriteLeftovers(folder_);
    std::vector<std::string> dropped;
    {
        std::lock_guard lock(mutex_);
        plistWritable_ = true;
        loadPlist();
        replayJournals();
        loadedCount_ = entries_.size();
        // An entry expires only once it fails for good in a launch, so a week offline loses nothing.
        o_writeFileValve_ = loadedCount_ > kLargeFileEntries ? kShortExpiryAge : kExpiryAge;

        // The fold that follows writes what is left; only a store that cannot be written needs
        // its deletions journaled.
        const bool journal = !plistWritable_;
        while (entries_.size() > kMaxEntries) {
            dropped.push_back(byAge_.begin()->second);
            eraseLocked(dropped.back(), journal);
        }
        if (!dropped.empty()) needFold_ = needFold_ || plistWritable_;

        if (plistWritable_ && (journalRecords_ > 0 || needFold_)) foldLocked();

        o_cacheTraceDic = Json::object();
        cacheKeys_.clear();
        cacheKeys_.reserve(entries_.size());
        for (const auto& [age, key] : byAge_) {
            appendMember(o_cacheTraceDic, key, entries_.at(key).text);
            cacheKeys_.insert(key);
        }
        droppedSinceLog_ = 0;
    }
    if (!dropped.empty()) {
        kivo::Console::log("Failed-report store over " + kivo::decimal(static_cast<int64_t>(kMaxEntries)) +
                           " reports: dropped the " + kivo::decimal(static_cast<int64_t>(dropped.size())) +
                           " oldest");
    }
}

void Store::loadPlist() {
    const std::string path = folder_ + "/" + kFileName;
    kivo::FileRead read = kivo::readFile(path);
    if (read.status == kivo::FileRead::Status::Missing) return;
    if (read.status == kivo::FileRead::Status::Unreadable) {
        // Not empty, only out of reach for now: left as it is and never written in this launch.
        plistWritable_ = false;
        kivo::Console::log("Could not read the failed-report store " + path + " (" +
                           std::strerror(read.error) +
                           "); it is left as it is and not written in this launch");
        return;
    }
    if (read.contents.find_first_not_of(" \t\r\n") == std::string::npos) return;  // created empty

    std::optional<Json> parsed = kivo::parsePropertyList(read.contents);
    std::string why;
    if (!parsed) {
        parsed = kivo::salvagePropertyList(read.contents);
        why = "not a whole property list; " +
              kivo::decimal(static_cast<int64_t>(parsed ? parsed->size() : 0)) + " whole entries kept";
    } else if (!parsed->is_object()) {
        why = "not a dictionary";
        parsed.reset();
    }
    if (!why.empty()) {
        if (!kivo::moveAsideDamaged(path, why)) {
            plistWritable_ = false;
        } else {
            needFold_ = true;
        }
    }
    if (!parsed || !parsed->is_object()) return;
    entries_.reserve(parsed->size());
    for (auto& [key, value] : parsed->items()) {
        putLocked(key, value.is_string() ? value.get<std::string>() : kivo::describe(value), false);
    }
}

void Store::replayJournals() {
    std::vector<std::string> linked;
    std::vector<std::pair<std::string, int>> unreadable;
    std::vector<std::string> whole;  // read whole, in order: all but the last are folded away
    bool lastUsable = true;          // the last journal can take the appends of this launch
    uint64_t lastNumber = 0;
    uint64_t keepBytes = 0;
    for (const auto& [number, path] : journalFiles(folder_)) {
        lastNumber = number;
        lastUsable = false;
        kivo::FileRead read = kivo::readFile(path, kivo::Links::NoFollow);
        if (read.status == kivo::FileRead::Status::Missing) {
            lastUsable = true;
            keepBytes = 0;
            continue;
        }
        if (read.status == kivo::FileRead::Status::Unreadable) {
            if (read.error == ELOOP) {
                // Someone else's file may be behind it: never followed, never written.
                linked.push_back(path);
                if (number == 0) mainJournalLinked_ = true;
            } else {
                // Folding would leave a journal whose changes were never read.
                plistWritable_ = false;
                unreadable.emplace_back(path, read.error);
            }
            continue;
        }
        const JournalRead how = replayJournal(path, read.contents, &keepBytes);
        lastUsable = true;
        if (how == JournalRead::Whole) whole.push_back(path);
    }
    // A journal that cannot be read or is a link stays as it is; the reports go beside it.
    if (!lastUsable) keepBytes = 0;
    activeJournal_ = folder_ + "/" + journalName(lastUsable ? lastNumber : lastNumber + 1);
    for (const std::string& path : whole) {
        if (path != activeJournal_) foldedJournals_.push_back(path);
    }
    if (!foldedJournals_.empty()) needFold_ = needFold_ || plistWritable_;

    for (const auto& [path, error] : unreadable) {
        kivo::Console::log("Could not read the failed-report journal " + path + " (" + std::strerror(error) +
                           "); it is left as it is and read again at the next launch, and the reports of "
                           "this launch are kept in " +
                           activeJournal_);
    }
    for (const std::string& path : linked) {
        kivo::Console::log("The failed-report journal " + path +
                           " is a symbolic link; it is left alone and not followed, and the reports are "
                           "kept in " +
                           activeJournal_);
    }

    journalBytes_ = keepBytes;
    // Only a journal that was read is opened now: one that is not there yet is made at the first
    // append. A torn last record is cut off, so that what is appended next can be read back.
    struct stat st {};
    if (::lstat(activeJournal_.c_str(), &st) == 0) openJournal(keepBytes);
    if (!pending_.empty() && !flushPendingLocked()) scheduleSyncLocked();
}

Store::JournalRead Store::replayJournal(const std::string& path, std::string_view bytes,
                                        uint64_t* keepBytes) {
    // The size of a sound record at `at`; 0 when none starts there.
    auto recordAt = [&bytes](size_t at) -> size_t {
        if (bytes.size() - at < 8) return 0;
        const uint32_t length = getU32(bytes, at);
        if (length < 5 || length > bytes.size() - at - 8) return 0;
        const std::string_view payload = bytes.substr(at + 8, length);
        if (crc32(payload) != getU32(bytes, at + 4) || getU32(payload, 1) > length - 5) return 0;
        return 8 + length;
    };
    std::string kept;  // the sound records, written again when some bytes had to be skipped
    size_t records = 0;
    size_t skipped = 0;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t size = recordAt(at);
        if (size == 0) {
            size_t next = at + 1;
            while (next < bytes.size() && recordAt(next) == 0) ++next;
            // A last record cut short is what a kill during an append leaves; anything else is damage.
            const bool cutShort =
                next == bytes.size() && (bytes.size() - at < 8 || getU32(bytes, at) > bytes.size() - at - 8);
            if (!cutShort) skipped += next - at;
            at = next;
            continue;
        }
        const std::string_view payload = bytes.substr(at + 8, size - 8);
        const uint32_t keyLength = getU32(payload, 1);
        const std::string key(payload.substr(5, keyLength));
        if (payload[0] == kAdd) {
            putLocked(key, std::string(payload.substr(5 + keyLength)), false);
        } else if (payload[0] == kDelete) {
            eraseLocked(key, false);
        }
        ++records;
        kept.append(bytes.substr(at, size));
        at += size;
    }
    if (skipped == 0) {
        journalRecords_ += records;
        *keepBytes = kept.size();
        return JournalRead::Whole;
    }
    const std::string why = kivo::decimal(static_cast<int64_t>(skipped)) + " damaged bytes skipped, " +
                            kivo::decimal(static_cast<int64_t>(records)) + " whole records kept";
    if (!kivo::moveAsideDamaged(path, why)) {
        // Left as it is: appended records are found again past the damage, and nothing folds it away.
        plistWritable_ = false;
        journalRecords_ += records;
        *keepBytes = bytes.size();
        return JournalRead::LeftDamaged;
    }
    // The whole records go into the journal appended to, and into the property list at the fold.
    needFold_ = plistWritable_;
    pending_ += kept;
    pendingRecords_ += records;
    *keepBytes = 0;
    return JournalRead::MovedAside;
}

bool Store::openJournal(uint64_t keepBytes) {
    const std::string& path = activeJournal_;
    // Never through a link: whatever it points to is not ours to append to or cut.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        kivo::noteFileWrite(path, errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        kivo::noteFileWrite(path, EINVAL);
        return false;
    }
    // Owner only, whatever the umask or an older version made it.
    if ((st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
    if (static_cast<uint64_t>(st.st_size) > keepBytes) {
        if (::ftruncate(fd, static_cast<off_t>(keepBytes)) == 0) ::fdatasync(fd);
    }
    journalFd_ = fd;
    journalBytes_ = keepBytes;
    return true;
}

bool Store::contains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return entries_.count(key) != 0;
}

size_t Store::count() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

std::map<std::string, std::string> Store::entries() const {
    std::lock_guard lock(mutex_);
    std::map<std::string, std::string> out;
    for (const auto& [key, entry] : entries_) out.emplace(key, entry.text);
    return out;
}

void Store::putLocked(const std::string& key, std::string text, bool journal) {
    if (journal) appendLocked(kAdd, key, text);
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second.text = std::move(text);
        return;
    }
    Entry entry{std::move(text), {keyTime(key).value_or(0), arrivals_++}};
    byAge_.emplace(entry.age, key);
    entries_.emplace(key, std::move(entry));
}

bool Store::eraseLocked(const std::string& key, bool journal) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return false;
    if (journal) appendLocked(kDelete, key, "");
    byAge_.erase(it->second.age);
    entries_.erase(it);
    return true;
}

void Store::dropOverflowLocked(std::vector<std::string>* dropped) {
    while (entries_.size() > kMaxEntries) {
        const std::string key = byAge_.begin()->second;
        eraseLocked(key, true);
        ++droppedSinceLog_;
        if (dropped) dropped->push_back(key);
    }
}

void Store::appendLocked(char op, const std::string& key, const std::string& text) {
    if (!o_isInit_) return;  // no file: the store lives in memory for the launch
    pending_ += encodeRecord(op, key, text);
    ++pendingRecords_;
    flushPendingLocked();
    // The timer syncs what was appended, or tries again what was not.
    scheduleSyncLocked();
}

bool Store::flushPendingLocked() {
    if (pending_.empty()) return true;
    if (activeJournal_.empty()) return false;
    const std::string path = activeJournal_;
    if (journalFd_ < 0 && !openJournal(journalBytes_)) return false;
    int error = kivo::writeFaultFor(path);
    if (error == 0 && !writeAll(journalFd_, pending_)) error = errno;
    if (error != 0) {
        // Cut a partial record off, or nothing after it could be read back; the records wait in
        // memory for the next change, the timer or the fold.
        if (::ftruncate(journalFd_, static_cast<off_t>(journalBytes_)) != 0) {
            ::close(journalFd_);
            journalFd_ = -1;
        }
        kivo::noteFileWrite(path, error);
        return false;
    }
    kivo::noteFileWrite(path, 0);
    journalBytes_ += pending_.size();
    journalRecords_ += pendingRecords_;
    pending_.clear();
    pendingRecords_ = 0;
    journalDirty_ = true;
    return true;
}

void Store::scheduleSyncLocked() {
    if (syncScheduled_) return;
    syncScheduled_ = true;
    std::weak_ptr<int> alive = alive_;
    KivoSDK_Tool_GCD::addDelayTask(kSyncDelay, [this, alive] {
        if (alive.lock()) syncPass();
    });
}

void Store::syncPass() {
    size_t dropped = 0;
    bool compact = false;
    {
        std::lock_guard lock(mutex_);
        syncScheduled_ = false;
        if (!flushPendingLocked()) scheduleSyncLocked();
        if (journalDirty_ && journalFd_ >= 0) ::fdatasync(journalFd_);
        journalDirty_ = false;
        dropped = droppedSinceLog_;
        droppedSinceLog_ = 0;
        compact =
            plistWritable_ && journalRecords_ + pendingRecords_ > std::max(kCompactRecords, entries_.size());
    }
    if (dropped > 0) {
        kivo::Console::log("Failed-report store full (" + kivo::decimal(static_cast<int64_t>(kMaxEntries)) +
                           " reports): dropped the " + kivo::decimal(static_cast<int64_t>(dropped)) +
                           " oldest");
    }
    if (compact) foldInBackground();
}

void Store::didEnterBackground(const kivo::Notification&) {
    foldInBackground();
}

void Store::foldInBackground() {
    if (folding_.exchange(true)) return;
    std::weak_ptr<int> alive = alive_;
    KivoSDK_Tool_GCD::addAsyncTaskToGlobalQueue(
        [this, alive] {
            if (!alive.lock()) return;
            writeFailTraceToFile();
            folding_ = false;
        },
        nullptr);
}

void Store::willTerminate(const kivo::Notification&) {
    writeFailTraceToFile();
}

bool Store::writeFailTraceToFile() {
    std::lock_guard lock(mutex_);
    if (journalRecords_ == 0 && pending_.empty() && !needFold_) return true;
    if (foldLocked()) return true;
    // The property list cannot be written: what the journal lacks may still fit there.
    flushPendingLocked();
    return false;
}

bool Store::foldLocked() {
    if (!plistWritable_ || folder_.empty()) return false;
    Json dict = Json::object();
    dict.get_ref<Json::object_t&>().reserve(entries_.size());
    for (const auto& [age, key] : byAge_) appendMember(dict, key, entries_.at(key).text);
    auto xml = kivo::writeXmlPropertyList(dict);
    // A failed write keeps the journal, which still holds every change.
    if (!xml || !kivo::writeFileAtomically(folder_ + "/" + kFileName, *xml)) return false;
    needFold_ = false;
    pending_.clear();
    pendingRecords_ = 0;
    // Every record is in the property list now: the journals beside the main one go, and the main
    // one takes the appends again unless it is a link.
    for (const std::string& path : foldedJournals_) kivo::removeFileDurably(path);
    foldedJournals_.clear();
    const std::string main = folder_ + "/" + kJournalName;
    if (activeJournal_ != main && !mainJournalLinked_) {
        if (journalFd_ >= 0) ::close(journalFd_);
        journalFd_ = -1;
        kivo::removeFileDurably(activeJournal_);
        activeJournal_ = main;
        // Its records are folded in too: cut now, or at its next opening.
        journalBytes_ = 0;
        journalRecords_ = 0;
        journalDirty_ = false;
        openJournal(0);
    }
    if (journalFd_ >= 0 && ::ftruncate(journalFd_, 0) == 0) {
        ::fdatasync(journalFd_);
        journalBytes_ = 0;
        journalRecords_ = 0;
        journalDirty_ = false;
    }
    return true;
}

std::vector<std::string> Store::addNewFailTrace(const std::string& key, const std::string& text) {
    std::vector<std::string> dropped;
    std::lock_guard lock(mutex_);
    putLocked(key, text, true);
    dropOverflowLocked(&dropped);
    return dropped;
}

void Store::addFailTrace(const KivoSDK_Event_Fail_Trace_Model& model, const std::string& key) {
    std::lock_guard lock(mutex_);
    if (isLaunchTimeKey(key)) {
        const double age =
            kivo::Clock::current().now() - static_cast<double>(kivo::longLongValue(model.timestamp));
        if (age >= o_writeFileValve_) eraseLocked(key, true);
        // A younger entry stays and comes back at the next launch.
        return;
    }
    // Kept since it was first lost; only one dropped meanwhile to make room comes back.
    if (entries_.count(key) == 0) {
        putLocked(key, model.paramValue, true);
        dropOverflowLocked(nullptr);
    }
}

void Store::addSucTraceWithKey(const std::string& key) {
    std::lock_guard lock(mutex_);
    eraseLocked(key, true);
}
