/*
 * Declares one handler class for each "aihelp" message. A handler names its message by a main and
 * a sub order, for example "aihelp" with "showRPA", and does its work in p_dealMsgWithSubOrder,
 * which replies through the commiter it is given.
 */
#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The "aihelp" messages; the AIHelp component creates them by class name.

// aihelp/setUserInfo {"user_id", "user_name", "server_id", "customData", "userTags"}: sets the player.
class KivoSDK_AIHelp_Msg_aihelp_setUserInfo : public KivoSDK_MsgSubDealer_Protocol {
    // Goes together with KIVO_REGISTER_CLASS in the .cpp; creation by class name relies on that
    // pair.
    KIVO_DECLARE_CLASS(KivoSDK_AIHelp_Msg_aihelp_setUserInfo, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "aihelp"; }
    // Part of the message contract with the engine: changing this text changes the message the
    // handler answers to.
    std::string p_getSubOrderStr() override { return "setUserInfo"; }
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// aihelp/cleanUserInfo clears the player; no arguments.
class KivoSDK_AIHelp_Msg_aihelp_cleanUserInfo : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_AIHelp_Msg_aihelp_cleanUserInfo, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "aihelp"; }
    std::string p_getSubOrderStr() override { return "cleanUserInfo"; }
    // Fails with kNotInitialised while the client has not reported a successful start.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// aihelp/showRPA {"entranceId", "welcomeMsg"}: shows the support screen of the entrance.
class KivoSDK_AIHelp_Msg_aihelp_showRPA : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_AIHelp_Msg_aihelp_showRPA, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "aihelp"; }
    std::string p_getSubOrderStr() override { return "showRPA"; }
    // Success means the request was handed to the client, not that the player has seen the screen.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// aihelp/updateLan {"lan"}: sets the support language.
class KivoSDK_AIHelp_Msg_aihelp_updateLan : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_AIHelp_Msg_aihelp_updateLan, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "aihelp"; }
    std::string p_getSubOrderStr() override { return "updateLan"; }
    // A missing or empty "lan" is answered with kResultMissingArg and leaves the language as it
    // was.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};
