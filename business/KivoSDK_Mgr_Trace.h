#pragma once

#include <optional>

#include "business/KivoSDK_Bridge.h"
#include "platform/foundation/Json.h"

// Partner analytics events: the partner's main order (facebook, firebase, appsflyer) answers them.
class KivoSDK_Mgr_Trace {
public:
    // <partner>/customEvent with the event value; the partner's answer.
    static void traceCustomEvent(const std::optional<kivo::Json>& eventValue, const kivo::OptText& mainOrder,
                                 KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock);
    // <partner>/purchaseEvent with the event value; the partner's answer.
    static void traceCustomPurchase(const std::optional<kivo::Json>& eventValue,
                                    const kivo::OptText& mainOrder, KivoSDK_SucBlock sucBlock,
                                    KivoSDK_FailBlock failBlock);
};
