#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "adapters/storekit/KivoSDK_AppleOrder_Model.h"
#include "platform/dispatch/RetryLater.h"
#include "platform/storekit/StoreKit.h"

// The one object that talks to the store's payment queue: buys one product for one backend
// order, restores completed transactions, finishes transactions, reads the receipt and reports
// every step through the progress callback. Each purchase keeps its own callbacks under its order
// id until it is over, and a transaction is answered to the purchase whose order id it carries; a
// restore takes over and drops the purchases still waiting. A paid transaction is finished only once its
// order is safe: archived, or taken by a callback that says so. Runs on its caller's thread and on the
// store's callback threads.
class KivoSDK_ApplePay_Processor : public kivo::SKPaymentTransactionObserver,
                                   public kivo::SKProductsRequestDelegate {
public:
    using ProcessBlock = std::function<void(int code, const kivo::OptText& msg)>;
    // Returns true when the transaction may be finished (its order is kept or needs no keeping);
    // false leaves it in the store's queue, to be delivered again.
    using TransactionsBlock = std::function<bool(const std::vector<KivoSDK_AppleOrder_Model::Ptr>& orders)>;
    using FailBlock = std::function<void(int code, const kivo::OptText& failMsg)>;

    // Operation types of the record.
    static constexpr int32_t kTypeNone = 0;
    static constexpr int32_t kTypePurchase = 2;
    static constexpr int32_t kTypeRestore = 3;

    static KivoSDK_ApplePay_Processor& shareInstance();

    // Off the store's queue, no callbacks, record, purchase or product request kept, as in a new
    // process, for tests that share one process.
    void resetForTesting();

    void applePayAddTransactionObserver(bool add);
    void applePayWithOrderid(const kivo::OptText& orderId, const kivo::OptText& productId, int32_t type,
                             TransactionsBlock purchaseSuc, FailBlock purchaseFail);

    void setO_purchaseProcessBlock(ProcessBlock block);
    void setO_transactionsBlock(TransactionsBlock block);
    void setO_purchaseFailBlock(FailBlock block);
    void setO_appleOrderInfo(KivoSDK_AppleOrder_Model::Ptr record);
    ProcessBlock o_purchaseProcessBlock() const;
    TransactionsBlock o_transactionsBlock() const;
    FailBlock o_purchaseFailBlock() const;
    // Created on first read (type 0).
    KivoSDK_AppleOrder_Model::Ptr o_appleOrderInfo();

    // The store's callbacks.
    void productsRequest_didReceiveResponse(const std::shared_ptr<kivo::SKProductsRequest>& request,
                                            const kivo::SKProductsResponse& response) override;
    void request_didFailWithError(const std::shared_ptr<kivo::SKProductsRequest>& request,
                                  const kivo::SKError& error) override;
    void paymentQueue_updatedTransactions(kivo::SKPaymentQueue& queue,
                                          const kivo::SKTransactionList& transactions) override;
    void paymentQueue_removedTransactions(kivo::SKPaymentQueue& queue,
                                          const kivo::SKTransactionList& transactions) override;
    void paymentQueueRestoreCompletedTransactionsFinished(kivo::SKPaymentQueue& queue) override;
    void paymentQueue_restoreCompletedTransactionsFailedWithError(kivo::SKPaymentQueue& queue,
                                                                  const kivo::SKError& error) override;

    // Steps.
    // Finishes every queued transaction; a paid one only once its order is archived.
    void checkLeak(kivo::SKPaymentQueue& queue);
    // A paid transaction no purchase waits for: archives its order (unless an archive holds it),
    // then finishes it. Left in the queue when the archive cannot be written, and tried again.
    // True once the transaction is finished or gone.
    bool archiveLeftover(kivo::SKPaymentQueue& queue, const std::shared_ptr<kivo::SKPaymentTransaction>& t);
    // Archives the paid transactions whose archive could not be written (a full disk) and
    // finishes them: on a timer while any is left, at the next purchase, and at background and
    // terminate.
    void retryUnarchived();
    static constexpr double kArchiveRetrySeconds = 1.0;
    static constexpr double kArchiveRetryMaxSeconds = 60.0;
    void applePay();
    void restorePurchases();
    void dealSKPaymentTransactionState(const std::shared_ptr<kivo::SKPaymentTransaction>& transaction);
    void dealTransaction(const std::shared_ptr<kivo::SKPaymentTransaction>& transaction,
                         const std::string& msg);
    std::vector<KivoSDK_AppleOrder_Model::Ptr> getOrderModels(const kivo::SKTransactionList& transactions);
    std::string getReceiptData(const std::shared_ptr<kivo::SKPaymentTransaction>& transaction);
    void dealAbnormalPayment(int code, const std::string& msg);
    void applePayProcess(int code, const std::string& msg);

    static constexpr const char* kNoProductText =
        "【苹果支付-请求商品信息-出错】 无法获取产品信息，购买失败.";

private:
    KivoSDK_ApplePay_Processor() = default;

    // A purchase waiting for its transaction, under its order id.
    struct Purchase {
        std::string productId;
        TransactionsBlock onRecords;
        FailBlock onFail;
        kivo::OptText payment;
        kivo::OptText payment_code;
    };
    std::optional<Purchase> purchaseFor(const kivo::OptText& orderId) const;
    // The record of one transaction, made from the transaction itself (and its purchase's price).
    KivoSDK_AppleOrder_Model::Ptr recordOf(const std::shared_ptr<kivo::SKPaymentTransaction>& t,
                                           int32_t type);
    // True when the transaction was finished for its purchase.
    bool dealTransaction(const std::shared_ptr<kivo::SKPaymentTransaction>& transaction,
                         const std::string& msg, const Purchase& purchase, int32_t type);
    // dealSKPaymentTransactionState, telling whether the transaction ended its purchase (its
    // transaction finished, paid or failed).
    bool dealState(const std::shared_ptr<kivo::SKPaymentTransaction>& transaction);
    // A purchase is over once its transaction is finished, or when it failed before paying: its
    // callbacks, which hold the caller's reply objects, are let go.
    void endPurchase(const kivo::OptText& orderId);
    void failPurchase(const std::string& orderId, const FailBlock& onFail, int code, const std::string& msg);
    // The progress report for one order rather than the running operation.
    void processFor(int32_t type, const kivo::OptText& productId, const kivo::OptText& orderId, int code,
                    const std::string& msg);

    // Runs fn on the record (created when missing) under the lock; fn must not call out.
    template <class Fn>
    auto withRecord(Fn&& fn);
    int32_t recordType();

    mutable std::mutex mutex_;
    ProcessBlock processBlock_;
    TransactionsBlock transactionsBlock_;
    FailBlock failBlock_;
    KivoSDK_AppleOrder_Model::Ptr record_;
    std::map<std::string, Purchase> purchases_;
    std::map<std::shared_ptr<kivo::SKProductsRequest>, std::string> productRequests_;  // -> order id
    // Paid, left unfinished because their archive could not be written.
    std::vector<std::shared_ptr<kivo::SKPaymentTransaction>> unarchived_;
    // Each try reads the receipt and reports its failure: slower while the disk stays full.
    kivo::RetryLater archiveRetry_{kArchiveRetrySeconds, kArchiveRetryMaxSeconds};
    void keepUnarchived(const std::shared_ptr<kivo::SKPaymentTransaction>& t);
};
