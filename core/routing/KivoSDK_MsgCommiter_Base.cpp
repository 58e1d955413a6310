#include "core/routing/KivoSDK_MsgCommiter_Base.h"

#include "core/KivoNotifications.h"
#include "core/routing/KivoSDK_MsgCommiter_Listener.h"

using kivo::OptText;

KivoSDK_MsgCommiter_Base::KivoSDK_MsgCommiter_Base(int64_t callbackId, OptText mainOrder, OptText subOrder,
                                                   OptText arg)
    : callbackId_(callbackId),
      mainOrder_(std::move(mainOrder)),
      subOrder_(std::move(subOrder)),
      arg_(std::move(arg)) {}

std::shared_ptr<KivoSDK_MsgCommiter_Base> KivoSDK_MsgCommiter_Base::initWithCallbackId(int64_t callbackId,
                                                                                       OptText mainOrder,
                                                                                       OptText subOrder,
                                                                                       OptText arg) {
    return std::make_shared<KivoSDK_MsgCommiter_Base>(callbackId, std::move(mainOrder), std::move(subOrder),
                                                      std::move(arg));
}

void KivoSDK_MsgCommiter_Base::commitCallbackMsg(const OptText& msg) {
    noteAnswered();
    sendMsgCommiterListener(mainOrder_, subOrder_, 200, msg);
}

void KivoSDK_MsgCommiter_Base::commitFail(int code, const OptText& failMsg) {
    noteAnswered();
    sendMsgCommiterListener(mainOrder_, subOrder_, code, failMsg);
}

void KivoSDK_MsgCommiter_Base::registerMsgCommiterListener(kivo::Object* object) {
    auto* listener = dynamic_cast<KivoSDK_MsgCommiter_Listener*>(object);
    if (!listener) return;
    kivo::NotificationCenter::defaultCenter().addObserver(
        object, KivoNotification_MsgCommiter,
        [listener](const kivo::Notification& n) { listener->msgCommiter2EngineSuc(n); });
}

void KivoSDK_MsgCommiter_Base::unregisterMsgCommiterListener(kivo::Object* object) {
    kivo::NotificationCenter::defaultCenter().removeObserver(object, KivoNotification_MsgCommiter);
}

void KivoSDK_MsgCommiter_Base::sendMsgCommiterListener(const OptText& mainOrder, const OptText& subOrder,
                                                       int status, const OptText& result) {
    auto& center = kivo::NotificationCenter::defaultCenter();
    if (center.observerCount(KivoNotification_MsgCommiter) == 0) return;
    center.post(KivoNotification_MsgCommiter, {},
                kivo::UserInfo{{"mainOrder", mainOrder.value_or("")},
                               {"subOrder", subOrder.value_or("")},
                               {"status", kivo::decimal(status)},
                               {"result", result.value_or("")}});
}
