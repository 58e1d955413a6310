#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// line/userInfo logs the player in with LINE and answers {"access_token", "user_id"}; the
// arguments are ignored. The LINE component creates it by class name.
class KivoSDK_Line_Msg_line_userInfo : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_Line_Msg_line_userInfo, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "line"; }
    std::string p_getSubOrderStr() override { return "userInfo"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};
