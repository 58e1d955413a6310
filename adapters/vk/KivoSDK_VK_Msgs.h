#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The "vk" messages.

// vk/userInfo logs the player in with VK and answers {"access_token", "user_id"}; the arguments
// are ignored.
class KivoSDK_VK_Msg_vk_userInfo : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_VK_Msg_vk_userInfo, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "vk"; }
    std::string p_getSubOrderStr() override { return "userInfo"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// vk/share {"text" (required), "img_path", "link_url", "link_show"} opens VK's share dialog.
class KivoSDK_VK_Msg_vk_share : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_VK_Msg_vk_share, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "vk"; }
    std::string p_getSubOrderStr() override { return "share"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};
