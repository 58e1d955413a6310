#include "adapters/storekit/KivoSDK_AppTransaction.h"

#include "core/KivoSDK.h"
#include "platform/storekit/AppTransaction.h"

void KivoSDK_AppTransaction::reportPreOrderDate() {
    auto outcome = kivo::AppTransactionService::shared().fetchShared();
    if (auto* error = std::get_if<kivo::AppTransactionError>(&outcome)) {
        KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(
            kEventFetchFailed, "Failed to fetch app transaction: " + error->localizedDescription);
        return;
    }
    const auto& result = std::get<kivo::AppTransactionVerificationResult>(outcome);
    // An unverified record still says when it was pre-ordered; the code tells the two apart.
    const auto& preorderDate = result.transaction.preorderDate;
    if (!preorderDate) return;
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(
        result.verified ? kEventVerifiedPreOrder : kEventUnverifiedPreOrder,
        kivo::dateDescription(*preorderDate));
}
