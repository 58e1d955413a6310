/*
 * Turns a partner login into a backend account login and remembers what the partner said about the
 * user. A login first asks the partner for its user information and passes that answer on to the
 * backend, while a guest goes straight to the backend. Successful partner answers are kept by
 * provider in one mutex-protected map, from which later lookups are served without asking the
 * partner again.
 */
#include "business/KivoSDK_Mgr_AccountLogin.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::OptText;

KivoSDK_Mgr_AccountLogin::UserInfoCache& KivoSDK_Mgr_AccountLogin::cache() {
    static UserInfoCache* c = new UserInfoCache();
    return *c;
}

void KivoSDK_Mgr_AccountLogin::req_accountLogin(const OptText& mainOrder,
                                                const std::optional<Json>& thirdSDKArg,
                                                KivoSDK_SucBlock sucBlock, KivoSDK_FailBlock failBlock) {
    // A missing provider does not equal "guest", so it takes the partner path below.
    if (mainOrder == kGuest) {
        KivoSDK_Bridge::CallKivoSDK(std::string("accountLogin"), mainOrder, Json::object(),
                                    std::move(sucBlock), std::move(failBlock));
        return;
    }
    req_thirdPartyUserInfo(
        mainOrder, thirdSDKArg,
        [mainOrder, sucBlock, failBlock](const OptText& userInfo) {
            KivoSDK_Bridge::CallKivoSDK(std::string("accountLogin"), mainOrder, userInfo, sucBlock,
                                        failBlock);
        },
        failBlock);
}

void KivoSDK_Mgr_AccountLogin::req_thirdPartyUserInfo(const OptText& mainOrder,
                                                      const std::optional<Json>& thirdSDKArg,
                                                      KivoSDK_SucBlock sucBlock,
                                                      KivoSDK_FailBlock failBlock) {
    KivoSDK_Bridge::CallKivoSDK(
        mainOrder, std::string("userInfo"), thirdSDKArg,
        [mainOrder, sucBlock = std::move(sucBlock)](const OptText& userInfo) {
            // Runs before the lock is taken, so a callback that reads the cache cannot deadlock;
            // it still finds the previous answer there, if one exists.
            if (sucBlock) sucBlock(userInfo);
            if (!mainOrder) return;
            UserInfoCache& c = cache();
            std::lock_guard lock(c.mutex);
            c.answers[*mainOrder] = userInfo;
        },
        std::move(failBlock));
}

void KivoSDK_Mgr_AccountLogin::getThirdUserInfoFromCache(const OptText& mainOrder,
                                                         const KivoSDK_SucBlock& sucBlock,
                                                         const KivoSDK_FailBlock& failBlock) {
    // Two levels of optional: the outer one tells whether the provider has an entry, the inner one
    // may be empty because a partner can succeed without a text.
    std::optional<OptText> cached;
    if (mainOrder) {
        UserInfoCache& c = cache();
        std::lock_guard lock(c.mutex);
        auto it = c.answers.find(*mainOrder);
        if (it != c.answers.end()) cached = it->second;
    }
    if (cached) {
        if (sucBlock) sucBlock(*cached);
        return;
    }
    if (failBlock) failBlock(999002, "应用未获取" + kivo::orNull(mainOrder) + "第三方用户数据");
}

void KivoSDK_Mgr_AccountLogin::resetForTesting() {
    UserInfoCache& c = cache();
    std::lock_guard lock(c.mutex);
    c.answers.clear();
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Flow, [] { KivoSDK_Mgr_AccountLogin::resetForTesting(); });
