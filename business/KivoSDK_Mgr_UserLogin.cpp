/*
 * Carries out login, account binding and account deletion against the backend's user messages.
 * Login and binding first obtain an account token through the account login, then send it on with
 * the caller's own data; deletion needs just the user token. The two tokens differ:
 * "account_token" comes out of the account login, while "token" is supplied by the caller.
 */
#include "business/KivoSDK_Mgr_UserLogin.h"

#include "business/KivoSDK_Mgr_AccountLogin.h"
#include "business/KivoSDK_Mgr_Guard.h"
#include "core/tools/KivoSDK_Tool.h"

using kivo::Json;
using kivo::OptText;

namespace {

// Reads the token from the account-login answer, which arrives as a JSON text and has to be parsed
// first.
std::optional<Json> accountToken(const OptText& accountLoginAnswer) {
    return KivoSDK_Tool::getValueFromDicWithDic(KivoSDK_Tool::getJsonWithStr(accountLoginAnswer),
                                                "account_token");
}

}  // namespace

void KivoSDK_Mgr_UserLogin::req_userLogin(const OptText& mainOrder, const std::optional<Json>& loginParam,
                                          const std::optional<Json>& thirdSDKArg, KivoSDK_SucBlock sucBlock,
                                          KivoSDK_FailBlock failBlock) {
    // This name appears in the error text: an exception with the reason "x" is reported as
    // "reqUserLogin 请求异常，reason:x".
    kivo::guardedFlowStart("reqUserLogin", failBlock, [&] {
        KivoSDK_Mgr_AccountLogin::req_accountLogin(
            mainOrder, thirdSDKArg,
            [loginParam, sucBlock, failBlock](const OptText& answer) {
                Json params = KivoSDK_Bridge::addNewParamWithOldValueInfo(
                    loginParam, std::string("account_token"), accountToken(answer));
                KivoSDK_Bridge::CallKivoSDK(std::string("user"), std::string("login"), params, sucBlock,
                                            failBlock);
            },
            failBlock);
    });
}

void KivoSDK_Mgr_UserLogin::req_userAccountBind(bool isBind, const OptText& mainOrder,
                                                const std::optional<Json>& thirdSDKArg,
                                                const std::optional<Json>& userToken,
                                                KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) {
    kivo::guardedFlowStart("reqUserAccountBind", failBlock, [&] {
        KivoSDK_Mgr_AccountLogin::req_accountLogin(
            mainOrder, thirdSDKArg,
            [isBind, userToken, sucBlock, failBlock](const OptText& answer) {
                // The account login runs for unbinding as well, so the user must pass the
                // partner's login in both directions.
                Json params = {{"token", KivoSDK_Tool::isEntiyWithKey(userToken)},
                               {"account_token", KivoSDK_Tool::isEntiyWithKey(accountToken(answer))}};
                KivoSDK_Bridge::CallKivoSDK(std::string("user"),
                                            std::string(isBind ? "accountBind" : "accountUnBind"), params,
                                            sucBlock, failBlock);
            },
            failBlock);
    });
}

void KivoSDK_Mgr_UserLogin::req_userDel(const std::optional<Json>& userToken, bool isDel,
                                        KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) {
    kivo::guardedFlowStart("reqUserDel", failBlock, [&] {
        Json params = {{"token", KivoSDK_Tool::isEntiyWithKey(userToken)}};
        // With isDel false the message is user/closeDel, which takes the same token.
        KivoSDK_Bridge::CallKivoSDK(std::string("user"), std::string(isDel ? "del" : "closeDel"), params,
                                    std::move(sucBlock), failBlock);
    });
}
