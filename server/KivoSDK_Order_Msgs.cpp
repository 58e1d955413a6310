#include "server/KivoSDK_Order_Msgs.h"

#include <cctype>

#include "core/KivoSDK.h"
#include "core/routing/KivoSDK_MsgCommiter_Base.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/foundation/NumberText.h"

using kivo::BackendRequest;
using kivo::CommiterPtr;
using kivo::Json;
using kivo::OptText;

KIVO_REGISTER_CLASS(KivoSDK_Order_Msg_order_getProduct)
KIVO_REGISTER_CLASS(KivoSDK_Order_Msg_order_getSubProduct)
KIVO_REGISTER_CLASS(KivoSDK_Order_Msg_order_createOrder)
KIVO_REGISTER_CLASS(KivoSDK_Order_Msg_order_createSubOrder)
KIVO_REGISTER_CLASS(KivoSDK_Order_Msg_order_verifyRestore)
KIVO_REGISTER_CLASS(KivoSDK_order_Msg_orderVerify_apple)
KIVO_REGISTER_CLASS(KivoSDK_order_Msg_subOrderVerify_apple)

namespace {

constexpr const char* kVerifyPrefix = "【苹果订单验证-失败】 订单号：";
constexpr const char* kVerifySuccessPrefix = "【苹果订单验证-成功】 订单号：";

BackendRequest payServiceRequest(int32_t api, const char* statusPrefix, const char* transportPrefix) {
    BackendRequest request;
    request.service = ESeviceType::payUrl;
    request.api = api;
    request.statusPrefix = statusPrefix;
    request.transportPrefix = transportPrefix;
    return request;
}

// The order creations post their result on success and the failure text when refused; a transport
// failure posts nothing.
BackendRequest createOrderRequest(int32_t api, const char* statusPrefix, const char* transportPrefix,
                                  int successEvent, const char* successText, int refusedEvent) {
    BackendRequest request = payServiceRequest(api, statusPrefix, transportPrefix);
    request.successEvent = successEvent;
    request.successEventText = [successText](const KivoSDK_PhpApi_Reponse& reponse) {
        return OptText(successText + reponse.o_resultStr);
    };
    request.refusedEvent = refusedEvent;
    return request;
}

BackendRequest verifyRequest(int32_t api, int successEvent, int refusedEvent) {
    BackendRequest request =
        payServiceRequest(api, kVerifyPrefix, "【苹果订单验证】请求服务端异常。 error_msg:");
    request.successEvent = successEvent;
    request.refusedEvent = refusedEvent;
    return request;
}

bool isBlank(const std::string& text) {
    for (unsigned char c : text) {
        if (!std::isspace(c)) return false;
    }
    return true;
}

}  // namespace

namespace kivo {

void OrderMsgDealer::p_dealMsgWithSubOrder(const OptText&, const OptText& msg, const CommiterPtr& commiter) {
    if (auto args = kivo::argumentObject(msg, commiter)) dealArgs(*args, commiter);
}

void OrderMsgDealer::dealArgs(const Json& args, const CommiterPtr& commiter) const {
    request_.send(args, commiter);
}

Json ReceiptVerifyDealer::paramsWithPaymentInMillionths(const Json& args) {
    Json params = args;
    params["payment"] =
        formatFixed(kivo::doubleValue(KivoSDK_Tool::getValueFromDicWithDic(args, "payment")) * 1000000.0);
    return params;
}

BackendRequest ReceiptVerifyDealer::requestForOrder(const std::optional<Json>& orderId) const {
    BackendRequest verify = request();
    const std::string named = describe(orderId);
    verify.statusPrefix += named;
    const Json answer = {{"verify_result", "1"}, {"order_id", KivoSDK_Tool::isEntiyWithKey(orderId)}};
    verify.answer = [answer](const KivoSDK_PhpApi_Reponse&) {
        return OptText(KivoSDK_Tool::getJsonStrWithDic(answer));
    };
    verify.successEventText = [named](const KivoSDK_PhpApi_Reponse&) {
        return OptText(kVerifySuccessPrefix + named);
    };
    return verify;
}

void ReceiptVerifyDealer::receiptVerifyFromSevice(const Json& paramDic, const CommiterPtr& commiter) const {
    const std::optional<Json> orderId = KivoSDK_Tool::getValueFromDicWithDic(paramDic, "order_id");
    BackendRequest verify = requestForOrder(orderId);
    // Runs on the completion queue, perhaps after this handler was replaced: nothing of it is kept.
    if (closesOrder_) {
        verify.afterEvent = [orderId](const KivoSDK_PhpApi_Reponse&) {
            KivoSDK_order_Msg_orderVerify_apple::closeAppleOrder(orderId);
        };
    }
    verify.send(paramsWithPaymentInMillionths(paramDic), commiter);
}

void ReceiptVerifyDealer::dealArgs(const Json& args, const CommiterPtr& commiter) const {
    receiptVerifyFromSevice(args, commiter);
}

}  // namespace kivo

KivoSDK_Order_Msg_order_getProduct::KivoSDK_Order_Msg_order_getProduct()
    : OrderMsgDealer(
          payServiceRequest(28, "【苹果商品列表-失败】", "【苹果商品列表-失败】请求服务端异常。 reason:")) {}

void KivoSDK_Order_Msg_order_getProduct::getProductWithParam(const Json& param,
                                                             const CommiterPtr& commiter) const {
    request().send(param, commiter);
}

KivoSDK_Order_Msg_order_getSubProduct::KivoSDK_Order_Msg_order_getSubProduct()
    : OrderMsgDealer(
          payServiceRequest(29, "【苹果商品列表-失败】", "【苹果商品列表-失败】请求服务端异常。 reason:")) {}

void KivoSDK_Order_Msg_order_getSubProduct::getProductWithParam(const Json& param,
                                                                const CommiterPtr& commiter) const {
    request().send(param, commiter);
}

KivoSDK_Order_Msg_order_createOrder::KivoSDK_Order_Msg_order_createOrder()
    : OrderMsgDealer(createOrderRequest(30, "【普通订单创建-失败】",
                                        "【普通订单创建-失败】请求服务端异常。 reason:", 10241,
                                        "【普通订单创建-成功】订单信息：", 10242)) {}

void KivoSDK_Order_Msg_order_createOrder::createOrdinaryOrderIdFromSevice(const Json& param,
                                                                          const CommiterPtr& commiter) const {
    request().send(param, commiter);
}

KivoSDK_Order_Msg_order_createSubOrder::KivoSDK_Order_Msg_order_createSubOrder()
    : OrderMsgDealer(createOrderRequest(32, "【订阅订单创建-失败】",
                                        "【订阅订单创建-失败】请求服务端异常。 reason:", 10257,
                                        "【订阅订单创建-成功】订单信息：", 10258)) {}

void KivoSDK_Order_Msg_order_createSubOrder::createOrdinaryOrderIdFromSevice(
    const Json& param, const CommiterPtr& commiter) const {
    request().send(param, commiter);
}

namespace {

BackendRequest verifyRestoreRequest() {
    BackendRequest request = payServiceRequest(34, KivoSDK_Order_Msg_order_verifyRestore::kFailText,
                                               "【查询可恢复购买列表异常】请求服务端异常。 error_msg:");
    // A success without a restorable list is no answer the flows can use.
    request.refuseSuccess =
        [](const KivoSDK_PhpApi_Reponse& reponse) -> std::optional<std::pair<int, std::string>> {
        if (!isBlank(reponse.o_resultStr)) return std::nullopt;
        return std::pair<int, std::string>(KivoSDK_Order_Msg_order_verifyRestore::kBlankResultCode,
                                           KivoSDK_Order_Msg_order_verifyRestore::kFailText);
    };
    request.successEvent = 10261;
    request.successEventText = [](const KivoSDK_PhpApi_Reponse& reponse) {
        return OptText("【查询可恢复购买列表成功】 票据信息：" + reponse.o_resultStr);
    };
    return request;
}

}  // namespace

KivoSDK_Order_Msg_order_verifyRestore::KivoSDK_Order_Msg_order_verifyRestore()
    : OrderMsgDealer(verifyRestoreRequest()) {}

void KivoSDK_Order_Msg_order_verifyRestore::receiptVerifyFromSevice(const Json& param,
                                                                    const CommiterPtr& commiter) const {
    request().send(param, commiter);
}

KivoSDK_order_Msg_orderVerify_apple::KivoSDK_order_Msg_orderVerify_apple()
    : ReceiptVerifyDealer(verifyRequest(31, 10243, 10244), true) {}

void KivoSDK_order_Msg_orderVerify_apple::closeAppleOrder(const std::optional<Json>& orderId) {
    const std::string msg =
        KivoSDK_Tool::getJsonStrWithDic(Json{{"order_id", KivoSDK_Tool::isEntiyWithKey(orderId)}});
    auto commiter = KivoSDK_MsgCommiter_Base::initWithCallbackId(kCloseOrderCallbackId, std::string("apple"),
                                                                 std::string("closeOrder"), std::string());
    KivoSDK::ShareInstance().receiveEngineMsg(std::string("apple"), std::string("closeOrder"), msg, commiter);
}

KivoSDK_order_Msg_subOrderVerify_apple::KivoSDK_order_Msg_subOrderVerify_apple()
    : ReceiptVerifyDealer(verifyRequest(33, 10259, 10260), false) {}
