#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/listeners/KivoSDK_Common_Protocol.h"
#include "core/tools/KivoSDK_PlistTool.h"
#include "platform/foundation/Json.h"
#include "server/trace/KivoSDK_Event_Fail_Trace_Model.h"

// The failed-report file "Documents/Kivo_FailTrace/KivoSDKTrace.plist" (report key → parameter
// text): the reports that failed for good in a launch, read back at the next one. Changes are
// collected and written in one batch, off the main thread, after a heartbeat.
class KivoSDK_Event_Msg_game_trace_file_Expand : public KivoSDK_Common_Protocol::CommonAppHeartbeat {
public:
    static constexpr const char* kFolderName = "Kivo_FailTrace";
    static constexpr const char* kFileName = "KivoSDKTrace.plist";
    static constexpr int32_t kExpiryAge = 604800;       // 7 days
    static constexpr int32_t kShortExpiryAge = 259200;  // 3 days, for a file that grew large
    static constexpr size_t kLargeFileEntries = 5000;
    static constexpr float kWriteDelay = 5.0f;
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

    // Binds the file, reads its entries and listens to the heartbeat; nothing once bound. A file
    // that cannot be bound leaves the store in memory for the launch.
    void initData();
    // Creates the folder and an empty file when missing, then binds the file.
    bool initFile();
    // The file's entries as read at launch.
    const kivo::Json& getCacheTrace() const { return o_cacheTraceDic; }
    bool isLaunchTimeKey(const std::string& key) const { return cacheKeys_.count(key) != 0; }

    // A report failed for good: an entry of this launch is added to the file; an entry of the
    // file stays, or is deleted once older than the expiry age. Any thread.
    void addFailTrace(const KivoSDK_Event_Fail_Trace_Model& model, const std::string& key);
    // A report was delivered: an entry of the file is deleted. Any thread.
    void addSucTraceWithKey(const std::string& key);

    // Main thread: the write follows 5 seconds later.
    void Common_AppHeartbeat(const kivo::Notification& notification) override;
    // Main thread: starts one background write of the collected changes, unless one runs or
    // nothing changed.
    void writeFailTraceToFile();

    void threadSafeWrite(const std::string& text, const std::string& key);
    // Forgets the additions under keys whose text is still the written one.
    void threadSafeRemove(const kivo::Json& written);

    bool o_isInit() const { return o_isInit_.load(); }
    int32_t o_writeFileValve() const { return o_writeFileValve_; }
    bool o_isWriteToFile() const { return o_isWriteToFile_.load(); }
    std::string filePath() const;
    // Copies of the changes waiting for the next write.
    kivo::Json pendingAdditions() const;
    std::vector<std::string> pendingRemovals() const;

private:
    void write();
    void appendRemoval(const std::string& key);

    std::atomic<bool> o_isInit_{false};
    std::atomic<bool> subscribed_{false};
    KivoSDK_PlistTool o_plistTool;
    // Written at start-up only.
    kivo::Json o_cacheTraceDic = kivo::Json::object();
    std::unordered_set<std::string> cacheKeys_;  // its keys, for lookups
    int32_t o_writeFileValve_ = kExpiryAge;

    mutable std::mutex newMutex_;
    kivo::Json o_newFailTraceDic = kivo::Json::object();
    mutable std::mutex removeMutex_;
    std::vector<std::string> o_removeCacheTraceKeys;
    std::atomic<bool> o_isWriteToFile_{false};
    // Delayed writes check it, so a store of a test that has ended is left alone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};
