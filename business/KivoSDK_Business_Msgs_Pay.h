#pragma once

#include "business/KivoSDK_Business_Dealer.h"

// The kivo handlers of the product-list, purchase, subscription, restore, review-prompt and
// partner-event flows. None requires "mainOrder": without one, the first step that needs the store
// or partner name fails with the dispatcher's 10003.

#define KIVO_PAY_BUSINESS_DEALER(T, subOrder)                            \
    class T : public kivo::BusinessDealer {                              \
        KIVO_DECLARE_CLASS(T, kivo::BusinessDealer)                      \
        T() : BusinessDealer(subOrder, false) {}                         \
                                                                         \
    protected:                                                           \
        void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, \
                      KivoSDK_FailBlock failBlock) override;             \
    };

// kivo/localProduct {"mainOrder", "channle_type"}: the store's localized product list.
KIVO_PAY_BUSINESS_DEALER(KivoSDK_Business_Msg_kivo_localProduct, "localProduct")
// kivo/localSubProduct {"mainOrder", "channle_type"}: the same for subscriptions.
KIVO_PAY_BUSINESS_DEALER(KivoSDK_Business_Msg_kivo_localSubProduct, "localSubProduct")
// kivo/pay {"mainOrder", "productInfo"}: the orderVerify answer.
KIVO_PAY_BUSINESS_DEALER(KivoSDK_Business_Msg_kivo_pay, "pay")
// kivo/subPay {"mainOrder", "productInfo"}: the subOrderVerify answer.
KIVO_PAY_BUSINESS_DEALER(KivoSDK_Business_Msg_kivo_subPay, "subPay")
// kivo/transactionId {"mainOrder", "pay_type"}: the backend's restorable subscriptions.
KIVO_PAY_BUSINESS_DEALER(KivoSDK_Business_Msg_kivo_transactionId, "transactionId")
// kivo/restorePay {"mainOrder", "transactionId", "productInfo"}: the subOrderVerify answer.
KIVO_PAY_BUSINESS_DEALER(KivoSDK_Business_Msg_kivo_restorePay, "restorePay")
// kivo/appReview: the answer of sys/appReview, whatever the message holds.
KIVO_PAY_BUSINESS_DEALER(KivoSDK_Business_Msg_kivo_appReview, "appReview")
// kivo/thirdCustomEvent {"mainOrder", "eventValue"}: the partner's answer.
KIVO_PAY_BUSINESS_DEALER(KivoSDK_Business_Msg_kivo_thirdCustomEvent, "thirdCustomEvent")
// kivo/thirdPurchaseEvent {"mainOrder", "eventValue"}: the partner's answer.
KIVO_PAY_BUSINESS_DEALER(KivoSDK_Business_Msg_kivo_thirdPurchaseEvent, "thirdPurchaseEvent")

#undef KIVO_PAY_BUSINESS_DEALER
