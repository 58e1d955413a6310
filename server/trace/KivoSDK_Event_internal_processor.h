#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

#include "core/listeners/KivoSDK_Event_Analytic_Listener.h"
#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// The SDK step reporter: every SDK event on the bus goes to the trace service as a step report,
// with the device information; a lost report is gone. Also the owner of the device information
// that every trace report starts from. Any thread.
class KivoSDK_Event_internal_processor : public KivoSDK_Event_Analytic_Protocol {
public:
    static constexpr int32_t kStepReportApi = 27;

    static KivoSDK_Event_internal_processor& shareInstance();

    // Once, from the server component: joins the event bus, then starts the failed-report queue.
    void initData();

    // The 18 device and app facts, gathered at the first call and kept for the process.
    kivo::Json getSysInfoDic();

    // Runs on the posting thread; an event without user information is ignored.
    void kivosdkEventAnalytic(const kivo::Notification& notification) override;

    // The step report of an event: the device information plus "step", "uid", "login_tag",
    // "extend" and "protocol"; nothing for an event that is not reported.
    std::optional<kivo::Json> stepReportParams(const kivo::Notification& notification);

    // Off the event bus, not initialised and without device information, as in a new process.
    // The failed-report queue keeps what it has.
    void resetForTesting();

    KivoSDK_Event_internal_processor(const KivoSDK_Event_internal_processor&) = delete;
    KivoSDK_Event_internal_processor& operator=(const KivoSDK_Event_internal_processor&) = delete;

private:
    KivoSDK_Event_internal_processor() = default;
    static kivo::Json buildSysInfoDic();
    // The device information, shared as it is: never changed once stored.
    std::shared_ptr<const kivo::Json> sysInfo();
    // A step report's own entries, without the device information.
    std::optional<kivo::Json> stepReportEntries(const kivo::Notification& notification);

    std::atomic<bool> isInit_{false};
    std::mutex mutex_;
    std::shared_ptr<const kivo::Json> o_sysInfoDic;
};
