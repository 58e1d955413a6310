#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/storekit/KivoSDK_AppleOrder_Model.h"
#include "platform/storekit/StoreKit.h"

// The one object that talks to the store's payment queue: buys one product for one backend
// order, restores completed transactions, finishes transactions, reads the receipt and reports
// every step through the progress callback. One operation at a time: a new one replaces the
// record and both callbacks. Runs on its caller's thread and on the store's callback threads.
class KivoSDK_ApplePay_Processor : public kivo::SKPaymentTransactionObserver,
                                   public kivo::SKProductsRequestDelegate {
public:
    using ProcessBlock = std::function<void(int code, const kivo::OptText& msg)>;
    using TransactionsBlock = std::function<void(const std::vector<KivoSDK_AppleOrder_Model::Ptr>& orders)>;
    using FailBlock = std::function<void(int code, const kivo::OptText& failMsg)>;

    // Operation types of the record.
    static constexpr int32_t kTypeNone = 0;
    static constexpr int32_t kTypePurchase = 2;
    static constexpr int32_t kTypeRestore = 3;

    static KivoSDK_ApplePay_Processor& shareInstance();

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
    void paymentQueue_updatedTransactions(kivo::SKPaymentQueue& queue,
                                          const kivo::SKTransactionList& transactions) override;
    void paymentQueue_removedTransactions(kivo::SKPaymentQueue& queue,
                                          const kivo::SKTransactionList& transactions) override;
    void paymentQueueRestoreCompletedTransactionsFinished(kivo::SKPaymentQueue& queue) override;
    void paymentQueue_restoreCompletedTransactionsFailedWithError(kivo::SKPaymentQueue& queue,
                                                                  const kivo::SKError& error) override;

    // Steps.
    void checkLeak(kivo::SKPaymentQueue& queue);
    void applePay();
    void restorePurchases();
    void dealSKPaymentTransactionState(const std::shared_ptr<kivo::SKPaymentTransaction>& transaction);
    void dealTransaction(const std::shared_ptr<kivo::SKPaymentTransaction>& transaction,
                         const std::string& msg);
    std::vector<KivoSDK_AppleOrder_Model::Ptr> getOrderModels(const kivo::SKTransactionList& transactions);
    std::string getReceiptData(const std::shared_ptr<kivo::SKPaymentTransaction>& transaction);
    void dealAbnormalPayment(int code, const std::string& msg);
    void applePayProcess(int code, const std::string& msg);

private:
    KivoSDK_ApplePay_Processor() = default;

    // Runs fn on the record (created when missing) under the lock; fn must not call out.
    template <class Fn>
    auto withRecord(Fn&& fn);
    int32_t recordType();

    mutable std::mutex mutex_;
    ProcessBlock processBlock_;
    TransactionsBlock transactionsBlock_;
    FailBlock failBlock_;
    KivoSDK_AppleOrder_Model::Ptr record_;
};
