#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"
#include "platform/foundation/Json.h"
#include "server/BackendRequest.h"

// The "user" handlers (session login, auto-login, token check, binding, deletion, forced login) and
// the "mobile" phone-code handlers: one signed POST on the login service each, answered with the
// backend's result. The server component creates them by class name.

namespace kivo {

// The user id of the last login, for the step reports.
inline constexpr const char* kUserDefaultUserIdKey = "KivoSDK_UserDefault_User_id";

class UserMsgDealer : public KivoSDK_MsgSubDealer_Protocol {
public:
    // What a message is turned into.
    enum class Params {
        args,          // the argument object
        argsForLogin,  // the argument object + "version", "adid", "bind_data_type"
        argsForBind,   // the argument object + "bind_data_type"
        tokenText,     // {"token": the message text itself}
        none,          // {}: the message text is not read
    };

    void p_dealMsgWithSubOrder(const OptText& subOrder, const OptText& msg,
                               const CommiterPtr& commiter) override;

    // The request parameters of a message; nothing after answering 10101 for text that is not a
    // JSON object.
    std::optional<Json> requestParams(const OptText& msg, const CommiterPtr& commiter) const;
    const BackendRequest& request() const { return request_; }

    // After a successful login: the result's "user_id" under kUserDefaultUserIdKey (removed when
    // the result has none) and the whole result in the user record.
    static void recordLoggedInUser(const std::optional<Json>& result);

protected:
    UserMsgDealer(Params params, BackendRequest request) : params_(params), request_(std::move(request)) {}

private:
    const Params params_;
    const BackendRequest request_;
};

}  // namespace kivo

// user/login: the account token for a session; records the user and posts 10204 (10203 on failure).
class KivoSDK_Login_Msg_user_login : public kivo::UserMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Login_Msg_user_login, kivo::UserMsgDealer)
    KivoSDK_Login_Msg_user_login();
    std::string p_getMainOrderStr() override { return "user"; }
    std::string p_getSubOrderStr() override { return "login"; }
    static const kivo::BackendRequest& loginRequest();
    static void loginWithParamDic(const kivo::Json& paramDic, const kivo::CommiterPtr& commiter);
};

// user/autoLogin: a new session for a stored token; records the user and posts 10206 (10205).
class KivoSDK_Login_Msg_user_autoLogin : public kivo::UserMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Login_Msg_user_autoLogin, kivo::UserMsgDealer)
    KivoSDK_Login_Msg_user_autoLogin();
    std::string p_getMainOrderStr() override { return "user"; }
    std::string p_getSubOrderStr() override { return "autoLogin"; }
    static const kivo::BackendRequest& autoLoginRequest();
    static void autoLoginWithParamDic(const kivo::Json& paramDic, const kivo::CommiterPtr& commiter);
};

// user/tokenVerify: answers "1" while the session token holds.
class KivoSDK_Login_Msg_user_tokenVerify : public kivo::UserMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Login_Msg_user_tokenVerify, kivo::UserMsgDealer)
    KivoSDK_Login_Msg_user_tokenVerify();
    std::string p_getMainOrderStr() override { return "user"; }
    std::string p_getSubOrderStr() override { return "tokenVerify"; }
    void tokenVerifyWithParamDic(const kivo::Json& paramDic, const kivo::CommiterPtr& commiter) const;
};

// user/accountBind: binds the account of "account_token" to the user of "token".
class KivoSDK_AccountBind_Msg_account_bind : public kivo::UserMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_AccountBind_Msg_account_bind, kivo::UserMsgDealer)
    KivoSDK_AccountBind_Msg_account_bind();
    std::string p_getMainOrderStr() override { return "user"; }
    std::string p_getSubOrderStr() override { return "accountBind"; }
    void user_BindWithParamDic(const kivo::Json& paramDic, const kivo::CommiterPtr& commiter) const;
};

// user/accountUnBind: releases the account of "account_token" from the user of "token".
class KivoSDK_AccountBind_Msg_account_unBind : public kivo::UserMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_AccountBind_Msg_account_unBind, kivo::UserMsgDealer)
    KivoSDK_AccountBind_Msg_account_unBind();
    std::string p_getMainOrderStr() override { return "user"; }
    std::string p_getSubOrderStr() override { return "accountUnBind"; }
    void user_BindWithParamDic(const kivo::Json& paramDic, const kivo::CommiterPtr& commiter) const;
};

// user/del: asks for the user's deletion.
class KivoSDK_Login_Msg_user_del : public kivo::UserMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Login_Msg_user_del, kivo::UserMsgDealer)
    KivoSDK_Login_Msg_user_del();
    std::string p_getMainOrderStr() override { return "user"; }
    std::string p_getSubOrderStr() override { return "del"; }
    void user_del(const kivo::Json& paramDic, const kivo::CommiterPtr& commiter) const;
};

// user/closeDel: withdraws a pending deletion.
class KivoSDK_Login_Msg_user_closeDel : public kivo::UserMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Login_Msg_user_closeDel, kivo::UserMsgDealer)
    KivoSDK_Login_Msg_user_closeDel();
    std::string p_getMainOrderStr() override { return "user"; }
    std::string p_getSubOrderStr() override { return "closeDel"; }
    void user_closeDel(const kivo::Json& paramDic, const kivo::CommiterPtr& commiter) const;
};

// user/kivoServiceLogin: a forced login with the message text as the token.
class KivoSDK_Login_Msg_user_kivoServiceLogin : public kivo::UserMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Login_Msg_user_kivoServiceLogin, kivo::UserMsgDealer)
    KivoSDK_Login_Msg_user_kivoServiceLogin();
    std::string p_getMainOrderStr() override { return "user"; }
    std::string p_getSubOrderStr() override { return "kivoServiceLogin"; }
    void kivoServiceLoginWithParamDic(const kivo::Json& paramDic, const kivo::CommiterPtr& commiter) const;
};

// mobile/imgCode: a new image code; the message text is not read.
class KivoSDK_Mobile_Msg_mobile_imgCode : public kivo::UserMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Mobile_Msg_mobile_imgCode, kivo::UserMsgDealer)
    KivoSDK_Mobile_Msg_mobile_imgCode();
    std::string p_getMainOrderStr() override { return "mobile"; }
    std::string p_getSubOrderStr() override { return "imgCode"; }
};

// mobile/verifyCode: sends the login SMS code to the phone number of the arguments.
class KivoSDK_Mobile_Msg_mobile_verifyCode : public kivo::UserMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Mobile_Msg_mobile_verifyCode, kivo::UserMsgDealer)
    KivoSDK_Mobile_Msg_mobile_verifyCode();
    std::string p_getMainOrderStr() override { return "mobile"; }
    std::string p_getSubOrderStr() override { return "verifyCode"; }
};

// mobile/verifyCodeByImgCode: the same, with the image code the player typed in the arguments.
class KivoSDK_Mobile_Msg_mobile_verifyCodeByImgCode : public kivo::UserMsgDealer {
    KIVO_DECLARE_CLASS(KivoSDK_Mobile_Msg_mobile_verifyCodeByImgCode, kivo::UserMsgDealer)
    KivoSDK_Mobile_Msg_mobile_verifyCodeByImgCode();
    std::string p_getMainOrderStr() override { return "mobile"; }
    std::string p_getSubOrderStr() override { return "verifyCodeByImgCode"; }
};
