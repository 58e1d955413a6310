#pragma once

#include <optional>

#include "business/KivoSDK_Bridge.h"
#include "platform/foundation/Json.h"

// The two steps of restoring a subscription. Exactly one of the callbacks runs, once.
class KivoSDK_Mgr_SubPay {
public:
    // <store>/transactionId, then order/verifyRestore with its answer and "pay_type". Success: the
    // backend's restorable list.
    static void restoreStepOneSelect_transactionId(const std::optional<kivo::Json>& payType,
                                                   const kivo::OptText& mainOrder, KivoSDK_SucBlock sucBlock,
                                                   KivoSDK_FailBlock failBlock);
    // <store>/transactionInfo of the transaction, order/createSubOrder with the product, then
    // subOrderVerify/<store> with the transaction's answer whose "order_id" is the new "sub_id".
    // Success: the verification answer.
    static void restoreStepTwo_appleRestorePay(const std::optional<kivo::Json>& productInfo,
                                               const std::optional<kivo::Json>& transactionId,
                                               const kivo::OptText& mainOrder, KivoSDK_SucBlock sucBlock,
                                               KivoSDK_FailBlock failBlock);
};
