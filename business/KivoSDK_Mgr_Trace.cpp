/*
 * Passes analytics events to the partner named by the main order in a single message, without a
 * backend step.
 */
#include "business/KivoSDK_Mgr_Trace.h"

#include "business/KivoSDK_Mgr_Guard.h"

using kivo::Json;
using kivo::OptText;

void KivoSDK_Mgr_Trace::traceCustomEvent(const std::optional<Json>& eventValue, const OptText& mainOrder,
                                         KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) {
    kivo::guardedFlowStart("traceCustomEvent", failBlock, [&] {
        // The success callback can be moved, but the failure callback must be copied: the guard
        // holds a reference to it and calls it if this line throws.
        KivoSDK_Bridge::CallKivoSDK(mainOrder, std::string("customEvent"), eventValue, std::move(sucBlock),
                                    failBlock);
    });
}

void KivoSDK_Mgr_Trace::traceCustomPurchase(const std::optional<Json>& eventValue, const OptText& mainOrder,
                                            KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) {
    kivo::guardedFlowStart("traceCustomPurchase", failBlock, [&] {
        KivoSDK_Bridge::CallKivoSDK(mainOrder, std::string("purchaseEvent"), eventValue, std::move(sucBlock),
                                    failBlock);
    });
}
