#pragma once

#include <optional>

#include "business/KivoSDK_Bridge.h"

// The flows that end in a user-session message: login, binding and deletion. Exactly one of the
// callbacks of each operation runs, once; an exception while the flow starts is reported as
// 999001.
class KivoSDK_Mgr_UserLogin {
public:
    // Account login, then user/login with loginParam (a JSON text) plus "account_token".
    static void req_userLogin(const kivo::OptText& mainOrder, const std::optional<kivo::Json>& loginParam,
                              const std::optional<kivo::Json>& thirdSDKArg, KivoSDK_SucBlock sucBlock,
                              KivoSDK_FailBlock failBlock);
    // Account login, then user/accountBind (isBind) or user/accountUnBind with "token" and
    // "account_token".
    static void req_userAccountBind(bool isBind, const kivo::OptText& mainOrder,
                                    const std::optional<kivo::Json>& thirdSDKArg,
                                    const std::optional<kivo::Json>& userToken, KivoSDK_SucBlock sucBlock,
                                    KivoSDK_FailBlock failBlock);
    // user/del (isDel) or user/closeDel with "token"; no partner step.
    static void req_userDel(const std::optional<kivo::Json>& userToken, bool isDel, KivoSDK_SucBlock sucBlock,
                            KivoSDK_FailBlock failBlock);
};
