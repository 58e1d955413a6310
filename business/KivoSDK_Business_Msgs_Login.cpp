/*
 * Connects the login, binding, deletion and user-information messages to the managers that carry
 * them out. Each dealFlow picks its arguments out of the parsed message, passes them on with the
 * two callbacks and returns; the manager reports the outcome through those callbacks.
 */
#include "business/KivoSDK_Business_Msgs_Login.h"

#include "business/KivoSDK_Mgr_AccountLogin.h"
#include "business/KivoSDK_Mgr_UserLogin.h"
#include "core/tools/BoolValue.h"

using kivo::Json;

// The names registered here are the ones KivoSDK_Business_Cp lists as text, so a class must be
// renamed in both places.
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_userLogin)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_userBind)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_userDel)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_accountLogin)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_thirdUserInfo)
KIVO_REGISTER_CLASS(KivoSDK_Business_Msg_kivo_thirdUserInfoFromCache)

void KivoSDK_Business_Msg_kivo_userLogin::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                   KivoSDK_FailBlock failBlock) {
    // "params" and "thirdSDKArg" are passed as optional JSON of whatever type was sent, while
    // "mainOrder" is turned into text; no field but "mainOrder" is checked before the manager gets
    // it.
    KivoSDK_Mgr_UserLogin::req_userLogin(textValue(args, "mainOrder"), value(args, "params"),
                                         value(args, "thirdSDKArg"), std::move(sucBlock),
                                         std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_userBind::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                  KivoSDK_FailBlock failBlock) {
    // One message serves both directions: boolValue reduces "isBind" to the flag that tells the
    // manager whether to bind or unbind.
    KivoSDK_Mgr_UserLogin::req_userAccountBind(
        kivo::boolValue(value(args, "isBind")), textValue(args, "mainOrder"), value(args, "thirdSDKArg"),
        value(args, "token"), std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_userDel::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                 KivoSDK_FailBlock failBlock) {
    // "isdel" is all lower case in the message, unlike "isBind", and selects between requesting
    // the deletion and cancelling it.
    KivoSDK_Mgr_UserLogin::req_userDel(value(args, "token"), kivo::boolValue(value(args, "isdel")),
                                       std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_accountLogin::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                      KivoSDK_FailBlock failBlock) {
    KivoSDK_Mgr_AccountLogin::req_accountLogin(textValue(args, "mainOrder"), value(args, "thirdSDKArg"),
                                               std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_thirdUserInfo::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                       KivoSDK_FailBlock failBlock) {
    KivoSDK_Mgr_AccountLogin::req_thirdPartyUserInfo(textValue(args, "mainOrder"), value(args, "thirdSDKArg"),
                                                     std::move(sucBlock), std::move(failBlock));
}

void KivoSDK_Business_Msg_kivo_thirdUserInfoFromCache::dealFlow(const Json& args, KivoSDK_SucBlock sucBlock,
                                                                KivoSDK_FailBlock failBlock) {
    // The callbacks are passed without std::move here, so the parameters remain usable after the
    // call, unlike in the flows above.
    KivoSDK_Mgr_AccountLogin::getThirdUserInfoFromCache(textValue(args, "mainOrder"), sucBlock, failBlock);
}
