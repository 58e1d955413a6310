#include "adapters/storekit/KivoSDK_ApplePay_CPS.h"

#include <mutex>

#include "adapters/storekit/KivoSDK_AppTransaction.h"
#include "core/KivoNotifications.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/storekit/AppTransaction.h"

KIVO_REGISTER_CLASS(KivoSDK_ApplePay_CPS)

namespace {

bool appTransactionsAvailable() {
    return kivo::AppTransactionService::shared().isAvailable();
}

}  // namespace

KivoSDK_ApplePay_CPS::~KivoSDK_ApplePay_CPS() {
    kivo::NotificationCenter::defaultCenter().removeObserver(this, KivoNotification_NetworkChange);
}

std::shared_ptr<KivoSDK_ComponentVersion> KivoSDK_ApplePay_CPS::b_initVersion() {
    return KivoSDK_ComponentVersion::make(0, 0, 0, 0, KivoSDK_ApplePay_Assist_Tag);
}

bool KivoSDK_ApplePay_CPS::b_InitData() {
    if (KivoSDK_Tool::isFirstLaunch()) {
        // The first run may start offline: wait for the network instead.
        kivo::NotificationCenter::defaultCenter().addObserver(
            this, KivoNotification_NetworkChange,
            [this](const kivo::Notification& n) { networkStatusChanged(n); });
    } else if (appTransactionsAvailable()) {
        runPreOrderCheck();
    }
    return true;
}

void KivoSDK_ApplePay_CPS::networkStatusChanged(const kivo::Notification&) {
    if (appTransactionsAvailable()) runPreOrderCheck();
}

void KivoSDK_ApplePay_CPS::runPreOrderCheck() {
    if (!shouldRunPreOrderCheck()) return;
    KivoSDK_Tool_GCD::addDelayTask(
        3.0f, [] { kivo::WorkQueue::global().async([] { KivoSDK_AppTransaction().reportPreOrderDate(); }); });
}

bool KivoSDK_ApplePay_CPS::shouldRunPreOrderCheck() {
    // Start-up and network changes come on different threads; the count is read and written as one.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    auto& defaults = kivo::UserDefaults::standardUserDefaults();
    const int64_t count = defaults.integerForKey(kCheckCountKey);
    if (count > 6) return false;
    defaults.setInteger(count + 1, kCheckCountKey);
    return true;
}
