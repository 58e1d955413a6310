/*
 * Runs the product-list and purchase flows as chains of messages in which the answer of one step
 * is the parameter of the next. The backend goes first, because the store works on the backend's
 * product list or order. The isSub flag and the store name are captured into the later steps, so a
 * flow keeps to one family of messages. A failing step ends the chain through the shared failure
 * callback.
 */
#include "business/KivoSDK_Mgr_Pay.h"

#include "business/KivoSDK_Mgr_Guard.h"

using kivo::Json;
using kivo::OptText;

void KivoSDK_Mgr_Pay::req_localProduct(const std::optional<Json>& param, const OptText& mainOrder, bool isSub,
                                       KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) {
    // Capturing by reference is sound here because the start runs before this call returns; the
    // callbacks inside outlive it and therefore capture copies.
    kivo::guardedFlowStart("req_localProduct", failBlock, [&] {
        KivoSDK_Bridge::CallKivoSDK(
            std::string("order"), std::string(isSub ? "getSubProduct" : "getProduct"), param,
            [mainOrder, isSub, sucBlock, failBlock](const OptText& products) {
                KivoSDK_Bridge::CallKivoSDK(mainOrder,
                                            std::string(isSub ? "localSubProduct" : "localProduct"), products,
                                            sucBlock, failBlock);
            },
            failBlock);
    });
}

void KivoSDK_Mgr_Pay::req_pay(const std::optional<Json>& productInfo, const OptText& mainOrder, bool isSub,
                              KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) {
    kivo::guardedFlowStart("req_pay", failBlock, [&] {
        // The backend order stays when a later step fails; unverified payments are taken up again
        // by the store component's own recovery.
        KivoSDK_Bridge::CallKivoSDK(
            std::string("order"), std::string(isSub ? "createSubOrder" : "createOrder"), productInfo,
            [mainOrder, isSub, sucBlock, failBlock](const OptText& order) {
                KivoSDK_Bridge::CallKivoSDK(
                    mainOrder, std::string(isSub ? "subPurchases" : "inAppPurchases"), order,
                    [mainOrder, isSub, sucBlock, failBlock](const OptText& payment) {
                        KivoSDK_Bridge::CallKivoSDK(std::string(isSub ? "subOrderVerify" : "orderVerify"),
                                                    mainOrder, payment, sucBlock, failBlock);
                    },
                    failBlock);
            },
            failBlock);
    });
}
