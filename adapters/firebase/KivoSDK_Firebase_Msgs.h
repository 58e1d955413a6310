#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The "firebase" messages; the component creates them by class name.

// firebase/purchaseEvent any keys: the analytics event "purchase"; "购买事件上报成功"; 10101, 60203.
class KivoSDK_Firebase_Msg_firebase_purchaseEvent : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Firebase_Msg_firebase_purchaseEvent, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "firebase"; }
    std::string p_getSubOrderStr() override { return "purchaseEvent"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// firebase/customEvent {"event_key", ...}: the named analytics event; 10101, 10102, 60204.
class KivoSDK_Firebase_Msg_firebase_customEvent : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Firebase_Msg_firebase_customEvent, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "firebase"; }
    std::string p_getSubOrderStr() override { return "customEvent"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// firebase/setUserId {"user_id"}: the crash reports' user id; 10101, 10102.
class KivoSDK_Firebase_Msg_firebase_setUserId : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Firebase_Msg_firebase_setUserId, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "firebase"; }
    std::string p_getSubOrderStr() override { return "setUserId"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// firebase/setCustomKey {"key_value": JSON text of an object}: the crash reports' custom keys; 10101, 10102.
class KivoSDK_Firebase_Msg_firebase_setCustomKey : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Firebase_Msg_firebase_setCustomKey, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "firebase"; }
    std::string p_getSubOrderStr() override { return "setCustomKey"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// firebase/customLog {"mes"}: a line of the crash reports' log; 10101, 10102.
class KivoSDK_Firebase_Msg_firebase_customLog : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Firebase_Msg_firebase_customLog, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "firebase"; }
    std::string p_getSubOrderStr() override { return "customLog"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// firebase/customExc {"mes"}: a non-fatal exception under the device id; 10101, 10102.
class KivoSDK_Firebase_Msg_firebase_customExc : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Firebase_Msg_firebase_customExc, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "firebase"; }
    std::string p_getSubOrderStr() override { return "customExc"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};
