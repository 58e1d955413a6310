#include "adapters/storekit/KivoSDK_ApplePay_Check_UnFinishOrder.h"

#include <algorithm>

#include "core/KivoSDK.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Date.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::OptText;

namespace {

std::string unverifiedText(const KivoSDK_AppleOrder_Model& r) {
    return "【苹果支付-支付-成功-未验证】 订单信息：sku_id-> " + kivo::orNull(r.productId) + ",order_id->" +
           kivo::orNull(r.order_id) + ",timestamp->" + kivo::orNull(r.timestamp);
}

// Decimal digits, blanks around them allowed: a time stamp that can be read.
bool isWholeNumber(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return false;
    const size_t last = text.find_last_not_of(" \t");
    for (size_t i = first; i <= last; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
    }
    return true;
}

}  // namespace

KivoSDK_ApplePay_Check_UnFinishOrder& KivoSDK_ApplePay_Check_UnFinishOrder::shareInstance() {
    static auto* instance =
        kivo::withResetForTesting(kivo::ResetStage::Partner, new KivoSDK_ApplePay_Check_UnFinishOrder());
    return *instance;
}

void KivoSDK_ApplePay_Check_UnFinishOrder::checkUnFinishOrder() {
    auto loaded = KivoSDK_AppleOrder_Model::readArchives();
    {
        std::lock_guard lock(mutex_);
        unFinishOrders_.emplace();
        files_.clear();
        for (auto& archived : loaded ? *loaded : std::vector<KivoSDK_AppleOrder_Model::Archived>{}) {
            unFinishOrders_->push_back(archived.record);
            files_[archived.record] = std::move(archived.path);
        }
    }
    KivoSDK_Tool_GCD::addDelayTask(kStartDelay, [this] { startVerity(); });
}

void KivoSDK_ApplePay_Check_UnFinishOrder::startVerity() {
    KivoSDK_AppleOrder_Model::Ptr next;
    {
        std::lock_guard lock(mutex_);
        if (curVerityOrder_ && unFinishOrders_) {
            auto& list = *unFinishOrders_;
            list.erase(std::remove(list.begin(), list.end(), curVerityOrder_), list.end());
            curVerityOrder_ = nullptr;
        }
        if (!unFinishOrders_ || unFinishOrders_->empty()) return;
        curVerityOrder_ = unFinishOrders_->front();
        next = curVerityOrder_;
    }
    autoReceiptLeakVerify(next);
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(10312, unverifiedText(*next));
}

void KivoSDK_ApplePay_Check_UnFinishOrder::autoReceiptLeakVerify(
    const KivoSDK_AppleOrder_Model::Ptr& record) {
    if (!record) return;
    Json args = {{"receiptData", KivoSDK_Tool::isEntiyWithKey(record->receiptData)},
                 {"order_id", KivoSDK_Tool::isEntiyWithKey(record->order_id)},
                 {"payment_code", KivoSDK_Tool::isEntiyWithKey(record->payment_code)},
                 {"payment", KivoSDK_Tool::isEntiyWithKey(record->payment)},
                 {"_pay_state", "leak"}};
    const std::string text = KivoSDK_Tool::getJsonStrWithDic(args);
    auto commiter = std::make_shared<KivoSDK_ApplePay_Check_UnFinishOrder_MsgCommiter>(
        kCallbackId, std::string("orderVerify"), std::string("apple"), text);
    KivoSDK::ShareInstance().receiveEngineMsg(std::string("orderVerify"), std::string("apple"), text,
                                              commiter);
}

// The order's own archive goes, and so does the file the record was read from when that is
// another (an archive need not be named by its order id).
void KivoSDK_ApplePay_Check_UnFinishOrder::deleteArchive(const KivoSDK_AppleOrder_Model::Ptr& record,
                                                         const OptText& orderId) {
    KivoSDK_AppleOrder_Model::delOrderInfo(orderId);
    std::string file;
    {
        std::lock_guard lock(mutex_);
        if (auto it = files_.find(record); it != files_.end()) file = it->second;
    }
    if (file.empty() || KivoSDK_Tool::isEmpty(orderId)) return;
    if (file != KivoSDK_AppleOrder_Model::getAchiverFilePath(orderId))
        KivoSDK_AppleOrder_Model::delArchiveFile(file, orderId);
}

void KivoSDK_ApplePay_Check_UnFinishOrder::verifySucCallback(const OptText& orderId) {
    deleteArchive(o_curVerityOrder(), orderId);
    startVerity();
}

bool KivoSDK_ApplePay_Check_UnFinishOrder::definiteRefusal(long httpStatus, std::optional<int64_t> code) {
    return httpStatus >= 200 && httpStatus <= 299 && code && *code != kServerFailCode &&
           *code != kSuccessCode && *code != kSignTimeOut;
}

void KivoSDK_ApplePay_Check_UnFinishOrder::verityFailCallbackWithErrCode(int, bool refusedByBackend) {
    KivoSDK_AppleOrder_Model::Ptr current = o_curVerityOrder();
    // A paid order goes only when the backend itself refused it and it is old: an offline player,
    // a failing server, an unreachable route or a clock out of step keeps it for the next launch.
    if (current && refusedByBackend && current->timestamp && isWholeNumber(*current->timestamp)) {
        const int64_t now = kivo::longLongValue(KivoSDK_Tool_Date::gs_getCurrentTimeBySecond());
        const int64_t created = kivo::longLongValue(*current->timestamp);
        if (now - created > kMaxAgeSeconds) {
            deleteArchive(current, current->order_id);
            KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(10316, unverifiedText(*current));
        }
    }
    startVerity();
}

void KivoSDK_ApplePay_Check_UnFinishOrder::resetForTesting() {
    std::lock_guard lock(mutex_);
    unFinishOrders_.reset();
    curVerityOrder_ = nullptr;
    files_.clear();
}

std::optional<std::vector<KivoSDK_AppleOrder_Model::Ptr>>
KivoSDK_ApplePay_Check_UnFinishOrder::o_unFinishOrders() const {
    std::lock_guard lock(mutex_);
    return unFinishOrders_;
}

KivoSDK_AppleOrder_Model::Ptr KivoSDK_ApplePay_Check_UnFinishOrder::o_curVerityOrder() const {
    std::lock_guard lock(mutex_);
    return curVerityOrder_;
}

void KivoSDK_ApplePay_Check_UnFinishOrder_MsgCommiter::commitCallbackMsg(const OptText& msg) {
    auto answer = KivoSDK_Tool::getJsonWithStr(msg);
    OptText orderId = answer ? kivo::textMember(*answer, "order_id") : std::nullopt;
    KivoSDK_ApplePay_Check_UnFinishOrder::shareInstance().verifySucCallback(orderId);
    KivoSDK_MsgCommiter_Base::commitCallbackMsg(msg);
}

void KivoSDK_ApplePay_Check_UnFinishOrder_MsgCommiter::commitFail(int code, const OptText& failMsg) {
    KivoSDK_ApplePay_Check_UnFinishOrder::shareInstance().verityFailCallbackWithErrCode(code, refused_);
    KivoSDK_MsgCommiter_Base::commitFail(code, failMsg);
}

void KivoSDK_ApplePay_Check_UnFinishOrder_MsgCommiter::backendReplied(long httpStatus,
                                                                      std::optional<int64_t> code) {
    refused_ = KivoSDK_ApplePay_Check_UnFinishOrder::definiteRefusal(httpStatus, code);
}
