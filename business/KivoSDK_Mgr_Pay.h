#pragma once

#include <optional>

#include "business/KivoSDK_Bridge.h"
#include "platform/foundation/Json.h"

// The product-list and purchase flows: the backend's order messages and the store's, alternately.
// The store name is the main order of the store's component ("apple"). Exactly one of the callbacks
// of each operation runs, once.
class KivoSDK_Mgr_Pay {
public:
    // order/getProduct (getSubProduct when isSub) with the query, then <store>/localProduct
    // (localSubProduct) with the backend's list. Success: the store's localized list.
    static void req_localProduct(const std::optional<kivo::Json>& param, const kivo::OptText& mainOrder,
                                 bool isSub, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock);
    // order/createOrder → <store>/inAppPurchases → orderVerify/<store>, or with isSub
    // order/createSubOrder → <store>/subPurchases → subOrderVerify/<store>; each step gets the
    // previous answer. Success: the verification answer.
    static void req_pay(const std::optional<kivo::Json>& productInfo, const kivo::OptText& mainOrder,
                        bool isSub, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock);
};
