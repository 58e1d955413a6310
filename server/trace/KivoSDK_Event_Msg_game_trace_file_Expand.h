#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/listeners/KivoSDK_AppLifeCycle_Protocol.h"
#include "platform/foundation/Json.h"
#include "server/trace/KivoSDK_Event_Fail_Trace_Model.h"

// The failed-report store "Documents/Kivo_FailTrace/KivoSDKTrace.plist" (report key → parameter
// text): every game report from before its first send until it is delivered, kept across launches.
// Each change is appended at once to the journal "KivoSDKTrace.journal" beside it (so a killed app
// loses nothing), flushed to disk by a timer at most a second later, and folded into the property
// list at load, in the background and at termination. A change a full disk kept out of the journal
// waits in memory and is appended again at the next change and by the timer, or folded in. A damaged
// journal record costs only itself: the journal is copied aside and the whole records kept. A journal
// that cannot be read, or a link in its place, is never written or followed: it stays, and the
// changes go to "KivoSDKTrace.<n>.journal" beside it, read after it. Any thread.
class KivoSDK_Event_Msg_game_trace_file_Expand : public KivoSDK_AppLifeCycle_Protocol::DidEnterBackground,
                                                 public KivoSDK_AppLifeCycle_Protocol::WillTerminate {
public:
    static constexpr const char* kFolderName = "Kivo_FailTrace";
    static constexpr const char* kFileName = "KivoSDKTrace.plist";
    static constexpr const char* kJournalName = "KivoSDKTrace.journal";
    static constexpr int32_t kExpiryAge = 604800;       // 7 days
    static constexpr int32_t kShortExpiryAge = 259200;  // 3 days, for a file that grew large
    static constexpr size_t kLargeFileEntries = 5000;
    static constexpr size_t kMaxEntries = 20000;
    static constexpr float kSyncDelay = 1.0f;
    static constexpr int kLargeFileEvent = 10235;
    static constexpr const char* kLargeFileText = "文件中失败条数目前已超过5000条。启动删除前3天流程";
    static constexpr int kFileEntriesEvent = 10236;

    static KivoSDK_Event_Msg_game_trace_file_Expand& shareInstance();
    // The process has one (shareInstance); a second one stands for a later launch in tests.
    KivoSDK_Event_Msg_game_trace_file_Expand() = default;
    ~KivoSDK_Event_Msg_game_trace_file_Expand() override;
    KivoSDK_Event_Msg_game_trace_file_Expand(const KivoSDK_Event_Msg_game_trace_file_Expand&) = delete;
    KivoSDK_Event_Msg_game_trace_file_Expand& operator=(const KivoSDK_Event_Msg_game_trace_file_Expand&) =
        delete;

    // Once: binds the file, reads it and its journal, drops what expired or overflows, folds the
    // journal in and listens to the lifecycle. A file that cannot be bound leaves the store in memory
    // for the launch; one that cannot be read is never written over.
    void initData();
    // Creates the folder and an empty file when missing; true when the file is there.
    bool initFile();
    // The entries as loaded at launch (after expiry), for the queue.
    const kivo::Json& getCacheTrace() const { return o_cacheTraceDic; }
    bool isLaunchTimeKey(const std::string& key) const { return cacheKeys_.count(key) != 0; }
    bool contains(const std::string& key) const;

    // A report lost in transport, kept at once. Returns the keys of the oldest reports dropped to
    // make room.
    std::vector<std::string> addNewFailTrace(const std::string& key, const std::string& text);
    // A report failed for good in this launch: an entry loaded at launch is deleted once older than
    // the expiry age; any other stays for the next launch (added when it was not kept yet).
    void addFailTrace(const KivoSDK_Event_Fail_Trace_Model& model, const std::string& key);
    // A report was delivered, or is given up (lost while re-reporting is off): deleted.
    void addSucTraceWithKey(const std::string& key);

    // Main thread: the journal is folded into the property list off the main thread.
    void didEnterBackground(const kivo::Notification& notification) override;
    // Main thread: folded before the app ends.
    void willTerminate(const kivo::Notification& notification) override;
    // Writes every entry to the property list and empties the journal; true when written (or
    // nothing was waiting).
    bool writeFailTraceToFile();
    // Main thread, from the timer: flushes the journal, logs the drops since the last pass, and
    // folds on a worker once the journal outgrows the store.
    void syncPass();

    bool o_isInit() const { return o_isInit_.load(); }
    // Empty, closed, unsubscribed and not initialised, as in a new process; delayed tasks of
    // before are ignored. Only between tests.
    void resetForTesting();
    // False when the file could not be read: nothing writes over it in this launch.
    bool fileWritable() const { return plistWritable_; }
    int32_t o_writeFileValve() const { return o_writeFileValve_; }
    std::string filePath() const;
    // The main journal, and the one this launch appends to (beside it when it cannot be used).
    std::string journalPath() const;
    std::string activeJournalPath() const;
    size_t count() const;
    // A copy of every entry, key → text.
    std::map<std::string, std::string> entries() const;

private:
    struct Entry {
        std::string text;
        std::pair<int64_t, uint64_t> age;  // first-failure time, then arrival: the eviction order
    };

    // Folds the journal into the property list on a worker, unless a fold is under way.
    void foldInBackground();

    void load();
    enum class JournalRead { Whole, MovedAside, LeftDamaged };

    void loadPlist();
    // Under mutex_: every journal in order, then the one to append to.
    void replayJournals();
    // Replays one journal read whole; keepBytes is the length to append after.
    JournalRead replayJournal(const std::string& path, std::string_view bytes, uint64_t* keepBytes);
    // Opens the active journal, cut to keepBytes.
    bool openJournal(uint64_t keepBytes);
    // Under mutex_.
    void putLocked(const std::string& key, std::string text, bool journal);
    bool eraseLocked(const std::string& key, bool journal);
    void appendLocked(char op, const std::string& key, const std::string& text);
    // Appends the records waiting in memory; false when they still wait.
    bool flushPendingLocked();
    void dropOverflowLocked(std::vector<std::string>* dropped);
    bool foldLocked();
    void scheduleSyncLocked();

    std::atomic<bool> o_isInit_{false};
    std::atomic<bool> subscribed_{false};
    // Written at start-up only.
    kivo::Json o_cacheTraceDic = kivo::Json::object();
    std::unordered_set<std::string> cacheKeys_;
    int32_t o_writeFileValve_ = kExpiryAge;
    std::string folder_;
    std::atomic<bool> plistWritable_{false};

    mutable std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    std::map<std::pair<int64_t, uint64_t>, std::string> byAge_;
    uint64_t arrivals_ = 0;
    int journalFd_ = -1;
    std::string activeJournal_;
    std::vector<std::string> foldedJournals_;  // read at launch, removed once folded in
    bool mainJournalLinked_ = false;
    uint64_t journalBytes_ = 0;
    size_t journalRecords_ = 0;
    std::string pending_;  // records not yet on disk (a full disk): appended again at every chance
    size_t pendingRecords_ = 0;
    size_t loadedCount_ = 0;     // entries read at launch, before expiry
    bool needFold_ = false;      // the file was moved aside: the kept entries are to be written anew
    bool journalDirty_ = false;  // appended since the last flush
    bool syncScheduled_ = false;
    size_t droppedSinceLog_ = 0;
    std::atomic<bool> folding_{false};
    // Delayed tasks check it, so a store of a test that has ended is left alone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
