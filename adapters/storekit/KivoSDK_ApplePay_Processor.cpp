#include "adapters/storekit/KivoSDK_ApplePay_Processor.h"

#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Encrypt.h"
#include "platform/foundation/AtomicFile.h"

using kivo::Json;
using kivo::OptText;
using kivo::SKPaymentQueue;
using kivo::SKPaymentTransaction;
using Model = KivoSDK_AppleOrder_Model;

namespace {

// The legacy receipt form: Base64 in lines of 64 characters joined by CR LF.
std::string base64InLines(const std::string& bytes) {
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
    static auto* instance = new KivoSDK_ApplePay_Processor();
    return *instance;
}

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
    const std::string text = withRecord([&](Model& r) {
        return "业务类型：" + std::to_string(r.applePay_type) + ",商品Id：" + kivo::orNull(r.productId) +
               " 订单号：" + kivo::orNull(r.order_id) + ", 进度信息：" + msg;
    });
    if (auto block = o_purchaseProcessBlock()) block(code, text);
}

void KivoSDK_ApplePay_Processor::dealAbnormalPayment(int code, const std::string& msg) {
    withRecord([&](Model& r) { r.msg = msg; });
    if (auto block = o_purchaseFailBlock()) block(code, msg);
}

// --- operations ---

void KivoSDK_ApplePay_Processor::applePayAddTransactionObserver(bool add) {
    if (add)
        SKPaymentQueue::defaultQueue().addTransactionObserver(this);
    else
        SKPaymentQueue::defaultQueue().removeTransactionObserver(this);
}

void KivoSDK_ApplePay_Processor::applePayWithOrderid(const OptText& orderId, const OptText& productId,
                                                     int32_t type, TransactionsBlock purchaseSuc,
                                                     FailBlock purchaseFail) {
    {
        std::lock_guard lock(mutex_);
        record_ = std::make_shared<Model>();
        record_->applePay_type = type;
        record_->order_id = orderId;
        record_->productId = productId;
        transactionsBlock_ = std::move(purchaseSuc);
        failBlock_ = std::move(purchaseFail);
    }
    checkLeak(SKPaymentQueue::defaultQueue());
    if (type == kTypeRestore)
        restorePurchases();
    else if (type == kTypePurchase)
        applePay();
}

void KivoSDK_ApplePay_Processor::checkLeak(SKPaymentQueue& queue) {
    const auto leftovers = queue.transactions();
    if (leftovers.empty()) return;
    for (const auto& t : leftovers) queue.finishTransaction(t);
    applePayProcess(10328, "检测漏单成功,条数-->" + std::to_string(leftovers.size()));
}

void KivoSDK_ApplePay_Processor::applePay() {
    auto [productId, orderId] = withRecord([](Model& r) { return std::make_pair(r.productId, r.order_id); });
    if (KivoSDK_Tool::isEmpty(productId) || KivoSDK_Tool::isEmpty(orderId)) {
        const std::string text = "【苹果支付-开始请求商品信息-出错】 商品id为空/订单id为空";
        dealAbnormalPayment(10102, text);
        applePayProcess(10305, text);
        return;
    }
    if (!SKPaymentQueue::canMakePayments()) {
        const std::string text = "【苹果支付-开始请求商品信息-出错】 设备不支持内购,或者支付权限关闭";
        dealAbnormalPayment(50101, text);
        applePayProcess(10305, text);
        return;
    }
    applePayProcess(10301, "【苹果支付-开始请求商品信息】");
    auto request = kivo::SKProductsRequest::initWithProductIdentifiers({*productId});
    request->setDelegate(this);
    request->start();
}

void KivoSDK_ApplePay_Processor::productsRequest_didReceiveResponse(
    const std::shared_ptr<kivo::SKProductsRequest>&, const kivo::SKProductsResponse& response) {
    if (response.products.empty()) {
        const std::string text = "【苹果支付-请求商品信息-出错】 无法获取产品信息，购买失败.";
        dealAbnormalPayment(50102, text);
        applePayProcess(10302, text);
        return;
    }
    const kivo::SKProduct& product = response.products.front();
    applePayProcess(10303, "【苹果支付-商品信息-成功】price-->" + product.price + "\n productIdentifier-->" +
                               product.productIdentifier);
    const std::string& locale = product.priceLocale.localeIdentifier();
    const size_t eq = locale.rfind('=');
    const OptText orderId = withRecord([&](Model& r) {
        if (eq != std::string::npos) r.payment_code = locale.substr(eq + 1);
        r.payment = product.price;
        return r.order_id;
    });
    kivo::SKPayment payment = kivo::SKPayment::paymentWithProduct(product);
    payment.setApplicationUsername(orderId);
    SKPaymentQueue::defaultQueue().addPayment(payment);
}

void KivoSDK_ApplePay_Processor::paymentQueue_updatedTransactions(
    SKPaymentQueue&, const kivo::SKTransactionList& transactions) {
    // Only a running purchase takes updates; the rest wait in the queue for the leftover check.
    if (recordType() != kTypePurchase) return;
    for (const auto& t : transactions) dealSKPaymentTransactionState(t);
}

void KivoSDK_ApplePay_Processor::dealSKPaymentTransactionState(
    const std::shared_ptr<SKPaymentTransaction>& t) {
    if (!t) return;
    switch (t->transactionState()) {
        case kivo::SKPaymentTransactionStatePurchasing:
            break;
        case kivo::SKPaymentTransactionStatePurchased:
            dealTransaction(t, "支付完成");
            break;
        case kivo::SKPaymentTransactionStateFailed: {
            SKPaymentQueue::defaultQueue().finishTransaction(t);
            const kivo::SKError error = t->error().value_or(kivo::SKError{});
            Json info = {{"code", kivo::decimal(error.code)},
                         {"localizedFailureReason", error.localizedFailureReason.value_or("")},
                         {"localizedDescription", error.localizedDescription},
                         {"localizedRecoverySuggestion", error.localizedRecoverySuggestion.value_or("")}};
            const std::string text = "【苹果支付-支付-失败】 " + KivoSDK_Tool::getJsonStrWithDic(info);
            const bool cancelled = error.code == kivo::SKError::PaymentCancelled;
            applePayProcess(cancelled ? 10304 : 10305, text);
            dealAbnormalPayment(cancelled ? 50106 : 50103, text);
            break;
        }
        case kivo::SKPaymentTransactionStateRestored:
            withRecord([](Model& r) { r.applePay_type = kTypeRestore; });
            dealTransaction(t, "恢复购买");
            break;
        case kivo::SKPaymentTransactionStateDeferred:
            dealAbnormalPayment(50104, "等待状态");
            break;
    }
}

void KivoSDK_ApplePay_Processor::dealTransaction(const std::shared_ptr<SKPaymentTransaction>& t,
                                                 const std::string& msg) {
    const std::string receipt = getReceiptData(t);
    const OptText transactionId = t->transactionIdentifier();
    Model::Ptr copy = withRecord([&](Model& r) {
        r.msg = msg;
        r.receiptData = receipt;
        r.transactionId = transactionId;
        return r.copyWithZone();
    });
    if (auto block = o_transactionsBlock()) block({copy});
    SKPaymentQueue::defaultQueue().finishTransaction(t);
    applePayProcess(10306, "【苹果支付-支付-成功】,tranId:" + kivo::orNull(transactionId));
}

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

void KivoSDK_ApplePay_Processor::paymentQueue_restoreCompletedTransactionsFailedWithError(
    SKPaymentQueue&, const kivo::SKError& error) {
    const std::string text = "恢复购买失败-->" + error.description();
    dealAbnormalPayment(50107, text);
    applePayProcess(10327, text);
}

void KivoSDK_ApplePay_Processor::paymentQueue_removedTransactions(
    SKPaymentQueue&, const kivo::SKTransactionList& transactions) {
    for (const auto& t : transactions) {
        if (t && t->transactionState() == kivo::SKPaymentTransactionStatePurchased)
            applePayProcess(10307,
                            "【苹果支付-通道移除成功】tranId:" + kivo::orNull(t->transactionIdentifier()));
    }
}
