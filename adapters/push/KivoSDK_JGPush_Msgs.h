/*
 * Declares one handler class for each jgPush request. A handler names its route with a main and a
 * sub order, and receives the message text and a commiter in p_dealMsgWithSubOrder. The handlers
 * hold no state; what lasts between messages lives in the push processor and in
 * KivoSDK_Notification. The sub order strings are the contract with the sender, so changing one
 * breaks the callers that use it.
 */
#pragma once

#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"

// The "jgPush" messages; the push component creates them by class name.

// jgPush/local: {"title", "subTitle", "body", "timeInterval", "userInfo"}: schedules a local notification;
// answers its identifier.
class KivoSDK_JGPush_Msg_jgPush_local : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_JGPush_Msg_jgPush_local, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "jgPush"; }
    std::string p_getSubOrderStr() override { return "local"; }
    // Fails with 80402 before the local notifications have started, 10102 when the title or body
    // is blank, 80403 without permission and 80410 when the platform refuses the request. The
    // checks run in that order, so only the first problem is reported.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// jgPush/removeLocal: the message is the identifier; blank removes every pending local notification.
class KivoSDK_JGPush_Msg_jgPush_removeLocal : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_JGPush_Msg_jgPush_removeLocal, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "jgPush"; }
    std::string p_getSubOrderStr() override { return "removeLocal"; }
    // Takes the identifier that jgPush/local answered, as plain text and not as JSON. Fails with
    // 80402 before the start and 80404 when the removal throws.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// jgPush/addTags: {"tags": [texts]}: adds the valid tags.
class KivoSDK_JGPush_Msg_jgPush_addTags : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_JGPush_Msg_jgPush_addTags, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "jgPush"; }
    std::string p_getSubOrderStr() override { return "addTags"; }
    // Entries that are not texts are dropped and duplicates merged before the client filters the
    // rest. A missing "tags" array answers 10102; an error from the client answers 80406.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// jgPush/deleteTags: {"tags": [texts]}: deletes the valid tags.
class KivoSDK_JGPush_Msg_jgPush_deleteTags : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_JGPush_Msg_jgPush_deleteTags, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "jgPush"; }
    std::string p_getSubOrderStr() override { return "deleteTags"; }
    // Reads "tags" by the same rules as addTags; an error from the client answers 80407.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// jgPush/getTags: answers {"tags": [texts]}.
class KivoSDK_JGPush_Msg_jgPush_getTags : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_JGPush_Msg_jgPush_getTags, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "jgPush"; }
    std::string p_getSubOrderStr() override { return "getTags"; }
    // Ignores the message. The tags are asked from the client each time and not kept here; an
    // error answers 80409.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// jgPush/setUserLan: the message is the language.
class KivoSDK_JGPush_Msg_jgPush_setUserLan : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_JGPush_Msg_jgPush_setUserLan, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "jgPush"; }
    std::string p_getSubOrderStr() override { return "setUserLan"; }
    // A blank message answers 10102 without reaching the client, and an error from the client
    // answers 80408.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// jgPush/regid: answers the registration id.
class KivoSDK_JGPush_Msg_jgPush_regid : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_JGPush_Msg_jgPush_regid, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "jgPush"; }
    std::string p_getSubOrderStr() override { return "regid"; }
    // Ignores the message; an error from the client answers 80405 with its result code in the
    // text.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// jgPush/cleanTags: deletes every tag.
class KivoSDK_JGPush_Msg_jgPush_cleanTags : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_JGPush_Msg_jgPush_cleanTags, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "jgPush"; }
    std::string p_getSubOrderStr() override { return "cleanTags"; }
    // Ignores the message, so a "tags" array sent with it does not narrow the deletion. It shares
    // failure code 80407 with deleteTags; only the success texts differ.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};

// jgPush/checkPermission: answers "1" when notifications are authorised, else "0".
class KivoSDK_JGPush_Msg_jgPush_checkPermission : public KivoSDK_MsgSubDealer_Protocol {
    KIVO_DECLARE_CLASS(KivoSDK_JGPush_Msg_jgPush_checkPermission, KivoSDK_MsgSubDealer_Protocol)

    std::string p_getMainOrderStr() override { return "jgPush"; }
    std::string p_getSubOrderStr() override { return "checkPermission"; }
    // Has no failure answer and does not need the local notifications to have started, since it
    // only reads the platform's settings.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;
};
