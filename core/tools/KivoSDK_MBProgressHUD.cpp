#include "core/tools/KivoSDK_MBProgressHUD.h"

#include "core/tools/KivoSDK_Tool_GCD.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/uikit/ProgressSpinner.h"

KivoSDK_MBProgressHUD& KivoSDK_MBProgressHUD::shareInstance() {
    static KivoSDK_MBProgressHUD* instance =
        kivo::withResetForTesting(kivo::ResetStage::Core, new KivoSDK_MBProgressHUD());
    return *instance;
}

void KivoSDK_MBProgressHUD::showReqProgress() {
    bool expected = false;
    if (!isShowReqProgress_.compare_exchange_strong(expected, true)) return;
    KivoSDK_Tool_GCD::addTaskToMainQueue(
        [] { kivo::ProgressSpinner::showAddedTo(KivoSDK_ViewTool::getAppWindow(), true); });
}

void KivoSDK_MBProgressHUD::hideReqProgress() {
    KivoSDK_Tool_GCD::addTaskToMainQueue(
        [] { kivo::ProgressSpinner::hideFor(KivoSDK_ViewTool::getAppWindow(), true); });
    isShowReqProgress_ = false;
}
