/*
 * Restores a subscription in two separate calls, with the caller choosing a transaction in
 * between. The first call has the backend check the transactions that the store reports. The
 * second looks up the chosen transaction, creates a fresh backend order and has the two verified
 * together. Nothing is stored between the calls, so the caller must bring the transaction and the
 * product to the second one.
 */
#include "business/KivoSDK_Mgr_SubPay.h"

#include "business/KivoSDK_Mgr_Guard.h"
#include "core/tools/KivoSDK_Tool.h"

using kivo::Json;
using kivo::OptText;

namespace {

// Keeps an absent answer absent instead of turning it into an empty text.
std::optional<Json> asValue(const OptText& text) {
    return text ? std::optional<Json>(*text) : std::nullopt;
}

}  // namespace

void KivoSDK_Mgr_SubPay::restoreStepOneSelect_transactionId(const std::optional<Json>& payType,
                                                            const OptText& mainOrder,
                                                            KivoSDK_SucBlock sucBlock,
                                                            KivoSDK_FailBlock failBlock) {
    kivo::guardedFlowStart("restoreStepOneSelect_transactionId", failBlock, [&] {
        KivoSDK_Bridge::CallKivoSDK(
            mainOrder, std::string("transactionId"), Json::object(),
            [payType, sucBlock, failBlock](const OptText& transactions) {
                // Adds the caller's pay type to the store's answer, so that one parameter carries
                // both to the backend.
                Json params = KivoSDK_Bridge::addNewParamWithOldValueInfo(asValue(transactions),
                                                                          std::string("pay_type"), payType);
                KivoSDK_Bridge::CallKivoSDK(std::string("order"), std::string("verifyRestore"), params,
                                            sucBlock, failBlock);
            },
            failBlock);
    });
}

void KivoSDK_Mgr_SubPay::restoreStepTwo_appleRestorePay(const std::optional<Json>& productInfo,
                                                        const std::optional<Json>& transactionId,
                                                        const OptText& mainOrder, KivoSDK_SucBlock sucBlock,
                                                        KivoSDK_FailBlock failBlock) {
    kivo::guardedFlowStart("restoreStepTwo_appleRestorePay", failBlock, [&] {
        KivoSDK_Bridge::CallKivoSDK(
            mainOrder, std::string("transactionInfo"), transactionId,
            [productInfo, mainOrder, sucBlock, failBlock](const OptText& transaction) {
                // The order is created after the transaction lookup has succeeded, so a failed
                // lookup leaves no new order behind.
                KivoSDK_Bridge::CallKivoSDK(
                    std::string("order"), std::string("createSubOrder"), productInfo,
                    [transaction, mainOrder, sucBlock, failBlock](const OptText& order) {
                        // The restored transaction is verified against the backend's new order.
                        std::optional<Json> subId = KivoSDK_Tool::getValueFromDicWithDic(
                            KivoSDK_Tool::getJsonWithStr(order), "sub_id");
                        // If the order answer holds sub_id "S1", the transaction's answer is sent
                        // on with order_id "S1", which ties the old transaction to the new order.
                        Json params = KivoSDK_Bridge::addNewParamWithOldValueInfo(
                            asValue(transaction), std::string("order_id"), subId);
                        KivoSDK_Bridge::CallKivoSDK(std::string("subOrderVerify"), mainOrder, params,
                                                    sucBlock, failBlock);
                    },
                    failBlock);
            },
            failBlock);
    });
}
