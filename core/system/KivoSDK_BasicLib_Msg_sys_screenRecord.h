#pragma once

#include <atomic>

#include "platform/foundation/NotificationCenter.h"

// Watches screen capture and sends every change to the engine as kivo/screenRecord ("1" started,
// "0" ended). Started by the first sys/info "screen_record_status" and never stopped.
class KivoSDK_BasicLib_Msg_sys_screenRecord {
public:
    static KivoSDK_BasicLib_Msg_sys_screenRecord& ShareInstance();
    ~KivoSDK_BasicLib_Msg_sys_screenRecord();

    // Starts observing screen-capture changes; later calls do nothing.
    void initData();
    bool is_init() const { return isInit_.load(); }

    // The captured state of the screen that changed, to the engine.
    void screenCaptureStatusChanges(const kivo::Notification& notification);

    // Stops watching until the next initData, as in a new process; only between tests.
    void resetForTesting();

private:
    KivoSDK_BasicLib_Msg_sys_screenRecord() = default;

    std::atomic<bool> isInit_{false};
};
