#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adapters/storekit/KivoSDK_AppleOrder_Model.h"
#include "core/routing/BackendReplyWitness.h"
#include "core/routing/KivoSDK_MsgCommiter_Base.h"

// The recovery of unverified orders at launch: 8 s after launch the archived orders go, one at a
// time, to the backend's receipt verification (orderVerify/apple); an archive is deleted once it is
// verified, or when the backend refused it and it is older than seven days.
class KivoSDK_ApplePay_Check_UnFinishOrder {
public:
    static KivoSDK_ApplePay_Check_UnFinishOrder& shareInstance();

    void checkUnFinishOrder();
    void startVerity();
    static void autoReceiptLeakVerify(const KivoSDK_AppleOrder_Model::Ptr& record);
    void verifySucCallback(const kivo::OptText& orderId);
    // refusedByBackend: the backend answered and definitely refused the order (definiteRefusal).
    void verityFailCallbackWithErrCode(int code, bool refusedByBackend = false);
    // A definite refusal: an HTTP status of 200 to 299 and a whole-number reply code other than 0
    // (the server's failure), 200 and the signature time-out. A server error, a "come back later",
    // a wrong address or a proxy's page, or a reply without such a code is no answer about the order.
    static bool definiteRefusal(long httpStatus, std::optional<int64_t> code);

    std::optional<std::vector<KivoSDK_AppleOrder_Model::Ptr>> o_unFinishOrders() const;
    KivoSDK_AppleOrder_Model::Ptr o_curVerityOrder() const;
    // No list loaded and no order under verification, as in a new process, for tests that share
    // one process.
    void resetForTesting();

    static constexpr double kStartDelay = 8.0;
    static constexpr int64_t kMaxAgeSeconds = 604800;
    static constexpr int64_t kCallbackId = 999;
    static constexpr int64_t kServerFailCode = 0;
    static constexpr int64_t kSuccessCode = 200;
    static constexpr int64_t kSignTimeOut = 10022;

private:
    KivoSDK_ApplePay_Check_UnFinishOrder() = default;
    void deleteArchive(const KivoSDK_AppleOrder_Model::Ptr& record, const kivo::OptText& orderId);

    // The list is loaded on the main thread and walked on the threads answers arrive on.
    mutable std::mutex mutex_;
    std::optional<std::vector<KivoSDK_AppleOrder_Model::Ptr>> unFinishOrders_;
    KivoSDK_AppleOrder_Model::Ptr curVerityOrder_;
    // The file each loaded record was read from: an archive need not be named by its order id.
    std::map<KivoSDK_AppleOrder_Model::Ptr, std::string> files_;
};

// The reply object of one recovered order's verification: tells the check, then answers as the
// base does (which only posts KivoNotification_MsgCommiter). It hears how the backend answered.
class KivoSDK_ApplePay_Check_UnFinishOrder_MsgCommiter : public KivoSDK_MsgCommiter_Base,
                                                         public kivo::BackendReplyWitness {
public:
    using KivoSDK_MsgCommiter_Base::KivoSDK_MsgCommiter_Base;

    void commitCallbackMsg(const kivo::OptText& msg) override;
    void commitFail(int code, const kivo::OptText& failMsg) override;
    void backendReplied(long httpStatus, std::optional<int64_t> code) override;

private:
    std::atomic<bool> refused_{false};
};
