#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The "ump" messages; the consent component creates them by class name. Neither reads its msg.

// ump/show: presents the privacy options form; "展示成功" once it closed without an error, else 80502
// with the error.
class KivoSDK_UMP_Msg_ump_show : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_UMP_Msg_ump_show, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "ump"; }
    std::string p_getSubOrderStr() override { return "show"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;

    static constexpr int kFailCode = 80502;
};

// ump/isPrivacy: "1" when the privacy options must be offered, else "0".
class KivoSDK_UMP_Msg_ump_isPrivacy : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_UMP_Msg_ump_isPrivacy, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "ump"; }
    std::string p_getSubOrderStr() override { return "isPrivacy"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};
