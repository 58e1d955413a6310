#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "adapters/storekit/KivoSDK_AppleOrder_Model.h"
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
    // failMsg is the failure's text; a refusal by the backend carries its status JSON {"code", ...}.
    void verityFailCallbackWithErrCode(int code, const kivo::OptText& failMsg = std::nullopt);
    // True when the backend answered and refused the order (30301 with a backend code other
    // than the signature time-out); false for transport and routing failures.
    static bool backendRefused(int code, const kivo::OptText& failMsg);

    std::optional<std::vector<KivoSDK_AppleOrder_Model::Ptr>> o_unFinishOrders() const;
    KivoSDK_AppleOrder_Model::Ptr o_curVerityOrder() const;
    // No list loaded and no order under verification, as in a new process, for tests that share
    // one process.
    void resetForTesting();

    static constexpr double kStartDelay = 8.0;
    static constexpr int64_t kMaxAgeSeconds = 604800;
    static constexpr int64_t kCallbackId = 999;
    static constexpr int kBackendRefused = 30301;
    static constexpr int64_t kSignTimeOut = 10022;

private:
    KivoSDK_ApplePay_Check_UnFinishOrder() = default;

    // The list is loaded on the main thread and walked on the threads answers arrive on.
    mutable std::mutex mutex_;
    std::optional<std::vector<KivoSDK_AppleOrder_Model::Ptr>> unFinishOrders_;
    KivoSDK_AppleOrder_Model::Ptr curVerityOrder_;
};

// The reply object of one recovered order's verification: tells the check, then answers as the
// base does (which only posts KivoNotification_MsgCommiter).
class KivoSDK_ApplePay_Check_UnFinishOrder_MsgCommiter : public KivoSDK_MsgCommiter_Base {
public:
    using KivoSDK_MsgCommiter_Base::KivoSDK_MsgCommiter_Base;

    void commitCallbackMsg(const kivo::OptText& msg) override;
    void commitFail(int code, const kivo::OptText& failMsg) override;
};
