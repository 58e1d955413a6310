/*
 * Declares one handler class for each appsflyer message; the main order and sub order that a class
 * returns are the address of its message. The handlers hold no state of their own and pass the
 * work to the processor.
 */
#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The "appsflyer" messages; the component creates them by class name.

// appsflyer/purchaseEvent {"revenue", "currency", "kivo_order_id", "goods_id", "app_order_id", ...}: the
// event "af_purchase"; "appsflyer 购买事件上报成功"; 10101, 60303.
class KivoSDK_Appsflyer_Msg_appsflyer_purchaseEvent : public KivoSDK_MsgSubDealer_Protocol {
    // The declaration needs its KIVO_REGISTER_CLASS line in the source file, and the class its
    // place in the registerDealers list of KivoSDK_Appsflyer_Cp.
    KIVO_DECLARE_CLASS(KivoSDK_Appsflyer_Msg_appsflyer_purchaseEvent, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "appsflyer"; }
    // Part of the message interface: changing this text changes the message callers must send.
    std::string p_getSubOrderStr() override { return "purchaseEvent"; }
    // A missing argument object ends the handling before anything is reported.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// appsflyer/customEvent {"event_key", ...}: the named event; 10101, 10102, 60304.
class KivoSDK_Appsflyer_Msg_appsflyer_customEvent : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Appsflyer_Msg_appsflyer_customEvent, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "appsflyer"; }
    std::string p_getSubOrderStr() override { return "customEvent"; }
    // Needs a non-empty "event_key" that does not contain "purchase"; both checks run before the
    // client is called.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// appsflyer/uid: the client's own user id.
class KivoSDK_Appsflyer_Msg_appsflyer_uid : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Appsflyer_Msg_appsflyer_uid, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "appsflyer"; }
    std::string p_getSubOrderStr() override { return "uid"; }
    // Uses neither subOrder nor msg, and the id is read from the client within the call.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};
