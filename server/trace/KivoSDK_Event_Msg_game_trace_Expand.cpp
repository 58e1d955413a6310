/*
 * Gives trace reports further chances after a lost send, in this launch and in later ones. A
 * report is written to the store under a unique key, enters the in-memory queue when its send is
 * lost, and leaves the queue while it is being sent again. Each heartbeat first asks whether the
 * service is up, then takes a batch; a delivered report is deleted from the store, a lost one is
 * queued again until its tries run out. The queue is guarded by mutex_, which is not held during
 * calls to the store or the network. initData has to run before stored reports are loaded and
 * heartbeats arrive.
 */
#include "server/trace/KivoSDK_Event_Msg_game_trace_Expand.h"

#include <utility>
#include <vector>

#include "core/listeners/KivoSDK_Common_Listener.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Date.h"
#include "core/tools/Values.h"
#include "platform/foundation/ResetForTesting.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_file_Expand.h"
#include "server/trace/KivoSDK_Event_Msgs.h"
#include "server/trace/TraceTransport.h"

using kivo::Json;
using Model = KivoSDK_Event_Fail_Trace_Model;
using Expand = KivoSDK_Event_Msg_game_trace_Expand;

Expand& Expand::shareInstance() {
    static auto* queue = kivo::withResetForTesting(
        kivo::ResetStage::Server, new Expand(KivoSDK_Event_Msg_game_trace_file_Expand::shareInstance()));
    return *queue;
}

Expand::KivoSDK_Event_Msg_game_trace_Expand(KivoSDK_Event_Msg_game_trace_file_Expand& store)
    : store_(store) {}

Expand::~KivoSDK_Event_Msg_game_trace_Expand() {
    if (subscribed_) KivoSDK_Common_Listener::unregisterCommonListener(this);
}

void Expand::resetForTesting() {
    if (subscribed_.exchange(false)) KivoSDK_Common_Listener::unregisterCommonListener(this);
    isInit_ = false;
    o_traceKeyNum = 0;
    o_tryValve_ = 3;
    std::lock_guard lock(mutex_);
    o_reportTraceFailQueue.clear();
}

void Expand::initData() {
    // The exchange lets one caller through even when several arrive together.
    if (isInit_.exchange(true)) return;
    o_traceKeyNum = 0;
    o_tryValve_ = 3;
    // The store has to load its file first, since the next call queues what that load found. The
    // heartbeat is joined last, so the first pass already sees those reports.
    store_.initData();
    getPlistFileTraceData();
    if (!subscribed_.exchange(true)) KivoSDK_Common_Listener::registerCommonListener(this);
}

void Expand::getPlistFileTraceData() {
    // Neither the queue's limit nor the re-report switch holds back what the file kept.
    for (auto& [key, model] : Model::parsePlistData(store_.getCacheTrace())) threadSafeWrite(model, key);
}

void Expand::addFailTraceToQueue(int32_t api, const Json& param) {
    // Stored before it is queued, so that a pass delivering it at once also deletes it.
    if (auto kept = keepBeforeFirstSend(api, param)) threadSafeWrite(kept->model, kept->key);
}

// Builds a key of api, seconds and counter: api 24 at second 1700000000 with the counter at 0
// gives "24_1700000000_0". The store reads the middle part back as the report's age, so the form
// of the key must not change.
std::optional<Expand::KeptTrace> Expand::keepBeforeFirstSend(int32_t api, const Json& param) {
    if (!KivoSDK_Event_Msg_trace_reReportEnable::getKivoSDK_ReReportEnable()) return std::nullopt;
    KeptTrace kept;
    Model& model = kept.model;
    model.traceType = api;
    model.paramValue = KivoSDK_Tool::getJsonStrWithDic(param);
    model.timestamp = KivoSDK_Tool_Date::gs_getCurrentTimeBySecond();
    model.tryValve = 0;
    const std::string prefix = kivo::decimal(api) + "_" + model.timestamp + "_";
    // Counters restart at every launch, so a launch in the same second as an earlier one, or after
    // the clock was set back, could meet a key of the store; such keys are passed over.
    do {
        kept.key = prefix + kivo::decimal(o_traceKeyNum++);
    } while (store_.contains(kept.key) || queueContains(kept.key));
    const std::vector<std::string> dropped = store_.addNewFailTrace(kept.key, model.paramValue);
    // What the full store gave up leaves the queue too, so those reports are not sent again.
    for (const std::string& old : dropped) threadSafeRemove(old);
    return kept;
}

void Expand::firstSendDelivered(const KeptTrace& kept) {
    store_.addSucTraceWithKey(kept.key);
}

void Expand::firstSendLost(const KeptTrace& kept) {
    // The switch may have been turned off while the report travelled; its stored copy then goes as
    // well, or the next launch would queue it.
    if (!KivoSDK_Event_Msg_trace_reReportEnable::getKivoSDK_ReReportEnable()) {
        store_.addSucTraceWithKey(kept.key);
        return;
    }
    threadSafeWrite(kept.model, kept.key);
}

void Expand::Common_AppHeartbeat(const kivo::Notification&) {
    reReportToServer();
}

void Expand::reReportToServer() {
    // Only the first reports of the snapshot are ever used by one pass, so only they are copied.
    std::vector<std::string> batch;
    {
        std::lock_guard lock(mutex_);
        for (const auto& entry : o_reportTraceFailQueue) {
            // The map is ordered by key, so a pass takes the first 51 keys in text order. With 120
            // reports queued and all delivered, three passes take 51, 51 and 18.
            if (batch.size() == kReportsPerPass) break;
            batch.push_back(entry.first);
        }
    }
    if (batch.empty()) return;
    checkTraceHearbeat([this, batch = std::move(batch)](bool traceUp) {
        // Nothing has left the queue yet, so a service that is down costs no report one of its
        // tries.
        if (!traceUp) return;
        for (const std::string& key : batch) {
            // A pass whose heartbeat answered late finds some of its reports taken already.
            if (auto model = threadSafeRemove(key)) gameTraceReport(*model, key);
        }
    });
}

void Expand::checkTraceHearbeat(std::function<void(bool)> callback) {
    kivo::TraceTransport::post(
        kHeartbeatApi, Json::object(),
        [callback](const KivoSDK_PhpApi_ReponsePtr& reponse) {
            // A missing reply or any other code counts as down.
            callback(reponse && reponse->o_code == kTraceUpCode);
        },
        [callback](const std::string&) { callback(false); });
}

void Expand::gameTraceReport(const Model& model, const std::string& key) {
    std::optional<Json> params = KivoSDK_Tool::getJsonWithStr(model.paramValue);
    // Text that cannot be read back as an object is sent as an empty one, so the entry can still
    // be delivered and deleted.
    if (!params || !params->is_object()) params = Json::object();
    kivo::TraceTransport::post(
        model.traceType, params,
        // Whatever the service answers, the report has arrived; a failing server has not taken it.
        [this, model, key](const KivoSDK_PhpApi_ReponsePtr& reponse) {
            if (reponse && kivo::TraceTransport::serverFailure(*reponse)) {
                dealReportWithTrace(model, key);
                return;
            }
            store_.addSucTraceWithKey(key);
        },
        [this, model, key](const std::string&) { dealReportWithTrace(model, key); });
}

// With the limit at 3, a report queued with 0 tries is put back as 1, 2 and 3 after its first
// three lost re-sends. The fourth loss leaves it out of the queue for this launch, and the store
// decides by age whether its entry stays.
void Expand::dealReportWithTrace(Model model, const std::string& key) {
    if (model.tryValve < o_tryValve_) {
        ++model.tryValve;
        threadSafeWrite(model, key);
        return;
    }
    store_.addFailTrace(model, key);
}

// A key already queued gets the new model, which is how the raised try count replaces the old one.
void Expand::threadSafeWrite(const Model& model, const std::string& key) {
    std::lock_guard lock(mutex_);
    o_reportTraceFailQueue[key] = model;
}

std::optional<Model> Expand::threadSafeRemove(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = o_reportTraceFailQueue.find(key);
    if (it == o_reportTraceFailQueue.end()) return std::nullopt;
    Model model = std::move(it->second);
    o_reportTraceFailQueue.erase(it);
    return model;
}

Expand::Queue Expand::queueSnapshot() const {
    std::lock_guard lock(mutex_);
    return o_reportTraceFailQueue;
}

// Takes mutex_, which is not recursive, so it must not be called with the lock held.
bool Expand::queueContains(const std::string& key) const {
    std::lock_guard lock(mutex_);
    return o_reportTraceFailQueue.count(key) != 0;
}

size_t Expand::queueCount() const {
    std::lock_guard lock(mutex_);
    return o_reportTraceFailQueue.size();
}
