/*
 * Lets a single kivo message stand for a whole flow of store, backend or partner messages. Each
 * class names its message with two strings, the main order "kivo" and a sub order of its own, and
 * leaves the work to dealFlow. The "mainOrder" inside the message is a different thing: it names
 * the store or partner that the flow addresses. Results leave through the callbacks, since
 * dealFlow returns nothing. Restoring takes two messages: kivo/transactionId lists what can be
 * restored, then kivo/restorePay takes the chosen transaction.
 */
#pragma once

#include "business/KivoSDK_Business_Dealer.h"

// The kivo handlers of the product-list, purchase, subscription, restore, review-prompt and
// partner-event flows. None requires "mainOrder": without one, the first step that needs the store
// or partner name fails with the dispatcher's 10003.

// kivo/localProduct {"mainOrder", "channle_type"}: the store's localized product list.
class KivoSDK_Business_Msg_kivo_localProduct : public kivo::BusinessDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_localProduct, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_localProduct() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    // The store's component answers the same sub order under its own main order, as in
    // apple/localProduct, so the main order alone keeps the two messages apart.
    std::string p_getSubOrderStr() override { return "localProduct"; }

protected:
    // args is a reference while the callbacks come by value, so a step that runs after this call
    // has returned needs its own copy of the values it uses.
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/localSubProduct {"mainOrder", "channle_type"}: the same for subscriptions.
class KivoSDK_Business_Msg_kivo_localSubProduct : public kivo::BusinessDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_localSubProduct, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_localSubProduct() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    // Subscriptions are told apart by this sub order, not by a flag in the message; in
    // KivoSDK_Mgr_Pay the same choice is the isSub argument.
    std::string p_getSubOrderStr() override { return "localSubProduct"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/pay {"mainOrder", "productInfo"}: the orderVerify answer.
class KivoSDK_Business_Msg_kivo_pay : public kivo::BusinessDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_pay, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_pay() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    // Success means that the payment was verified, not merely that the store took it.
    std::string p_getSubOrderStr() override { return "pay"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/subPay {"mainOrder", "productInfo"}: the subOrderVerify answer.
class KivoSDK_Business_Msg_kivo_subPay : public kivo::BusinessDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_subPay, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_subPay() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    std::string p_getSubOrderStr() override { return "subPay"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/transactionId {"mainOrder", "pay_type"}: the backend's restorable subscriptions.
class KivoSDK_Business_Msg_kivo_transactionId : public kivo::BusinessDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_transactionId, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_transactionId() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    // The store has a message with this sub order too, but that one yields the store's
    // transactions, while this one yields the list the backend makes from them.
    std::string p_getSubOrderStr() override { return "transactionId"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/restorePay {"mainOrder", "transactionId", "productInfo"}: the subOrderVerify answer.
class KivoSDK_Business_Msg_kivo_restorePay : public kivo::BusinessDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_restorePay, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_restorePay() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    // The product is needed beside the transaction because a restore creates a new subscription
    // order before it verifies.
    std::string p_getSubOrderStr() override { return "restorePay"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/appReview: the answer of sys/appReview, whatever the message holds.
class KivoSDK_Business_Msg_kivo_appReview : public kivo::BusinessDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_appReview, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_appReview() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    std::string p_getSubOrderStr() override { return "appReview"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/thirdCustomEvent {"mainOrder", "eventValue"}: the partner's answer.
class KivoSDK_Business_Msg_kivo_thirdCustomEvent : public kivo::BusinessDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_thirdCustomEvent, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_thirdCustomEvent() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    // The partner's own message is customEvent, as in facebook/customEvent; the longer name
    // belongs to the kivo message.
    std::string p_getSubOrderStr() override { return "thirdCustomEvent"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/thirdPurchaseEvent {"mainOrder", "eventValue"}: the partner's answer.
class KivoSDK_Business_Msg_kivo_thirdPurchaseEvent : public kivo::BusinessDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_thirdPurchaseEvent, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_thirdPurchaseEvent() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    // Reports a purchase to the partner as purchaseEvent; buying and verifying belong to kivo/pay
    // and kivo/subPay.
    std::string p_getSubOrderStr() override { return "thirdPurchaseEvent"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};
