#include "core/system/KivoSDK_BasicLib_Msg_sys_screenRecord.h"

#include <string>

#include "core/KivoSDK.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/uikit/Screen.h"

KivoSDK_BasicLib_Msg_sys_screenRecord& KivoSDK_BasicLib_Msg_sys_screenRecord::ShareInstance() {
    static KivoSDK_BasicLib_Msg_sys_screenRecord* watcher =
        kivo::withResetForTesting(kivo::ResetStage::Core, new KivoSDK_BasicLib_Msg_sys_screenRecord());
    return *watcher;
}

KivoSDK_BasicLib_Msg_sys_screenRecord::~KivoSDK_BasicLib_Msg_sys_screenRecord() {
    if (isInit_) kivo::NotificationCenter::defaultCenter().removeObserver(this);
}

void KivoSDK_BasicLib_Msg_sys_screenRecord::resetForTesting() {
    if (isInit_.exchange(false)) kivo::NotificationCenter::defaultCenter().removeObserver(this);
}

void KivoSDK_BasicLib_Msg_sys_screenRecord::initData() {
    if (isInit_.exchange(true)) return;
    kivo::NotificationCenter::defaultCenter().addObserver(
        this, kivo::UIScreenCapturedDidChangeNotification,
        [this](const kivo::Notification& notification) { screenCaptureStatusChanges(notification); });
}

void KivoSDK_BasicLib_Msg_sys_screenRecord::screenCaptureStatusChanges(
    const kivo::Notification& notification) {
    auto* const* screen = std::any_cast<kivo::UIScreen*>(&notification.object);
    const bool captured =
        screen && *screen ? (*screen)->isCaptured() : kivo::UIScreen::mainScreen().isCaptured();
    KivoSDK::ShareInstance().sendMsgToEngine(std::string("kivo"), std::string("screenRecord"),
                                             std::string(captured ? "1" : "0"));
}
