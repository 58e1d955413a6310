#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The "facebook" messages; the Facebook component creates them by class name.

#define KIVO_FACEBOOK_DEALER(Class, sub)                                                    \
    class Class : public KivoSDK_MsgSubDealer_Protocol {                                    \
        KIVO_DECLARE_CLASS(Class, KivoSDK_MsgSubDealer_Protocol)                            \
                                                                                            \
        std::string p_getMainOrderStr() override { return "facebook"; }                     \
        std::string p_getSubOrderStr() override { return sub; }                             \
        void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg, \
                                   const kivo::CommiterPtr& commiter) override;             \
    };

// facebook/userInfo: the Facebook login; arguments ignored.
KIVO_FACEBOOK_DEALER(KivoSDK_FacebookLogin_Msg_facebook_userInfo, "userInfo")
// facebook/purchaseEvent {"revenue", "currency", ...}: a purchase app event.
KIVO_FACEBOOK_DEALER(KivoSDK_Facebook_Msg_facebook_purchaseEvent, "purchaseEvent")
// facebook/customEvent {"event_key", ...}: a named app event.
KIVO_FACEBOOK_DEALER(KivoSDK_Facebook_Msg_facebook_customEvent, "customEvent")
// facebook/shareImg {"img_path", "fb_channle"}.
KIVO_FACEBOOK_DEALER(KivoSDK_Facebook_Msg_facebook_shareImg, "shareImg")
// facebook/shareLink {"link", "link_show", "fb_channle"}.
KIVO_FACEBOOK_DEALER(KivoSDK_Facebook_Msg_facebook_shareLink, "shareLink")

#undef KIVO_FACEBOOK_DEALER
