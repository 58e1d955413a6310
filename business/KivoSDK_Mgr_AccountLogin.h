#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "business/KivoSDK_Bridge.h"

// The partner login and the backend account login, and the cache of the partners' user
// information. Exactly one of the callbacks of each operation runs, once.
class KivoSDK_Mgr_AccountLogin {
public:
    // "guest": accountLogin/guest only. Any other provider: <provider>/userInfo, then
    // accountLogin/<provider> with that answer. Success: the account-login answer.
    static void req_accountLogin(const kivo::OptText& mainOrder, const std::optional<kivo::Json>& thirdSDKArg,
                                 KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock);
    // <provider>/userInfo; a success is cached under the provider after the callback ran.
    static void req_thirdPartyUserInfo(const kivo::OptText& mainOrder,
                                       const std::optional<kivo::Json>& thirdSDKArg,
                                       KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock);
    // The provider's last user information of this process, or 999002; answers at once.
    static void getThirdUserInfoFromCache(const kivo::OptText& mainOrder, const KivoSDK_SucBlock& sucBlock,
                                          const KivoSDK_FailBlock& failBlock);

    static constexpr const char* kGuest = "guest";

    // Forgets every cached answer, as in a new process.
    static void resetForTesting();

private:
    // Written where a partner answers (often the main thread), read on the engine's thread.
    struct UserInfoCache {
        std::mutex mutex;
        std::map<std::string, kivo::OptText, std::less<>> answers;
    };
    // Lives until the process ends: answers may still arrive while it exits.
    static UserInfoCache& cache();
};
