#include "server/KivoSDK_User_Msgs.h"

#include "core/KivoSDK_Mgr_UserInfo.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/foundation/UserDefaults.h"

using kivo::BackendRequest;
using kivo::CommiterPtr;
using kivo::Json;
using kivo::OptText;
using Params = kivo::UserMsgDealer::Params;

KIVO_REGISTER_CLASS(KivoSDK_Login_Msg_user_login)
KIVO_REGISTER_CLASS(KivoSDK_Login_Msg_user_autoLogin)
KIVO_REGISTER_CLASS(KivoSDK_Login_Msg_user_tokenVerify)
KIVO_REGISTER_CLASS(KivoSDK_AccountBind_Msg_account_bind)
KIVO_REGISTER_CLASS(KivoSDK_AccountBind_Msg_account_unBind)
KIVO_REGISTER_CLASS(KivoSDK_Login_Msg_user_del)
KIVO_REGISTER_CLASS(KivoSDK_Login_Msg_user_closeDel)
KIVO_REGISTER_CLASS(KivoSDK_Login_Msg_user_kivoServiceLogin)
KIVO_REGISTER_CLASS(KivoSDK_Mobile_Msg_mobile_imgCode)
KIVO_REGISTER_CLASS(KivoSDK_Mobile_Msg_mobile_verifyCode)
KIVO_REGISTER_CLASS(KivoSDK_Mobile_Msg_mobile_verifyCodeByImgCode)

namespace {

constexpr int kUserRefusedCode = 30301;
constexpr int kCodeRefusedCode = 30304;

BackendRequest loginServiceRequest(int32_t api, int refusedCode, const char* statusPrefix,
                                   const char* transportPrefix) {
    BackendRequest request;
    request.service = ESeviceType::loginUrl;
    request.api = api;
    request.refusedCode = refusedCode;
    request.statusPrefix = statusPrefix;
    request.transportPrefix = transportPrefix;
    return request;
}

// The two logins record the user before their event; the event carries the result with its
// credentials scrubbed (BackendRequest scrubs every event text).
BackendRequest sessionLoginRequest(int32_t api, const char* statusPrefix, const char* transportPrefix,
                                   int successEvent, int failEvent) {
    BackendRequest request = loginServiceRequest(api, kUserRefusedCode, statusPrefix, transportPrefix);
    request.afterAnswer = [](const KivoSDK_PhpApi_Reponse& reponse) {
        kivo::UserMsgDealer::recordLoggedInUser(reponse.o_result_dic);
    };
    request.successEvent = successEvent;
    request.refusedEvent = failEvent;
    request.transportEvent = failEvent;
    return request;
}

}  // namespace

namespace kivo {

void UserMsgDealer::p_dealMsgWithSubOrder(const OptText&, const OptText& msg, const CommiterPtr& commiter) {
    if (auto params = requestParams(msg, commiter)) request_.send(*params, commiter);
}

std::optional<Json> UserMsgDealer::requestParams(const OptText& msg, const CommiterPtr& commiter) const {
    switch (params_) {
        case Params::tokenText:
            return Json{{"token", msg.value_or("")}};
        case Params::none:
            return Json::object();
        default:
            break;
    }
    // A copy: the sender's object stays as it was.
    std::optional<Json> params = kivo::argumentObject(msg, commiter);
    if (!params) return std::nullopt;
    if (params_ == Params::argsForLogin) {
        (*params)["version"] = KivoSDK_Tool_SysInfo::getAppVersion().value_or("");
        (*params)["adid"] = KivoSDK_Tool_SysInfo::getUUID();
    }
    if (params_ == Params::argsForLogin || params_ == Params::argsForBind)
        (*params)["bind_data_type"] = "list";
    return params;
}

void UserMsgDealer::recordLoggedInUser(const std::optional<Json>& result) {
    auto userId = KivoSDK_Tool::getValueFromDicWithDic(result, "user_id");
    auto& defaults = UserDefaults::standardUserDefaults();
    if (userId && !userId->is_null()) {
        defaults.setObject(*userId, kUserDefaultUserIdKey);
    } else {
        defaults.removeObjectForKey(kUserDefaultUserIdKey);
    }
    KivoSDK_Mgr_UserInfo::ShareInstance().setKivoUserInfo(result);
}

}  // namespace kivo

const BackendRequest& KivoSDK_Login_Msg_user_login::loginRequest() {
    static const BackendRequest request =
        sessionLoginRequest(2, "【用户登录-失败", "【用户登录-失败】 reason:", 10204, 10203);
    return request;
}

KivoSDK_Login_Msg_user_login::KivoSDK_Login_Msg_user_login()
    : UserMsgDealer(Params::argsForLogin, loginRequest()) {}

void KivoSDK_Login_Msg_user_login::loginWithParamDic(const Json& paramDic, const CommiterPtr& commiter) {
    loginRequest().send(paramDic, commiter);
}

const BackendRequest& KivoSDK_Login_Msg_user_autoLogin::autoLoginRequest() {
    static const BackendRequest request =
        sessionLoginRequest(3, "【用户自动登录-失败】", "【用户自动登录-失败】 reason:", 10206, 10205);
    return request;
}

KivoSDK_Login_Msg_user_autoLogin::KivoSDK_Login_Msg_user_autoLogin()
    : UserMsgDealer(Params::argsForLogin, autoLoginRequest()) {}

void KivoSDK_Login_Msg_user_autoLogin::autoLoginWithParamDic(const Json& paramDic,
                                                             const CommiterPtr& commiter) {
    autoLoginRequest().send(paramDic, commiter);
}

namespace {

BackendRequest tokenVerifyRequest() {
    BackendRequest request = loginServiceRequest(4, kUserRefusedCode, "【token校验-失败】",
                                                 "【token校验-失败】请求服务端异常。 reason:");
    // The result is not passed on: the answer only says the token holds.
    request.answer = [](const KivoSDK_PhpApi_Reponse&) { return OptText("1"); };
    return request;
}

}  // namespace

KivoSDK_Login_Msg_user_tokenVerify::KivoSDK_Login_Msg_user_tokenVerify()
    : UserMsgDealer(Params::args, tokenVerifyRequest()) {}

void KivoSDK_Login_Msg_user_tokenVerify::tokenVerifyWithParamDic(const Json& paramDic,
                                                                 const CommiterPtr& commiter) const {
    request().send(paramDic, commiter);
}

KivoSDK_AccountBind_Msg_account_bind::KivoSDK_AccountBind_Msg_account_bind()
    : UserMsgDealer(Params::argsForBind, loginServiceRequest(5, kUserRefusedCode, "【账号绑定-失败】",
                                                             "【账号绑定-失败】请求服务端异常。 reason:")) {}

void KivoSDK_AccountBind_Msg_account_bind::user_BindWithParamDic(const Json& paramDic,
                                                                 const CommiterPtr& commiter) const {
    request().send(paramDic, commiter);
}

KivoSDK_AccountBind_Msg_account_unBind::KivoSDK_AccountBind_Msg_account_unBind()
    : UserMsgDealer(Params::argsForBind, loginServiceRequest(6, kUserRefusedCode, "【账号解绑-失败】",
                                                             "【账号解绑-失败】请求服务端异常。 reason:")) {}

void KivoSDK_AccountBind_Msg_account_unBind::user_BindWithParamDic(const Json& paramDic,
                                                                   const CommiterPtr& commiter) const {
    request().send(paramDic, commiter);
}

KivoSDK_Login_Msg_user_del::KivoSDK_Login_Msg_user_del()
    : UserMsgDealer(Params::args, loginServiceRequest(7, kUserRefusedCode, "【用户注销-失败】",
                                                      "【用户注销-失败】请求服务端异常。 reason:")) {}

void KivoSDK_Login_Msg_user_del::user_del(const Json& paramDic, const CommiterPtr& commiter) const {
    request().send(paramDic, commiter);
}

KivoSDK_Login_Msg_user_closeDel::KivoSDK_Login_Msg_user_closeDel()
    : UserMsgDealer(Params::args, loginServiceRequest(8, kUserRefusedCode, "【用户取消注销-失败】",
                                                      "【用户取消注销-失败】请求服务端异常.reason:")) {}

void KivoSDK_Login_Msg_user_closeDel::user_closeDel(const Json& paramDic, const CommiterPtr& commiter) const {
    request().send(paramDic, commiter);
}

KivoSDK_Login_Msg_user_kivoServiceLogin::KivoSDK_Login_Msg_user_kivoServiceLogin()
    : UserMsgDealer(Params::tokenText, loginServiceRequest(9, kUserRefusedCode, "【kivo用户强登-失败】",
                                                           "【kivo用户强登-失败】请求服务端异常。 reason:")) {
}

void KivoSDK_Login_Msg_user_kivoServiceLogin::kivoServiceLoginWithParamDic(
    const Json& paramDic, const CommiterPtr& commiter) const {
    request().send(paramDic, commiter);
}

KivoSDK_Mobile_Msg_mobile_imgCode::KivoSDK_Mobile_Msg_mobile_imgCode()
    : UserMsgDealer(Params::none, loginServiceRequest(37, kCodeRefusedCode, "【获取图片验证码-失败】",
                                                      "【获取图片验证码-失败】请求服务端异常。 reason:")) {}

KivoSDK_Mobile_Msg_mobile_verifyCode::KivoSDK_Mobile_Msg_mobile_verifyCode()
    : UserMsgDealer(Params::args,
                    loginServiceRequest(36, kCodeRefusedCode, "【发送手机登录验证码-失败】",
                                        "【发送手机登录验证码-失败】请求服务端异常。 reason:")) {}

KivoSDK_Mobile_Msg_mobile_verifyCodeByImgCode::KivoSDK_Mobile_Msg_mobile_verifyCodeByImgCode()
    : UserMsgDealer(
          Params::args,
          loginServiceRequest(36, kCodeRefusedCode, "【发送手机登录验证码(通过图片验证码)-失败】",
                              "【发送手机登录验证码(通过图片验证码)-失败】请求服务端异常。 reason:")) {}
