#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/listeners/KivoSDK_Common_Protocol.h"
#include "platform/foundation/Json.h"
#include "server/trace/KivoSDK_Event_Fail_Trace_Model.h"

class KivoSDK_Event_Msg_game_trace_file_Expand;

// The queue of trace reports lost in transport, each also kept in the failed-report store until it
// is delivered. On every heartbeat, once the trace service answers its own heartbeat, up to 51 of
// them are sent again. Any thread.
class KivoSDK_Event_Msg_game_trace_Expand : public KivoSDK_Common_Protocol::CommonAppHeartbeat {
public:
    using Queue = std::map<std::string, KivoSDK_Event_Fail_Trace_Model>;

    static constexpr size_t kReportsPerPass = 51;
    static constexpr int32_t kHeartbeatApi = 22;
    static constexpr int32_t kTraceUpCode = 1;

    static KivoSDK_Event_Msg_game_trace_Expand& shareInstance();
    // The process has one (shareInstance); a second one with a store of its own stands for a
    // later launch in tests.
    explicit KivoSDK_Event_Msg_game_trace_Expand(KivoSDK_Event_Msg_game_trace_file_Expand& store);
    ~KivoSDK_Event_Msg_game_trace_Expand() override;
    KivoSDK_Event_Msg_game_trace_Expand(const KivoSDK_Event_Msg_game_trace_Expand&) = delete;
    KivoSDK_Event_Msg_game_trace_Expand& operator=(const KivoSDK_Event_Msg_game_trace_Expand&) = delete;

    // Once: starts the store, queues the file's reports and listens to the heartbeat.
    void initData();

    // A report lost in transport, with its own parameters, kept in the store before this returns;
    // dropped while re-reporting is off. A full store makes room by dropping its oldest reports.
    void addFailTraceToQueue(int32_t api, const kivo::Json& param);

    // A report about to be sent for the first time, kept in the store (not queued) until its answer,
    // so that a kill meanwhile leaves it for the next launch; nothing while re-reporting is off.
    struct KeptTrace {
        std::string key;
        KivoSDK_Event_Fail_Trace_Model model;
    };
    std::optional<KeptTrace> keepBeforeFirstSend(int32_t api, const kivo::Json& param);
    // Its first send arrived: deleted from the store.
    void firstSendDelivered(const KeptTrace& kept);
    // Its first send was lost: queued under its key, or deleted while re-reporting is off.
    void firstSendLost(const KeptTrace& kept);

    // Main thread.
    void Common_AppHeartbeat(const kivo::Notification& notification) override;
    void reReportToServer();

    void threadSafeWrite(const KivoSDK_Event_Fail_Trace_Model& model, const std::string& key);
    // Takes the report out of the queue; nothing when it is not there (another pass took it).
    std::optional<KivoSDK_Event_Fail_Trace_Model> threadSafeRemove(const std::string& key);

    void getPlistFileTraceData();
    // true when the trace service answers its heartbeat with code 1; on the completion queue.
    void checkTraceHearbeat(std::function<void(bool)> callback);
    void gameTraceReport(const KivoSDK_Event_Fail_Trace_Model& model, const std::string& key);
    void dealReportWithTrace(KivoSDK_Event_Fail_Trace_Model model, const std::string& key);

    Queue queueSnapshot() const;
    size_t queueCount() const;
    bool queueContains(const std::string& key) const;
    int32_t o_tryValve() const { return o_tryValve_; }
    // Empty, off the heartbeat and not initialised, as in a new process; the store is reset on
    // its own. Only between tests.
    void resetForTesting();

private:
    KivoSDK_Event_Msg_game_trace_file_Expand& store_;
    std::atomic<bool> isInit_{false};
    std::atomic<bool> subscribed_{false};
    std::atomic<int32_t> o_traceKeyNum{0};
    int32_t o_tryValve_ = 3;

    mutable std::mutex mutex_;
    Queue o_reportTraceFailQueue;
};
