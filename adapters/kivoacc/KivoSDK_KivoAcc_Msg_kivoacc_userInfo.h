#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// kivoacc/userInfo {any keys, copied into the page data}: the account centre's user information
// once the player has logged in there; 10101, 40702, 40703, 40704.
class KivoSDK_KivoAcc_Msg_kivoacc_userInfo : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_KivoAcc_Msg_kivoacc_userInfo, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "kivoacc"; }
    std::string p_getSubOrderStr() override { return "userInfo"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};
