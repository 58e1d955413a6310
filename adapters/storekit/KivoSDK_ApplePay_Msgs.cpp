/*
 * Turns each "apple" message into a call on the purchase processor, the product processor or the
 * order archive, and the result into a JSON or failure reply. One-time purchases and subscriptions
 * share purchase(), steered by a PurchaseKind row; the two restoring messages share restore(), the
 * two product messages localProducts(). What the purchase callback returns goes back to the
 * processor and decides whether the store transaction is finished, so archiving has to come before
 * that return. An archived order stays until closeOrder deletes it, and leakOrder lists the
 * archive. Handlers keep no state: a late callback holds the commiter and whatever else it needs
 * by value.
 */
#include "adapters/storekit/KivoSDK_ApplePay_Msgs.h"

#include "adapters/storekit/KivoSDK_ApplePay_Processor.h"
#include "adapters/storekit/KivoSDK_AppleProduct_Processor.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/KivoSDK_Tool.h"

using kivo::CommiterPtr;
using kivo::Json;
using kivo::OptText;
using Model = KivoSDK_AppleOrder_Model;
using Processor = KivoSDK_ApplePay_Processor;

KIVO_REGISTER_CLASS(KivoSDK_ApplePay_Msg_applePay_inAppPurchases)
KIVO_REGISTER_CLASS(KivoSDK_ApplePay_Msg_applePay_subPurchases)
KIVO_REGISTER_CLASS(KivoSDK_ApplePay_Msg_applePay_finishTransaction)
KIVO_REGISTER_CLASS(KivoSDK_ApplePay_Msg_applePay_leakOrder)
KIVO_REGISTER_CLASS(KivoSDK_ApplePay_Msg_applePay_localProduct)
KIVO_REGISTER_CLASS(KivoSDK_ApplePay_Msg_applePay_localSubProduct)
KIVO_REGISTER_CLASS(KivoSDK_ApplePay_Msg_applePay_transactionId)
KIVO_REGISTER_CLASS(KivoSDK_ApplePay_Msg_applePay_transactionInfo)

namespace {

// Replies to a purchase that came back without an order or a receipt. The processor uses the same
// number for a payment that failed without being cancelled, so only the text tells the two apart.
constexpr int kPayFail = 50103;
// The restore worked, but none of its transactions has the three requested ids. The processor's
// failed restore carries this number too.
constexpr int kNoMatch = 50107;
// The restore ended with an empty list.
constexpr int kNoTransactions = 50108;

std::optional<Json> valueOf(const Json& args, const char* key) {
    return KivoSDK_Tool::getValueFromDicWithDic(args, key);
}

// The texts that tell a one-time purchase from a subscription.
struct PurchaseKind {
    // Request keys only. The answer has the same keys for both kinds: a subscription sent with
    // sub_id "A1" is answered with order_id "A1".
    const char* orderKey;
    const char* productKey;
    const char* missingText;
    const char* noOrderText;
    const char* noReceiptText;
    // False lets the transaction be finished with nothing written to disk.
    bool archives;
};

constexpr PurchaseKind kOneTime = {"order_id",
                                   "sku_id",
                                   "参数为空,order_id = null / sku_id = null",
                                   "支付失败-订单数据为空。",
                                   "支付失败-票据为空。",
                                   true};
constexpr PurchaseKind kSubscription = {"sub_id",
                                        "pay_product_id",
                                        "【订阅支付】参数为空,order_id = null / pay_product_id = null",
                                        "【订阅支付】支付失败-订单数据为空。",
                                        "【订阅支付】支付失败-票据为空。",
                                        false};

// Checks the arguments, starts the purchase and returns; the reply comes later from one of the two
// callbacks. A missing extension is no error and is answered as "".
void purchase(const PurchaseKind& kind, const OptText& msg, const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    const auto orderId = valueOf(*args, kind.orderKey);
    const auto productId = valueOf(*args, kind.productKey);
    const auto extension = valueOf(*args, "extension");
    if (KivoSDK_Tool::isEmpty(orderId) || KivoSDK_Tool::isEmpty(productId)) {
        commiter->commitFail(kivo::kResultMissingArg, std::string(kind.missingText));
        return;
    }
    // The callback can run long after this function has returned, so it copies kind, the commiter
    // and the request's values. Its bool is an instruction to the processor: true finishes the
    // store transaction, false leaves it in the queue.
    Processor::shareInstance().applePayWithOrderid(
        orderId->get<std::string>(), productId->get<std::string>(), Processor::kTypePurchase,
        [kind, commiter, orderId, extension](const std::vector<Model::Ptr>& orders) {
            // Without an order or a receipt nothing can be verified: the transaction stays in the
            // store's queue and is taken up again.
            if (orders.empty()) {
                commiter->commitFail(kPayFail, std::string(kind.noOrderText));
                return false;
            }
            // One payment yields one record, so the first is the whole result.
            const Model::Ptr& first = orders.front();
            if (!first || KivoSDK_Tool::isEmpty(first->receiptData)) {
                commiter->commitFail(kPayFail, std::string(kind.noReceiptText));
                return false;
            }
            Json answer =
                KivoSDK_ApplePay_Msg_applePay_inAppPurchases::getTransactionInfo(first, orderId, extension);
            // The archive is on disk before the answer leaves; the store transaction is finished
            // after this returns, and only when the archive was written.
            const bool kept = !kind.archives || Model::saveOrderInfo(first);
            // Sent even if saving failed: the caller gets its receipt at once, while the false
            // returned below keeps the transaction queued and makes the processor try the archive
            // again. For a subscription kept is true without any write.
            commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(answer));
            return kept;
        },
        kivo::failureBlock(commiter));
}

// Serves one-time and subscription products alike. An absent, non-array or empty "product" is
// refused here, so the product processor gets at least one entry, along with the commiter for its
// reply.
void localProducts(const OptText& msg, const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    const auto products = valueOf(*args, "product");
    if (!products || !products->is_array() || products->empty()) {
        commiter->commitFail(kivo::kResultMissingArg, std::string("参数为空，请检查"));
        return;
    }
    KivoSDK_AppleProduct_Processor::shareInstance().startReqLocalProduct(*products, commiter);
}

// Restores; the processor first finishes every transaction still queued.
void restore(std::function<void(const std::vector<Model::Ptr>&)> onRecords, const CommiterPtr& commiter) {
    // The ids are empty because a restore belongs to no order. The processor therefore reports its
    // outcome through the common callbacks, not through an entry in its purchase table.
    Processor::shareInstance().applePayWithOrderid(
        std::string(), std::string(), Processor::kTypeRestore,
        [onRecords = std::move(onRecords)](const std::vector<Model::Ptr>& records) {
            onRecords(records);
            // Has no effect on a restore: the processor ignores the value and finishes nothing
            // because of it.
            return true;
        },
        kivo::failureBlock(commiter));
}

}  // namespace

// Order id and extension are parameters because each caller has its own source for them: a
// purchase passes on what the request held, transactionInfo what the restored record holds. A null
// record is allowed and gives "" for the four fields read from it.
Json KivoSDK_ApplePay_Msg_applePay_inAppPurchases::getTransactionInfo(const Model::Ptr& record,
                                                                      const std::optional<Json>& orderId,
                                                                      const std::optional<Json>& extension) {
    return {{"order_id", KivoSDK_Tool::isEntiyWithKey(orderId)},
            {"sku_id", KivoSDK_Tool::isEntiyWithKey(record ? record->productId : std::nullopt)},
            {"extension", KivoSDK_Tool::isEntiyWithKey(extension)},
            {"payment", KivoSDK_Tool::isEntiyWithKey(record ? record->payment : std::nullopt)},
            {"payment_code", KivoSDK_Tool::isEntiyWithKey(record ? record->payment_code : std::nullopt)},
            {"receiptData", KivoSDK_Tool::isEntiyWithKey(record ? record->receiptData : std::nullopt)}};
}

void KivoSDK_ApplePay_Msg_applePay_inAppPurchases::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                         const CommiterPtr& commiter) {
    purchase(kOneTime, msg, commiter);
}

void KivoSDK_ApplePay_Msg_applePay_subPurchases::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                       const CommiterPtr& commiter) {
    purchase(kSubscription, msg, commiter);
}

// Closes the order on the archive's side only; the store transaction is not touched here, since
// the purchase callback's result has already settled it. Until this message arrives, the order can
// turn up in leakOrder again.
void KivoSDK_ApplePay_Msg_applePay_finishTransaction::p_dealMsgWithSubOrder(const OptText&,
                                                                            const OptText& msg,
                                                                            const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    const auto orderId = valueOf(*args, "order_id");
    if (KivoSDK_Tool::isEmpty(orderId)) {
        commiter->commitFail(kivo::kResultMissingArg, std::string("参数为空,order_id = null"));
        return;
    }
    Model::delOrderInfo(orderId->get<std::string>());
    commiter->commitCallbackMsg(msg);
}

void KivoSDK_ApplePay_Msg_applePay_leakOrder::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                    const CommiterPtr& commiter) {
    Json list = Json::array();
    // No archive is not a failure: the reply is then {"leakOrder": []}.
    if (auto records = Model::checkLeakFromArchiverFile()) {
        for (const auto& r : *records) {
            list.push_back({{"receiptData", KivoSDK_Tool::isEntiyWithKey(r->receiptData)},
                            {"order_id", KivoSDK_Tool::isEntiyWithKey(r->order_id)},
                            {"payment", KivoSDK_Tool::isEntiyWithKey(r->payment)},
                            {"payment_code", KivoSDK_Tool::isEntiyWithKey(r->payment_code)}});
        }
    }
    commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(Json{{"leakOrder", list}}));
}

void KivoSDK_ApplePay_Msg_applePay_localProduct::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                       const CommiterPtr& commiter) {
    localProducts(msg, commiter);
}

void KivoSDK_ApplePay_Msg_applePay_localSubProduct::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                          const CommiterPtr& commiter) {
    localProducts(msg, commiter);
}

void KivoSDK_ApplePay_Msg_applePay_transactionId::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                        const CommiterPtr& commiter) {
    // The reply waits for the store: this handler returns as soon as the restore has been started.
    restore(
        [commiter](const std::vector<Model::Ptr>& records) {
            if (records.empty()) {
                commiter->commitFail(kNoTransactions, std::string("【票据id列表】该用户无任何票据信息"));
                return;
            }
            Json list = Json::array();
            for (const auto& r : records) {
                // One row for each transaction, without merging: two renewals of one subscription
                // give two rows with different transaction_id and the same
                // original_transaction_id. A transaction without an original gets "" there.
                list.push_back(
                    {{"sku_id", KivoSDK_Tool::isEntiyWithKey(r->productId)},
                     {"original_transaction_id", KivoSDK_Tool::isEntiyWithKey(r->originaltransactionId)},
                     {"transaction_id", KivoSDK_Tool::isEntiyWithKey(r->transactionId)}});
            }
            commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(Json{{"sub_list", list}}));
        },
        commiter);
}

void KivoSDK_ApplePay_Msg_applePay_transactionInfo::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                                          const CommiterPtr& commiter) {
    auto args = kivo::argumentObject(msg, commiter);
    if (!args) return;
    const auto skuId = valueOf(*args, "sku_id");
    const auto originalId = valueOf(*args, "original_transaction_id");
    const auto transactionId = valueOf(*args, "transaction_id");
    // All three ids are required, because the search below compares all three and an empty one
    // could not pick out a transaction.
    if (KivoSDK_Tool::isEmpty(skuId) || KivoSDK_Tool::isEmpty(originalId) ||
        KivoSDK_Tool::isEmpty(transactionId)) {
        commiter->commitFail(kivo::kResultMissingArg, std::string("【查询票据信息】参数缺失,请检查。"));
        return;
    }
    const std::string sku = skuId->get<std::string>();
    const std::string original = originalId->get<std::string>();
    const std::string transaction = transactionId->get<std::string>();
    restore(
        [commiter, sku, original, transaction](const std::vector<Model::Ptr>& records) {
            if (records.empty()) {
                commiter->commitFail(kNoTransactions, std::string("【查询票据信息】- 订单数据为空。"));
                return;
            }
            for (const auto& r : records) {
                // An unset field never equals a requested text, so a record without an original
                // transaction cannot match. With two renewals of one subscription, product and
                // original id agree and transaction_id decides.
                if (r && r->transactionId == transaction && r->originaltransactionId == original &&
                    r->productId == sku) {
                    Json answer = KivoSDK_ApplePay_Msg_applePay_inAppPurchases::getTransactionInfo(
                        r, kivo::asJson(r->order_id), kivo::asJson(r->ext));
                    commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(answer));
                    // Leaves at the first match, so that the failure after the loop is not sent as
                    // a second reply.
                    return;
                }
            }
            commiter->commitFail(kNoMatch, "【查询票据信息】失败-未从苹果后台匹配到 原生订单:" + original +
                                               "  与 流水订单:" + transaction + "。");
        },
        commiter);
}
