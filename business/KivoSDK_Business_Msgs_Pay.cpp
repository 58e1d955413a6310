/*
 * Connects the product, payment, restore, review and event messages to their managers. Each
 * dealFlow takes the fields it needs from the parsed message and gives the manager both callbacks,
 * so the manager's answer becomes the reply to the original request. Products and payments each
 * have a plain and a subscription message that share one manager method and differ only in a flag.
 * No handler here keeps state between messages.
 */
#include "business/KivoSDK_Business_Msgs_Pay.h"

#include "business/KivoSDK_Mgr_Pay.h"
#include "business/KivoSDK_Mgr_SubPay.h"
#include "business/KivoSDK_Mgr_Trace.h"

using kivo::Json;

// Each line makes a handler available by class name; KivoSDK_Business_Cp creates it from that name
// and passes it to the dispatcher.
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_localProduct)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_localSubProduct)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_pay)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_subPay)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_transactionId)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_restorePay)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_appReview)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_thirdCustomEvent)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_thirdPurchaseEvent)

void KivoSDK_Business_Msg_kivo_localProduct::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                      KivoSDK_FailBlock failBlock) {
    // The false selects ordinary products. The key must be sent exactly as "channle_type", since
    // the manager gets no value under another spelling.
    KivoSDK_Mgr_Pay::req_localProduct(value(args, "channle_type"), textValue(args, "mainOrder"), false,
                                      std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_localSubProduct::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                         KivoSDK_FailBlock failBlock) {
    // Same request as kivo/localProduct with the flag set to true for subscription products, so a
    // change to req_localProduct affects both messages.
    KivoSDK_Mgr_Pay::req_localProduct(value(args, "channle_type"), textValue(args, "mainOrder"), true,
                                      std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_pay::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                             KivoSDK_FailBlock failBlock) {
    // "productInfo" is forwarded as it came, without a check here that it is present or is a
    // dictionary; false marks an ordinary purchase.
    KivoSDK_Mgr_Pay::req_pay(value(args, "productInfo"), textValue(args, "mainOrder"), false,
                             std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_subPay::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                KivoSDK_FailBlock failBlock) {
    // True marks a subscription purchase; the message fields are the same as for kivo/pay.
    KivoSDK_Mgr_Pay::req_pay(value(args, "productInfo"), textValue(args, "mainOrder"), true,
                             std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_transactionId::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                       KivoSDK_FailBlock failBlock) {
    // First of two restore steps. Its answer goes back to the requester and is not stored here.
    KivoSDK_Mgr_SubPay::restoreStepOneSelect_transactionId(
        value(args, "pay_type"), textValue(args, "mainOrder"), std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_restorePay::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                    KivoSDK_FailBlock failBlock) {
    // Second restore step. Since nothing is remembered from the first, the sender has to supply
    // "transactionId" itself, along with "productInfo".
    KivoSDK_Mgr_SubPay::restoreStepTwo_appleRestorePay(
        value(args, "productInfo"), value(args, "transactionId"), textValue(args, "mainOrder"),
        std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_appReview::dealFlow(const Json&, KivoSDK_SucBlock sucBlock,
                                                   KivoSDK_FailBlock failBlock) {
    // The message's fields are ignored and no manager is involved: the request goes back through
    // the facade as sys/appReview with its own callback number, and that handler's answer reaches
    // the requester through the same two callbacks.
    KivoSDK_Bridge::CallKivoSDK(std::string("sys"), std::string("appReview"), std::string(),
                                std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_thirdCustomEvent::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                          KivoSDK_FailBlock failBlock) {
    // "eventValue" and "mainOrder" are read just as in the purchase event below; only the manager
    // method tells the two apart.
    KivoSDK_Mgr_Trace::traceCustomEvent(value(args, "eventValue"), textValue(args, "mainOrder"),
                                        std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_thirdPurchaseEvent::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                            KivoSDK_FailBlock failBlock) {
    KivoSDK_Mgr_Trace::traceCustomPurchase(value(args, "eventValue"), textValue(args, "mainOrder"),
                                           std::move(sucBlock), std::move(failBlock));
}
