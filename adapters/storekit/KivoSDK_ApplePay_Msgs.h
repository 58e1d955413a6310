#pragma once

#include <optional>
#include <string>

#include "adapters/storekit/KivoSDK_AppleOrder_Model.h"
#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"
#include "platform/foundation/Json.h"

// The "apple" store messages; the StoreKit component creates them by class name. The purchase and
// restore handlers hand their reply object to the purchase processor's callbacks.

// apple/inAppPurchases {"order_id", "sku_id", "extension"}: buys the product for the order, archives
// the order, then answers the purchase answer record.
class KivoSDK_ApplePay_Msg_applePay_inAppPurchases : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_ApplePay_Msg_applePay_inAppPurchases, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "apple"; }
    std::string p_getSubOrderStr() override { return "inAppPurchases"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
    // {"order_id", "sku_id", "extension", "payment", "payment_code", "receiptData"}; "" for what is absent.
    static kivo::Json getTransactionInfo(const KivoSDK_AppleOrder_Model::Ptr& record,
                                         const std::optional<kivo::Json>& orderId,
                                         const std::optional<kivo::Json>& extension);
};

// apple/subPurchases {"sub_id", "pay_product_id", "extension"}: as a purchase, never archived.
class KivoSDK_ApplePay_Msg_applePay_subPurchases : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_ApplePay_Msg_applePay_subPurchases, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "apple"; }
    std::string p_getSubOrderStr() override { return "subPurchases"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// apple/closeOrder {"order_id"}: deletes the order's archive; answers the request's own text.
class KivoSDK_ApplePay_Msg_applePay_finishTransaction : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_ApplePay_Msg_applePay_finishTransaction, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "apple"; }
    std::string p_getSubOrderStr() override { return "closeOrder"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// apple/leakOrder: {"leakOrder": [{"receiptData", "order_id", "payment", "payment_code"}]} of the archive.
class KivoSDK_ApplePay_Msg_applePay_leakOrder : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_ApplePay_Msg_applePay_leakOrder, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "apple"; }
    std::string p_getSubOrderStr() override { return "leakOrder"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// apple/localProduct {"product": [...]}: the backend's products with the store's localized prices.
class KivoSDK_ApplePay_Msg_applePay_localProduct : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_ApplePay_Msg_applePay_localProduct, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "apple"; }
    std::string p_getSubOrderStr() override { return "localProduct"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// apple/localSubProduct: the same for subscriptions.
class KivoSDK_ApplePay_Msg_applePay_localSubProduct : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_ApplePay_Msg_applePay_localSubProduct, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "apple"; }
    std::string p_getSubOrderStr() override { return "localSubProduct"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// apple/transactionId: restores, then answers {"sub_list": [{"sku_id", "original_transaction_id",
// "transaction_id"}]}.
class KivoSDK_ApplePay_Msg_applePay_transactionId : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_ApplePay_Msg_applePay_transactionId, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "apple"; }
    std::string p_getSubOrderStr() override { return "transactionId"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// apple/transactionInfo {"sku_id", "original_transaction_id", "transaction_id"}: restores, then answers
// the purchase answer record of the restored transaction matching all three.
class KivoSDK_ApplePay_Msg_applePay_transactionInfo : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_ApplePay_Msg_applePay_transactionInfo, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "apple"; }
    std::string p_getSubOrderStr() override { return "transactionInfo"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};
