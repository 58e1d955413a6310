#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The "facebook" messages; the Facebook component creates them by class name.

// facebook/userInfo: the Facebook login; arguments ignored.
class KivoSDK_FacebookLogin_Msg_facebook_userInfo : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_FacebookLogin_Msg_facebook_userInfo, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "facebook"; }
    std::string p_getSubOrderStr() override { return "userInfo"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// facebook/purchaseEvent {"revenue", "currency", ...}: a purchase app event.
class KivoSDK_Facebook_Msg_facebook_purchaseEvent : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Facebook_Msg_facebook_purchaseEvent, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "facebook"; }
    std::string p_getSubOrderStr() override { return "purchaseEvent"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// facebook/customEvent {"event_key", ...}: a named app event.
class KivoSDK_Facebook_Msg_facebook_customEvent : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Facebook_Msg_facebook_customEvent, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "facebook"; }
    std::string p_getSubOrderStr() override { return "customEvent"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// facebook/shareImg {"img_path", "fb_channle"}.
class KivoSDK_Facebook_Msg_facebook_shareImg : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Facebook_Msg_facebook_shareImg, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "facebook"; }
    std::string p_getSubOrderStr() override { return "shareImg"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// facebook/shareLink {"link", "link_show", "fb_channle"}.
class KivoSDK_Facebook_Msg_facebook_shareLink : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Facebook_Msg_facebook_shareLink, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "facebook"; }
    std::string p_getSubOrderStr() override { return "shareLink"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};
