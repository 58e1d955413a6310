#pragma once

#include <cstdint>

#include "core/routing/KivoSDK_MsgCommiter_Protocol.h"

// The reply object of one request. Its fields are set by the sender before the request is sent.
class KivoSDK_MsgCommiter_Base : public KivoSDK_MsgCommiter_Protocol {
public:
    KivoSDK_MsgCommiter_Base() = default;
    KivoSDK_MsgCommiter_Base(int64_t callbackId, kivo::OptText mainOrder, kivo::OptText subOrder,
                             kivo::OptText arg);

    static std::shared_ptr<KivoSDK_MsgCommiter_Base> initWithCallbackId(int64_t callbackId,
                                                                        kivo::OptText mainOrder,
                                                                        kivo::OptText subOrder,
                                                                        kivo::OptText arg);

    // Both post KivoNotification_MsgCommiter.
    void commitCallbackMsg(const kivo::OptText& msg) override;
    void commitFail(int code, const kivo::OptText& failMsg) override;

    // Subscribes object when it is a KivoSDK_MsgCommiter_Listener; otherwise does nothing.
    static void registerMsgCommiterListener(kivo::Object* object);
    static void unregisterMsgCommiterListener(kivo::Object* object);
    static void sendMsgCommiterListener(const kivo::OptText& mainOrder, const kivo::OptText& subOrder,
                                        int status, const kivo::OptText& result);

    int64_t o_callbackId() const { return callbackId_; }
    const kivo::OptText& o_mainOrder() const { return mainOrder_; }
    const kivo::OptText& o_subOrder() const { return subOrder_; }
    const kivo::OptText& o_arg() const { return arg_; }
    void setO_callbackId(int64_t v) { callbackId_ = v; }
    void setO_mainOrder(kivo::OptText v) { mainOrder_ = std::move(v); }
    void setO_subOrder(kivo::OptText v) { subOrder_ = std::move(v); }
    void setO_arg(kivo::OptText v) { arg_ = std::move(v); }

private:
    int64_t callbackId_ = 0;
    kivo::OptText mainOrder_;
    kivo::OptText subOrder_;
    kivo::OptText arg_;
};
