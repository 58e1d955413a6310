/*
 * Runs purchases and restores against the payment queue and sees that a paid order is kept before
 * its transaction is finished. A purchase enters through applePayWithOrderid, asks for its
 * product, queues a payment with the order id as applicationUsername and returns through the
 * observer calls, where that id finds its callbacks in purchases_. Paid transactions nobody waits
 * for are archived directly, and failed writes are retried from unarchived_. record_ describes the
 * latest operation only, while purchases_ can hold several; mutex_ guards both, and callbacks run
 * outside it. The queue reports here only after applePayAddTransactionObserver(true).
 */
#include "adapters/storekit/KivoSDK_ApplePay_Processor.h"

#include <algorithm>
#include <tuple>

#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Encrypt.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::OptText;
using kivo::SKPaymentQueue;
using kivo::SKPaymentTransaction;
using Model = KivoSDK_AppleOrder_Model;

namespace {

// The legacy receipt form: Base64 in lines of 64 characters joined by CR LF.
std::string base64InLines(const std::string& bytes) {
    // With 100 Base64 characters the first pass adds 64, the second CR LF and the remaining 36. No
    // line break follows the last line, and empty input gives an empty text.
    const std::string flat = KivoSDK_Tool_Encrypt::Base64Encode(bytes);
    std::string out;
    for (size_t i = 0; i < flat.size(); i += 64) {
        if (i) out += "\r\n";
        out += flat.substr(i, 64);
    }
    return out;
}

}  // namespace

KivoSDK_ApplePay_Processor& KivoSDK_ApplePay_Processor::shareInstance() {
    // Created at the first call and never deleted, so the queue and the product requests can keep
    // pointing to it.
    static auto* instance =
        kivo::withResetForTesting(kivo::ResetStage::Partner, new KivoSDK_ApplePay_Processor());
    return *instance;
}

void KivoSDK_ApplePay_Processor::resetForTesting() {
    // Taken off the queue first, so that no update refills the state while it is being cleared.
    SKPaymentQueue::defaultQueue().removeTransactionObserver(this);
    ProcessBlock processBlock;
    TransactionsBlock transactionsBlock;
    FailBlock failBlock;
    std::map<std::string, Purchase> purchases;
    std::map<std::shared_ptr<kivo::SKProductsRequest>, std::string> productRequests;
    {
        std::lock_guard lock(mutex_);
        processBlock.swap(processBlock_);
        transactionsBlock.swap(transactionsBlock_);
        failBlock.swap(failBlock_);
        purchases.swap(purchases_);
        productRequests.swap(productRequests_);
        record_.reset();
        unarchived_.clear();
    }
    archiveRetry_.cancel();
    // A request still running may outlive the reset; without a delegate its late answer no longer
    // comes here.
    for (const auto& entry : productRequests) entry.first->setDelegate(nullptr);
    // The callbacks, which may hold a test's objects, go at the end, outside the lock.
}

// Gives fn the current record, creating an empty one if there is none, with mutex_ held. Callers
// only copy or set fields inside fn and call blocks afterwards, so no callback runs under the
// lock.
template <class Fn>
auto KivoSDK_ApplePay_Processor::withRecord(Fn&& fn) {
    std::lock_guard lock(mutex_);
    if (!record_) record_ = std::make_shared<Model>();
    return fn(*record_);
}

int32_t KivoSDK_ApplePay_Processor::recordType() {
    return withRecord([](Model& r) { return r.applePay_type; });
}

// --- fields ---

void KivoSDK_ApplePay_Processor::setO_purchaseProcessBlock(ProcessBlock block) {
    std::lock_guard lock(mutex_);
    processBlock_ = std::move(block);
}
void KivoSDK_ApplePay_Processor::setO_transactionsBlock(TransactionsBlock block) {
    std::lock_guard lock(mutex_);
    transactionsBlock_ = std::move(block);
}
void KivoSDK_ApplePay_Processor::setO_purchaseFailBlock(FailBlock block) {
    std::lock_guard lock(mutex_);
    failBlock_ = std::move(block);
}
void KivoSDK_ApplePay_Processor::setO_appleOrderInfo(Model::Ptr record) {
    std::lock_guard lock(mutex_);
    // Null is allowed: the next access through withRecord or o_appleOrderInfo creates an empty
    // record.
    record_ = std::move(record);
}
KivoSDK_ApplePay_Processor::ProcessBlock KivoSDK_ApplePay_Processor::o_purchaseProcessBlock() const {
    std::lock_guard lock(mutex_);
    return processBlock_;
}
KivoSDK_ApplePay_Processor::TransactionsBlock KivoSDK_ApplePay_Processor::o_transactionsBlock() const {
    std::lock_guard lock(mutex_);
    return transactionsBlock_;
}
KivoSDK_ApplePay_Processor::FailBlock KivoSDK_ApplePay_Processor::o_purchaseFailBlock() const {
    std::lock_guard lock(mutex_);
    return failBlock_;
}
Model::Ptr KivoSDK_ApplePay_Processor::o_appleOrderInfo() {
    std::lock_guard lock(mutex_);
    if (!record_) record_ = std::make_shared<Model>();
    return record_;
}

// --- reports ---

void KivoSDK_ApplePay_Processor::applePayProcess(int code, const std::string& msg) {
    // Labels the progress with whatever operation record_ describes at the moment. Steps that
    // belong to a certain purchase use processFor with their own ids, since a newer purchase may
    // have replaced record_ by then.
    auto [type, productId, orderId] =
        withRecord([](Model& r) { return std::make_tuple(r.applePay_type, r.productId, r.order_id); });
    processFor(type, productId, orderId, code, msg);
}

void KivoSDK_ApplePay_Processor::processFor(int32_t type, const OptText& productId, const OptText& orderId,
                                            int code, const std::string& msg) {
    const std::string text = "业务类型：" + std::to_string(type) + ",商品Id：" + kivo::orNull(productId) +
                             " 订单号：" + kivo::orNull(orderId) + ", 进度信息：" + msg;
    if (auto block = o_purchaseProcessBlock()) block(code, text);
}

// Fails the latest operation through the common block. It suits a restore, or a purchase with an
// empty order id, neither of which has an entry in purchases_.
void KivoSDK_ApplePay_Processor::dealAbnormalPayment(int code, const std::string& msg) {
    withRecord([&](Model& r) { r.msg = msg; });
    if (auto block = o_purchaseFailBlock()) block(code, msg);
}

void KivoSDK_ApplePay_Processor::failPurchase(const std::string& orderId, const FailBlock& onFail, int code,
                                              const std::string& msg) {
    // The message goes into record_ only if it still describes this order; the callback is called
    // either way.
    withRecord([&](Model& r) {
        if (r.order_id == orderId) r.msg = msg;
    });
    if (onFail) onFail(code, msg);
}

std::optional<KivoSDK_ApplePay_Processor::Purchase> KivoSDK_ApplePay_Processor::purchaseFor(
    const OptText& orderId) const {
    if (!orderId) return std::nullopt;
    std::lock_guard lock(mutex_);
    auto it = purchases_.find(*orderId);
    if (it == purchases_.end()) return std::nullopt;
    // A copy, so the caller can run the callbacks without the lock and even after the entry has
    // been erased.
    return it->second;
}

// --- operations ---

void KivoSDK_ApplePay_Processor::applePayAddTransactionObserver(bool add) {
    auto& queue = SKPaymentQueue::defaultQueue();
    if (!add) {
        queue.removeTransactionObserver(this);
        return;
    }
    queue.addTransactionObserver(this);
    // Paid transactions an earlier run left unfinished: archived now, so that the launch's
    // recovery verifies them.
    for (const auto& t : queue.transactions()) {
        if (t && t->transactionState() == kivo::SKPaymentTransactionStatePurchased) archiveLeftover(queue, t);
    }
}

// Starts a purchase or a restore; results arrive through the two callbacks. The order of steps
// matters: record_ is replaced first, then the queue's leftovers are dealt with, then the purchase
// is registered, and only then does the store get a request.
void KivoSDK_ApplePay_Processor::applePayWithOrderid(const OptText& orderId, const OptText& productId,
                                                     int32_t type, TransactionsBlock purchaseSuc,
                                                     FailBlock purchaseFail) {
    {
        std::lock_guard lock(mutex_);
        record_ = std::make_shared<Model>();
        record_->applePay_type = type;
        record_->order_id = orderId;
        record_->productId = productId;
        transactionsBlock_ = purchaseSuc;
        failBlock_ = purchaseFail;
        if (type == kTypeRestore) {
            // A restore drops the purchases under way. Their late product answers find no request
            // entry and are ignored, and a payment that still succeeds is archived as a leftover.
            // Restored transactions then find no purchase either and stay queued for the restore's
            // end to read.
            purchases_.clear();
            productRequests_.clear();
        }
    }
    // The leftovers finished first end their own purchases, one of which may carry this order id.
    checkLeak(SKPaymentQueue::defaultQueue());
    if (type == kTypePurchase && !KivoSDK_Tool::isEmpty(orderId)) {
        std::lock_guard lock(mutex_);
        // The same order id replaces an earlier entry. An empty id is not registered; applePay
        // reports it through the common block.
        purchases_[*orderId] = Purchase{productId.value_or(""), std::move(purchaseSuc),
                                        std::move(purchaseFail), std::nullopt, std::nullopt};
    }
    if (type == kTypeRestore)
        restorePurchases();
    else if (type == kTypePurchase)
        applePay();
}

// Clears the queue before a new operation. Paid transactions must reach the archive first and stay
// queued if that fails; the others are finished at once, with any purchase waiting for them.
void KivoSDK_ApplePay_Processor::checkLeak(SKPaymentQueue& queue) {
    const auto leftovers = queue.transactions();
    if (leftovers.empty()) return;
    for (const auto& t : leftovers) {
        if (t && t->transactionState() == kivo::SKPaymentTransactionStatePurchased) {
            archiveLeftover(queue, t);
        } else {
            queue.finishTransaction(t);
            if (t) endPurchase(t->payment().applicationUsername);
        }
    }
    // The count is taken before the loop, so it includes transactions that could not be archived
    // and are still queued.
    applePayProcess(10328, "检测漏单成功,条数-->" + std::to_string(leftovers.size()));
}

// Archives a paid transaction and finishes it. True means nothing is left to do, also for a null
// or already finished one; false means it is still queued.
bool KivoSDK_ApplePay_Processor::archiveLeftover(SKPaymentQueue& queue,
                                                 const std::shared_ptr<SKPaymentTransaction>& t) {
    if (!t) return true;
    const auto queued = queue.transactions();
    if (std::find(queued.begin(), queued.end(), t) == queued.end()) return true;  // finished already
    Model::Ptr record = recordOf(t, kTypePurchase);
    // An order already on disk counts as kept and is not written again, even if no receipt can be
    // read now. Otherwise a receipt is required and the write must succeed.
    const bool kept = Model::isArchived(record->order_id) ||
                      (!KivoSDK_Tool::isEmpty(record->receiptData) && Model::saveOrderInfo(record));
    if (!kept) {
        // Without a receipt there is nothing to write; the next purchase's leftover check tries.
        if (!KivoSDK_Tool::isEmpty(record->receiptData)) keepUnarchived(t);
        return false;
    }
    // Only after the archive holds the order: a finished transaction is not delivered again, so
    // finishing first could lose a paid order.
    queue.finishTransaction(t);
    endPurchase(record->order_id);
    return true;
}

// Forgets a purchase without calling its callbacks; anything to be reported has to be reported
// before. An unknown or already ended order id does nothing, so ending twice does no harm.
void KivoSDK_ApplePay_Processor::endPurchase(const OptText& orderId) {
    if (!orderId) return;
    std::optional<Purchase> ended;
    {
        std::lock_guard lock(mutex_);
        auto it = purchases_.find(*orderId);
        if (it == purchases_.end()) return;
        ended = std::move(it->second);
        purchases_.erase(it);
    }
    // Its callbacks, which may hold the caller's objects, go here, outside the lock.
}

void KivoSDK_ApplePay_Processor::keepUnarchived(const std::shared_ptr<SKPaymentTransaction>& t) {
    {
        std::lock_guard lock(mutex_);
        // The same transaction can fail through several paths, such as an update and a leftover
        // check, and is listed once.
        if (std::find(unarchived_.begin(), unarchived_.end(), t) == unarchived_.end())
            unarchived_.push_back(t);
    }
    archiveRetry_.schedule([this] { retryUnarchived(); });
}

// Works on a swapped-out list, because archiveLeftover can put a transaction back through
// keepUnarchived, which locks mutex_ and changes unarchived_.
void KivoSDK_ApplePay_Processor::retryUnarchived() {
    std::vector<std::shared_ptr<SKPaymentTransaction>> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(unarchived_);
    }
    // Those still failing come back through keepUnarchived, which arms the timer again.
    for (const auto& t : waiting) {
        if (t->transactionState() == kivo::SKPaymentTransactionStatePurchased)
            archiveLeftover(SKPaymentQueue::defaultQueue(), t);
    }
    // Checked after the whole round: with three waiting and one failing again, the list holds one
    // and the retry is not reported as succeeded.
    std::lock_guard lock(mutex_);
    if (unarchived_.empty()) archiveRetry_.succeeded();
}

// Builds the record of one transaction. Product, order and transaction id come from the
// transaction itself, but the price and its currency only from the registered purchase, so a
// leftover of an earlier run has neither.
Model::Ptr KivoSDK_ApplePay_Processor::recordOf(const std::shared_ptr<SKPaymentTransaction>& t,
                                                int32_t type) {
    const kivo::SKPayment payment = t->payment();
    auto record = std::make_shared<Model>();
    record->applePay_type = type;
    record->productId = payment.productIdentifier;
    record->order_id = payment.applicationUsername;
    record->transactionId = t->transactionIdentifier();
    if (auto purchase = purchaseFor(payment.applicationUsername)) {
        record->payment = purchase->payment;
        record->payment_code = purchase->payment_code;
    }
    record->receiptData = getReceiptData(t);
    return record;
}

// Works from record_, which applePayWithOrderid has just filled. Both early exits report through
// the common block and then end the purchase, which may have been registered already.
void KivoSDK_ApplePay_Processor::applePay() {
    auto [productId, orderId] = withRecord([](Model& r) { return std::make_pair(r.productId, r.order_id); });
    if (KivoSDK_Tool::isEmpty(productId) || KivoSDK_Tool::isEmpty(orderId)) {
        const std::string text = "【苹果支付-开始请求商品信息-出错】 商品id为空/订单id为空";
        dealAbnormalPayment(10102, text);
        applePayProcess(10305, text);
        endPurchase(orderId);
        return;
    }
    if (!SKPaymentQueue::canMakePayments()) {
        const std::string text = "【苹果支付-开始请求商品信息-出错】 设备不支持内购,或者支付权限关闭";
        dealAbnormalPayment(50101, text);
        applePayProcess(10305, text);
        endPurchase(orderId);
        return;
    }
    applePayProcess(10301, "【苹果支付-开始请求商品信息】");
    auto request = kivo::SKProductsRequest::initWithProductIdentifiers({*productId});
    request->setDelegate(this);
    {
        std::lock_guard lock(mutex_);
        // Entered before start(), so that the answer finds its order. The entry also keeps the
        // request alive while it runs.
        productRequests_[request] = *orderId;
    }
    request->start();
}

// Second step of a purchase: takes the price and queues the payment. The request's entry is
// removed first, so a repeated answer for it is ignored.
void KivoSDK_ApplePay_Processor::productsRequest_didReceiveResponse(
    const std::shared_ptr<kivo::SKProductsRequest>& request, const kivo::SKProductsResponse& response) {
    std::string orderId;
    {
        std::lock_guard lock(mutex_);
        auto it = productRequests_.find(request);
        if (it == productRequests_.end()) return;  // its purchase was taken over
        orderId = it->second;
        productRequests_.erase(it);
    }
    auto purchase = purchaseFor(orderId);
    if (!purchase) return;
    if (response.products.empty()) {
        failPurchase(orderId, purchase->onFail, 50102, kNoProductText);
        processFor(kTypePurchase, purchase->productId, orderId, 10302, kNoProductText);
        endPurchase(orderId);
        return;
    }
    // Only one identifier was requested, so the first product is the one being bought.
    const kivo::SKProduct& product = response.products.front();
    processFor(kTypePurchase, purchase->productId, orderId, 10303,
               "【苹果支付-商品信息-成功】price-->" + product.price + "\n productIdentifier-->" +
                   product.productIdentifier);
    // The currency is what follows the last '=' of the locale identifier: "en_US@currency=USD"
    // gives "USD". Without a '=' there is no code.
    const std::string& locale = product.priceLocale.localeIdentifier();
    const size_t eq = locale.rfind('=');
    const OptText code = eq != std::string::npos ? OptText(locale.substr(eq + 1)) : std::nullopt;
    {
        std::lock_guard lock(mutex_);
        // Looked up again, because the progress callback ran without the lock and the purchase may
        // have ended meanwhile.
        if (auto it = purchases_.find(orderId); it != purchases_.end()) {
            it->second.payment = product.price;
            it->second.payment_code = code;
        }
        if (record_ && record_->order_id == orderId) {
            record_->payment = product.price;
            if (code) record_->payment_code = code;
        }
    }
    kivo::SKPayment payment = kivo::SKPayment::paymentWithProduct(product);
    // Ties the payment to its order. Every later update is matched to purchases_ by this name, and
    // after a restart it is what gives a leftover its order id.
    payment.setApplicationUsername(orderId);
    SKPaymentQueue::defaultQueue().addPayment(payment);
}

// Ends the purchase just as an empty product list does, with the same codes 50102 and 10302, but
// with the store's error added to the text.
void KivoSDK_ApplePay_Processor::request_didFailWithError(
    const std::shared_ptr<kivo::SKProductsRequest>& request, const kivo::SKError& error) {
    std::string orderId;
    {
        std::lock_guard lock(mutex_);
        auto it = productRequests_.find(request);
        if (it == productRequests_.end()) return;
        orderId = it->second;
        productRequests_.erase(it);
    }
    auto purchase = purchaseFor(orderId);
    if (!purchase) return;
    const std::string text = std::string(kNoProductText) + " " + error.description();
    failPurchase(orderId, purchase->onFail, 50102, text);
    processFor(kTypePurchase, purchase->productId, orderId, 10302, text);
    endPurchase(orderId);
}

void KivoSDK_ApplePay_Processor::paymentQueue_updatedTransactions(
    SKPaymentQueue&, const kivo::SKTransactionList& transactions) {
    // Purchases end after the whole update: a later transaction of it may carry the same order.
    std::vector<OptText> ended;
    for (const auto& t : transactions) {
        // A true result means the purchase is over. Its callbacks have already run in dealState,
        // so ending it below only removes the entry; an order listed twice is harmless.
        if (dealState(t)) ended.push_back(t->payment().applicationUsername);
    }
    for (const auto& orderId : ended) endPurchase(orderId);
}

void KivoSDK_ApplePay_Processor::dealSKPaymentTransactionState(
    const std::shared_ptr<SKPaymentTransaction>& t) {
    if (dealState(t)) endPurchase(t->payment().applicationUsername);
}

// Handles one transaction by its state and tells whether the caller has to end its purchase. False
// also covers purchases that still wait and those ended in here.
bool KivoSDK_ApplePay_Processor::dealState(const std::shared_ptr<SKPaymentTransaction>& t) {
    if (!t) return false;
    const OptText orderId = t->payment().applicationUsername;
    const auto purchase = purchaseFor(orderId);
    switch (t->transactionState()) {
        case kivo::SKPaymentTransactionStatePurchasing:
            break;
        case kivo::SKPaymentTransactionStatePurchased:
            if (purchase) return dealTransaction(t, "支付完成", *purchase, kTypePurchase);
            // Nobody waits for this payment, for example after a restart, so the archive takes the
            // callback's place.
            archiveLeftover(SKPaymentQueue::defaultQueue(), t);
            break;
        case kivo::SKPaymentTransactionStateFailed: {
            // Another purchase's failure, or one nobody waits for: the leftover check finishes it.
            if (!purchase) break;
            SKPaymentQueue::defaultQueue().finishTransaction(t);
            const kivo::SKError error = t->error().value_or(kivo::SKError{});
            Json info = {{"code", kivo::decimal(error.code)},
                         {"localizedFailureReason", error.localizedFailureReason.value_or("")},
                         {"localizedDescription", error.localizedDescription},
                         {"localizedRecoverySuggestion", error.localizedRecoverySuggestion.value_or("")}};
            const std::string text = "【苹果支付-支付-失败】 " + KivoSDK_Tool::getJsonStrWithDic(info);
            // The user's own cancel gets separate codes: 10304 and 50106 instead of 10305 and
            // 50103.
            const bool cancelled = error.code == kivo::SKError::PaymentCancelled;
            processFor(kTypePurchase, purchase->productId, orderId, cancelled ? 10304 : 10305, text);
            failPurchase(*orderId, purchase->onFail, cancelled ? 50106 : 50103, text);
            return true;
        }
        case kivo::SKPaymentTransactionStateRestored:
            if (!purchase) break;
            {
                // Later updates of the same purchase are then ignored.
                std::lock_guard lock(mutex_);
                // The copy taken above still holds the callbacks, so the result can be delivered
                // after the entry is gone. Hence false is returned: nothing is left to end.
                purchases_.erase(*orderId);
                if (record_ && record_->order_id == orderId) record_->applePay_type = kTypeRestore;
            }
            dealTransaction(t, "恢复购买", *purchase, kTypeRestore);
            break;
        case kivo::SKPaymentTransactionStateDeferred:
            // The payment waits for an approval. The callback gets 50104, but the purchase stays
            // registered and the transaction unfinished, so a later paid update still reaches
            // onRecords.
            if (purchase) failPurchase(*orderId, purchase->onFail, 50104, "等待状态");
            break;
    }
    return false;
}

void KivoSDK_ApplePay_Processor::dealTransaction(const std::shared_ptr<SKPaymentTransaction>& t,
                                                 const std::string& msg) {
    if (!t) return;
    if (auto purchase = purchaseFor(t->payment().applicationUsername)) {
        if (dealTransaction(t, msg, *purchase, kTypePurchase)) endPurchase(t->payment().applicationUsername);
    } else {
        archiveLeftover(SKPaymentQueue::defaultQueue(), t);
    }
}

// Delivers a transaction to its purchase and finishes it if the order was kept. False leaves both
// the purchase and the queued transaction in place.
bool KivoSDK_ApplePay_Processor::dealTransaction(const std::shared_ptr<SKPaymentTransaction>& t,
                                                 const std::string& msg, const Purchase& purchase,
                                                 int32_t type) {
    Model::Ptr record = recordOf(t, type);
    record->msg = msg;
    // record_ may describe another order by now; then it is left alone and only the callback gets
    // the data.
    withRecord([&](Model& r) {
        if (r.order_id != record->order_id) return;
        r.msg = msg;
        r.receiptData = record->receiptData;
        r.transactionId = record->transactionId;
    });
    // Finished only once the purchase's callback has kept the order; otherwise the store
    // delivers the transaction again and the leftover rule takes it up.
    const bool kept = purchase.onRecords
                          ? purchase.onRecords({record->copyWithZone()})
                          : (Model::isArchived(record->order_id) || Model::saveOrderInfo(record));
    if (!kept) {
        // A failed write is retried by timer. Without a receipt there is nothing to write, so the
        // transaction just waits in the queue for the next leftover check.
        if (!KivoSDK_Tool::isEmpty(record->receiptData)) keepUnarchived(t);
        return false;
    }
    SKPaymentQueue::defaultQueue().finishTransaction(t);
    processFor(type, record->productId, record->order_id, 10306,
               "【苹果支付-支付-成功】,tranId:" + kivo::orNull(record->transactionId));
    return true;
}

// Prefers the app's receipt file, as one Base64 line, and falls back to the transaction's own
// receipt in 64-character lines. With neither the result is empty, which callers treat as not
// verifiable.
std::string KivoSDK_ApplePay_Processor::getReceiptData(const std::shared_ptr<SKPaymentTransaction>& t) {
    std::string receipt;
    if (auto bytes = kivo::readWholeFile(kivo::appStoreReceiptURL()))
        receipt = KivoSDK_Tool_Encrypt::Base64Encode(*bytes);
    if (receipt.empty() && t) {
        if (auto legacy = t->transactionReceipt()) receipt = base64InLines(*legacy);
    }
    const OptText user = t ? t->payment().applicationUsername : std::nullopt;
    applePayProcess(10325, "type:" + std::to_string(recordType()) + ",ext:" + kivo::orNull(user));
    return receipt;
}

// Makes restore records, skipping null transactions. Only product, transaction ids and receipt are
// set; the original id is read only while record_ is of the restore type and stays unset if there
// is no original.
std::vector<Model::Ptr> KivoSDK_ApplePay_Processor::getOrderModels(
    const kivo::SKTransactionList& transactions) {
    std::vector<Model::Ptr> records;
    for (const auto& t : transactions) {
        if (!t) continue;
        auto record = std::make_shared<Model>();
        record->productId = t->payment().productIdentifier;
        if (recordType() == kTypeRestore) {
            if (auto original = t->originalTransaction())
                record->originaltransactionId = original->transactionIdentifier();
        }
        record->transactionId = t->transactionIdentifier();
        record->receiptData = getReceiptData(t);
        records.push_back(std::move(record));
    }
    return records;
}

void KivoSDK_ApplePay_Processor::restorePurchases() {
    SKPaymentQueue::defaultQueue().restoreCompletedTransactions();
}

// The restore's result is the whole queue, not a list of its own, so restored transactions must
// not be finished before this. They stay queued here too; the next operation's checkLeak finishes
// them. An empty queue calls the block with an empty list and reports no progress.
void KivoSDK_ApplePay_Processor::paymentQueueRestoreCompletedTransactionsFinished(SKPaymentQueue& queue) {
    const auto list = queue.transactions();
    auto block = o_transactionsBlock();
    if (list.empty()) {
        if (block) block({});
        return;
    }
    auto records = getOrderModels(list);
    if (block) block(records);
    applePayProcess(10326, "恢复购买数据获取成功,条数-->" + std::to_string(list.size()));
}

// Restores have no entry in purchases_, so the failure goes to the common block set when the
// restore began.
void KivoSDK_ApplePay_Processor::paymentQueue_restoreCompletedTransactionsFailedWithError(
    SKPaymentQueue&, const kivo::SKError& error) {
    const std::string text = "恢复购买失败-->" + error.description();
    dealAbnormalPayment(50107, text);
    applePayProcess(10327, text);
}

void KivoSDK_ApplePay_Processor::paymentQueue_removedTransactions(
    SKPaymentQueue&, const kivo::SKTransactionList& transactions) {
    for (const auto& t : transactions) {
        // Only paid transactions are reported; failed or restored ones leave the queue silently.
        if (t && t->transactionState() == kivo::SKPaymentTransactionStatePurchased)
            applePayProcess(10307,
                            "【苹果支付-通道移除成功】tranId:" + kivo::orNull(t->transactionIdentifier()));
    }
}
