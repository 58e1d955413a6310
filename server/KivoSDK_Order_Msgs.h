#pragma once

#include <optional>
#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"
#include "platform/foundation/Json.h"
#include "server/BackendRequest.h"

// The purchase handlers of the pay service: product lists, order creation, the restorable
// purchases ("order") and receipt verification ("orderVerify", "subOrderVerify"). Each is one signed
// POST of the argument object; the server component creates them by class name.

namespace kivo {

class OrderMsgDealer : public KivoSDK_MsgSubDealer_Protocol {
public:
    // Reads the argument object (10101 when it is not one) and hands it to dealArgs.
    void p_dealMsgWithSubOrder(const OptText& subOrder, const OptText& msg,
                               const CommiterPtr& commiter) override;

    const BackendRequest& request() const { return request_; }

protected:
    explicit OrderMsgDealer(BackendRequest request) : request_(std::move(request)) {}

    // The request operation of the message: posts args unchanged unless a handler says otherwise.
    virtual void dealArgs(const Json& args, const CommiterPtr& commiter) const;

private:
    const BackendRequest request_;
};

// orderVerify/apple and subOrderVerify/apple: the store's payment answer with its "payment" in
// millionths; answers {"verify_result": "1", "order_id"} whatever the backend's result says.
class ReceiptVerifyDealer : public OrderMsgDealer {
public:
    void receiptVerifyFromSevice(const Json& paramDic, const CommiterPtr& commiter) const;

    // A copy of args whose "payment" (a price, as text or number; absent or unreadable is 0) is
    // written in millionths with six decimals: 0.99 becomes "990000.000000".
    static Json paramsWithPaymentInMillionths(const Json& args);

    // The request of one verification: its texts name the order.
    BackendRequest requestForOrder(const std::optional<Json>& orderId) const;

protected:
    // closesOrder: a success then has the store close the order (apple/closeOrder).
    ReceiptVerifyDealer(BackendRequest request, bool closesOrder)
        : OrderMsgDealer(std::move(request)), closesOrder_(closesOrder) {}

    void dealArgs(const Json& args, const CommiterPtr& commiter) const override;

private:
    const bool closesOrder_;
};

}  // namespace kivo

// order/getProduct: the product list for the query's parameters.
class KivoSDK_Order_Msg_order_getProduct : public kivo::OrderMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Order_Msg_order_getProduct, kivo::OrderMsgDealer)
    KivoSDK_Order_Msg_order_getProduct();
    std::string p_getMainOrderStr() override { return "order"; }
    std::string p_getSubOrderStr() override { return "getProduct"; }
    void getProductWithParam(const kivo::Json& param, const kivo::CommiterPtr& commiter) const;
};

// order/getSubProduct: the subscription product list.
class KivoSDK_Order_Msg_order_getSubProduct : public kivo::OrderMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Order_Msg_order_getSubProduct, kivo::OrderMsgDealer)
    KivoSDK_Order_Msg_order_getSubProduct();
    std::string p_getMainOrderStr() override { return "order"; }
    std::string p_getSubOrderStr() override { return "getSubProduct"; }
    void getProductWithParam(const kivo::Json& param, const kivo::CommiterPtr& commiter) const;
};

// order/createOrder: the backend order of a one-time purchase; posts 10241 (10242 when refused).
class KivoSDK_Order_Msg_order_createOrder : public kivo::OrderMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Order_Msg_order_createOrder, kivo::OrderMsgDealer)
    KivoSDK_Order_Msg_order_createOrder();
    std::string p_getMainOrderStr() override { return "order"; }
    std::string p_getSubOrderStr() override { return "createOrder"; }
    void createOrdinaryOrderIdFromSevice(const kivo::Json& param, const kivo::CommiterPtr& commiter) const;
};

// order/createSubOrder: the backend order of a subscription; posts 10257 (10258 when refused).
class KivoSDK_Order_Msg_order_createSubOrder : public kivo::OrderMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Order_Msg_order_createSubOrder, kivo::OrderMsgDealer)
    KivoSDK_Order_Msg_order_createSubOrder();
    std::string p_getMainOrderStr() override { return "order"; }
    std::string p_getSubOrderStr() override { return "createSubOrder"; }
    void createOrdinaryOrderIdFromSevice(const kivo::Json& param, const kivo::CommiterPtr& commiter) const;
};

// order/verifyRestore: which of the store's transactions the backend restores; posts 10261.
class KivoSDK_Order_Msg_order_verifyRestore : public kivo::OrderMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Order_Msg_order_verifyRestore, kivo::OrderMsgDealer)
    KivoSDK_Order_Msg_order_verifyRestore();
    std::string p_getMainOrderStr() override { return "order"; }
    std::string p_getSubOrderStr() override { return "verifyRestore"; }
    void receiptVerifyFromSevice(const kivo::Json& param, const kivo::CommiterPtr& commiter) const;

    static constexpr int kBlankResultCode = 30305;
    static constexpr const char* kFailText = "【查询可恢复购买列表失败】";
};

// orderVerify/apple: a one-time purchase; posts 10243 (10244) and then has the store close the order.
class KivoSDK_order_Msg_orderVerify_apple : public kivo::ReceiptVerifyDealer {
    KIVO_DECLARE_CLASS(KivoSDK_order_Msg_orderVerify_apple, kivo::ReceiptVerifyDealer)
    KivoSDK_order_Msg_orderVerify_apple();
    std::string p_getMainOrderStr() override { return "orderVerify"; }
    std::string p_getSubOrderStr() override { return "apple"; }

    // Sends apple/closeOrder {"order_id"} through the facade, as the engine would, with a plain reply
    // object (callback id 9990) whose answer reaches only the commit listeners.
    static void closeAppleOrder(const std::optional<kivo::Json>& orderId);
    static constexpr int64_t kCloseOrderCallbackId = 9990;
};

// subOrderVerify/apple: a subscription; posts 10259 (10260). Subscriptions are never archived, so
// nothing is closed.
class KivoSDK_order_Msg_subOrderVerify_apple : public kivo::ReceiptVerifyDealer {
    KIVO_DECLARE_CLASS(KivoSDK_order_Msg_subOrderVerify_apple, kivo::ReceiptVerifyDealer)
    KivoSDK_order_Msg_subOrderVerify_apple();
    std::string p_getMainOrderStr() override { return "subOrderVerify"; }
    std::string p_getSubOrderStr() override { return "apple"; }
};
