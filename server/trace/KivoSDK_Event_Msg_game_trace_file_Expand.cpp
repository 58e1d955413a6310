#include "server/trace/KivoSDK_Event_Msg_game_trace_file_Expand.h"

#include "core/KivoSDK.h"
#include "core/listeners/KivoSDK_Common_Listener.h"
#include "core/tools/KivoSDK_Tool_File.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "core/tools/Values.h"
#include "platform/dispatch/Clock.h"

using kivo::Json;
using Store = KivoSDK_Event_Msg_game_trace_file_Expand;

Store& Store::shareInstance() {
    static auto* store = new Store();
    return *store;
}

Store::~KivoSDK_Event_Msg_game_trace_file_Expand() {
    if (subscribed_) KivoSDK_Common_Listener::unregisterCommonListener(this);
}

std::string Store::filePath() const {
    return KivoSDK_Tool_File::getDocumentsPath() + "/" + kFolderName + "/" + kFileName;
}

bool Store::initFile() {
    const std::string folder = KivoSDK_Tool_File::createFolderWithFolderName(std::string(kFolderName));
    const std::string path = folder + "/" + kFileName;
    KivoSDK_Tool_File::createFile(path);
    return o_plistTool.initDataWithPlistName(path);
}

void Store::initData() {
    if (o_isInit_) return;
    o_isWriteToFile_ = false;
    {
        std::lock_guard lock(removeMutex_);
        o_removeCacheTraceKeys.clear();
    }
    o_isInit_ = initFile();
    std::optional<Json> stored;
    if (o_isInit_) {
        stored = o_plistTool.readPlist();
        if (!subscribed_.exchange(true)) KivoSDK_Common_Listener::registerCommonListener(this);
    }
    // An empty or unreadable file holds nothing.
    o_cacheTraceDic = stored && stored->is_object() ? std::move(*stored) : Json::object();
    cacheKeys_.clear();
    for (const auto& [key, value] : o_cacheTraceDic.items()) cacheKeys_.insert(key);

    const size_t count = o_cacheTraceDic.size();
    o_writeFileValve_ = kExpiryAge;
    if (count > kLargeFileEntries) {
        o_writeFileValve_ = kShortExpiryAge;
        KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(kLargeFileEvent, std::string(kLargeFileText));
    }
    if (count >= 1) {
        KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(kFileEntriesEvent,
                                                          kivo::decimal(static_cast<int64_t>(count)));
    }
}

void Store::addFailTrace(const KivoSDK_Event_Fail_Trace_Model& model, const std::string& key) {
    if (isLaunchTimeKey(key)) {
        const double age =
            kivo::Clock::current().now() - static_cast<double>(kivo::longLongValue(model.timestamp));
        if (age >= o_writeFileValve_) appendRemoval(key);
        // A younger entry stays in the file and comes back at the next launch.
        return;
    }
    threadSafeWrite(model.paramValue, key);
}

void Store::addSucTraceWithKey(const std::string& key) {
    // A report first lost in this launch was never written.
    if (isLaunchTimeKey(key)) appendRemoval(key);
}

void Store::appendRemoval(const std::string& key) {
    std::lock_guard lock(removeMutex_);
    o_removeCacheTraceKeys.push_back(key);
}

void Store::threadSafeWrite(const std::string& text, const std::string& key) {
    std::lock_guard lock(newMutex_);
    o_newFailTraceDic[key] = text;
}

void Store::threadSafeRemove(const Json& written) {
    std::lock_guard lock(newMutex_);
    for (const auto& [key, text] : written.items()) {
        auto it = o_newFailTraceDic.find(key);
        if (it != o_newFailTraceDic.end() && *it == text) o_newFailTraceDic.erase(it);
    }
}

void Store::Common_AppHeartbeat(const kivo::Notification&) {
    std::weak_ptr<int> alive = alive_;
    KivoSDK_Tool_GCD::addDelayTask(kWriteDelay, [this, alive] {
        if (alive.lock()) writeFailTraceToFile();
    });
}

void Store::writeFailTraceToFile() {
    if (o_isWriteToFile_) return;
    bool nothing;
    {
        std::lock_guard lock(newMutex_);
        nothing = o_newFailTraceDic.empty();
    }
    {
        std::lock_guard lock(removeMutex_);
        nothing = nothing && o_removeCacheTraceKeys.empty();
    }
    if (nothing) return;
    o_isWriteToFile_ = true;
    KivoSDK_Tool_GCD::addAsyncTaskToGlobalQueue([this] { write(); }, nullptr);
}

void Store::write() {
    Json additions;
    {
        std::lock_guard lock(newMutex_);
        additions = o_newFailTraceDic;
    }
    std::vector<std::string> removals;
    {
        std::lock_guard lock(removeMutex_);
        removals = o_removeCacheTraceKeys;
    }
    Json delKeys = Json::array();
    for (const std::string& key : removals) delKeys.push_back(key);

    // A failed write keeps both for the next heartbeat.
    if (o_plistTool.updateDataWithNewDic(additions, delKeys)) {
        threadSafeRemove(additions);
        std::lock_guard lock(removeMutex_);
        // Keys are only appended meanwhile, so the written ones are still the first.
        const size_t written = std::min(removals.size(), o_removeCacheTraceKeys.size());
        o_removeCacheTraceKeys.erase(o_removeCacheTraceKeys.begin(),
                                     o_removeCacheTraceKeys.begin() + written);
    }
    o_isWriteToFile_ = false;
}

Json Store::pendingAdditions() const {
    std::lock_guard lock(newMutex_);
    return o_newFailTraceDic;
}

std::vector<std::string> Store::pendingRemovals() const {
    std::lock_guard lock(removeMutex_);
    return o_removeCacheTraceKeys;
}
