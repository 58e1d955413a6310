/*
 * Declares one handler class for each login or user message. A class supplies the main and sub
 * order it answers to and a dealFlow, while BusinessDealer does the parsing and the reply. The
 * constructor argument decides whether a message with an empty "mainOrder" is refused before
 * dealFlow runs.
 */
#pragma once

#include "business/KivoSDK_Business_Dealer.h"

// The kivo handlers of the login, binding, deletion and partner user-information flows.

// kivo/userLogin {"mainOrder", "thirdSDKArg", "params"}: the answer of user/login.
class KivoSDK_Business_Msg_kivo_userLogin : public kivo::BusinessDealer {
    // Passing true to the base means dealFlow can count on a "mainOrder" that passed the emptiness
    // check.
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_userLogin, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_userLogin() : BusinessDealer(true) {}
    // Together with the sub order below this forms the address kivo/userLogin; changing either
    // string changes the message that senders must use.
    std::string p_getMainOrderStr() override { return "kivo"; }
    std::string p_getSubOrderStr() override { return "userLogin"; }

protected:
    // Called by p_dealMsgWithSubOrder in the base, which is final, so a flow cannot bypass the
    // shared checks by overriding that method.
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/userBind {"mainOrder", "isBind", "token", "thirdSDKArg"}: the answer of user/accountBind or
// user/accountUnBind.
class KivoSDK_Business_Msg_kivo_userBind : public kivo::BusinessDealer {
    // The base gets false, so a message without "mainOrder" still reaches dealFlow, and the
    // manager receives an unset provider name.
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_userBind, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_userBind() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    std::string p_getSubOrderStr() override { return "userBind"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/userDel {"isdel", "token"}: the answer of user/del or user/closeDel.
class KivoSDK_Business_Msg_kivo_userDel : public kivo::BusinessDealer {
    // No "mainOrder" is demanded because this flow never reads it; only "token" and "isdel" are
    // passed on.
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_userDel, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_userDel() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    std::string p_getSubOrderStr() override { return "userDel"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/accountLogin {"mainOrder", "thirdSDKArg"}: the answer of accountLogin/<mainOrder>.
class KivoSDK_Business_Msg_kivo_accountLogin : public kivo::BusinessDealer {
    // "mainOrder" is required because it names the provider and becomes part of the order being
    // sent: accountLogin/<mainOrder>.
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_accountLogin, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_accountLogin() : BusinessDealer(true) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    std::string p_getSubOrderStr() override { return "accountLogin"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/thirdUserInfo {"mainOrder", "thirdSDKArg"}: the answer of <mainOrder>/userInfo.
class KivoSDK_Business_Msg_kivo_thirdUserInfo : public kivo::BusinessDealer {
    // Here "mainOrder" is the first half of the order, <mainOrder>/userInfo, so the message could
    // not be addressed without it.
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_thirdUserInfo, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_thirdUserInfo() : BusinessDealer(true) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    std::string p_getSubOrderStr() override { return "thirdUserInfo"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};

// kivo/thirdUserInfoFromCache {"mainOrder"}: the provider's last user information, or 999002.
class KivoSDK_Business_Msg_kivo_thirdUserInfoFromCache : public kivo::BusinessDealer {
    // Unlike kivo/thirdUserInfo, this one passes false: an absent "mainOrder" is not refused with
    // the shared error text but goes to the cache lookup as an unset name.
    KIVO_DECLARE_CLASS(KivoSDK_Business_Msg_kivo_thirdUserInfoFromCache, kivo::BusinessDealer)
    KivoSDK_Business_Msg_kivo_thirdUserInfoFromCache() : BusinessDealer(false) {}
    std::string p_getMainOrderStr() override { return "kivo"; }
    std::string p_getSubOrderStr() override { return "thirdUserInfoFromCache"; }

protected:
    void dealFlow(const kivo::Json& args, KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) override;
};
