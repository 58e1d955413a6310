#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/RetryLater.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/CallJournal.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RecordList.h"

namespace kivo {

// The store's purchase side: product requests, the payment queue with its transactions, the
// App Store receipt and restores. Calls go to the installed StoreKitService; by default a
// SimulatedStore.

// A locale as the store gives it for a price, e.g. "en_US@currency=USD".
class SKLocale {
public:
    SKLocale() = default;
    explicit SKLocale(std::string identifier) : identifier_(std::move(identifier)) {}

    const std::string& localeIdentifier() const { return identifier_; }
    // ISO 4217 code: the identifier's currency keyword, else the region's currency; "" when none.
    std::string currencyCode() const;
    // The currency's symbol as the locale writes it ("$", "¥"); "" when the locale has no currency.
    std::string currencySymbol() const;
    // The region ("US"); "" when the identifier names none.
    std::string countryCode() const;

private:
    std::string identifier_;
};

struct SKProduct {
    std::string productIdentifier;
    std::string localizedTitle;
    std::string localizedDescription;
    std::string price;  // plain decimal text, as "%@" of the store's decimal number writes it
    SKLocale priceLocale;
};

struct SKError {
    static constexpr const char* kDomain = "SKErrorDomain";
    enum Code : int64_t {
        Unknown = 0,
        ClientInvalid = 1,
        PaymentCancelled = 2,
        PaymentInvalid = 3,
        PaymentNotAllowed = 4,
        StoreProductNotAvailable = 5
    };

    std::string domain = kDomain;
    int64_t code = Unknown;
    std::string localizedDescription;
    std::optional<std::string> localizedFailureReason;
    std::optional<std::string> localizedRecoverySuggestion;

    // As "%@" writes an error: Error Domain=<domain> Code=<code> "<localized description>".
    std::string description() const;
};

struct SKProductsResponse {
    std::vector<SKProduct> products;
    std::vector<std::string> invalidProductIdentifiers;
};

class SKProductsRequest;

// The delegate is not retained: it must outlive its requests.
class SKProductsRequestDelegate {
public:
    virtual ~SKProductsRequestDelegate() = default;
    virtual void productsRequest_didReceiveResponse(const std::shared_ptr<SKProductsRequest>& request,
                                                    const SKProductsResponse& response) = 0;
    virtual void request_didFailWithError(const std::shared_ptr<SKProductsRequest>&, const SKError&) {}
};

class SKProductsRequest : public std::enable_shared_from_this<SKProductsRequest> {
public:
    static std::shared_ptr<SKProductsRequest> initWithProductIdentifiers(std::set<std::string> identifiers);
    explicit SKProductsRequest(std::set<std::string> identifiers) : identifiers_(std::move(identifiers)) {}

    void setDelegate(SKProductsRequestDelegate* delegate);
    SKProductsRequestDelegate* delegate() const;
    // Hands the request to the store, which answers the delegate later on a thread of its own.
    void start();

    const std::set<std::string>& productIdentifiers() const { return identifiers_; }

    // Called by the store.
    void deliverResponse(const SKProductsResponse& response);
    void deliverError(const SKError& error);

private:
    const std::set<std::string> identifiers_;
    mutable std::mutex mutex_;
    SKProductsRequestDelegate* delegate_ = nullptr;
};

struct SKPayment {
    std::string productIdentifier;
    std::optional<std::string> applicationUsername;
    int64_t quantity = 1;

    static SKPayment paymentWithProduct(const SKProduct& product) {
        return {product.productIdentifier, {}, 1};
    }
    void setApplicationUsername(std::optional<std::string> name) { applicationUsername = std::move(name); }
};

enum SKPaymentTransactionState : int {
    SKPaymentTransactionStatePurchasing = 0,
    SKPaymentTransactionStatePurchased = 1,
    SKPaymentTransactionStateFailed = 2,
    SKPaymentTransactionStateRestored = 3,
    SKPaymentTransactionStateDeferred = 4,
};

// One transaction of the queue. The store changes it while the app reads it, so every read is
// a snapshot under the transaction's lock.
class SKPaymentTransaction {
public:
    explicit SKPaymentTransaction(SKPayment payment) : payment_(std::move(payment)) {}

    SKPayment payment() const;
    SKPaymentTransactionState transactionState() const;
    std::optional<std::string> transactionIdentifier() const;
    std::shared_ptr<SKPaymentTransaction> originalTransaction() const;
    std::optional<SKError> error() const;
    // The transaction's own receipt (the legacy form), raw bytes.
    std::optional<std::string> transactionReceipt() const;

    // Set by the store.
    void setState(SKPaymentTransactionState state);
    void setTransactionIdentifier(std::optional<std::string> id);
    void setOriginalTransaction(std::shared_ptr<SKPaymentTransaction> original);
    void setError(std::optional<SKError> error);
    void setTransactionReceipt(std::optional<std::string> receipt);

private:
    mutable std::mutex mutex_;
    SKPayment payment_;
    SKPaymentTransactionState state_ = SKPaymentTransactionStatePurchasing;
    std::optional<std::string> id_;
    std::shared_ptr<SKPaymentTransaction> original_;
    std::optional<SKError> error_;
    std::optional<std::string> receipt_;
};

using SKTransactionList = std::vector<std::shared_ptr<SKPaymentTransaction>>;

class SKPaymentQueue;

// Every operation but the first is optional. Observers are not retained.
class SKPaymentTransactionObserver {
public:
    virtual ~SKPaymentTransactionObserver() = default;
    virtual void paymentQueue_updatedTransactions(SKPaymentQueue& queue,
                                                  const SKTransactionList& transactions) = 0;
    virtual void paymentQueue_removedTransactions(SKPaymentQueue&, const SKTransactionList&) {}
    virtual void paymentQueueRestoreCompletedTransactionsFinished(SKPaymentQueue&) {}
    virtual void paymentQueue_restoreCompletedTransactionsFailedWithError(SKPaymentQueue&, const SKError&) {}
};

// The store itself, behind the payment queue and the product requests.
class StoreKitService {
public:
    virtual ~StoreKitService() = default;

    // The installed one; by default a SimulatedStore.
    static StoreKitService& shared();
    // Makes store the shared one; the previous one stays alive.
    static void install(std::shared_ptr<StoreKitService> store);

    virtual bool canMakePayments() = 0;
    virtual void startProductsRequest(const std::shared_ptr<SKProductsRequest>& request) = 0;
    virtual void addTransactionObserver(SKPaymentTransactionObserver* observer) = 0;
    virtual void removeTransactionObserver(SKPaymentTransactionObserver* observer) = 0;
    virtual void addPayment(const SKPayment& payment) = 0;
    virtual void finishTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction) = 0;
    virtual void restoreCompletedTransactions() = 0;
    // The transactions not finished yet, oldest first.
    virtual SKTransactionList transactions() = 0;
};

// The default queue: forwards to the installed store.
class SKPaymentQueue {
public:
    static SKPaymentQueue& defaultQueue();
    static bool canMakePayments();

    void addTransactionObserver(SKPaymentTransactionObserver* observer);
    void removeTransactionObserver(SKPaymentTransactionObserver* observer);
    void addPayment(const SKPayment& payment);
    void finishTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction);
    void restoreCompletedTransactions();
    SKTransactionList transactions();
};

// Where the main bundle's App Store receipt lives: "<home>/StoreKit/receipt" (the bundle itself
// is read-only here).
std::string appStoreReceiptURL();

// The store catalogue's file among the bundle's resources.
inline constexpr const char* kStoreCatalogueName = "StoreCatalogue";

// Behaves like a store on its own: answers product requests from the bundle's
// "StoreCatalogue.plist" ({"Products": [{"ProductId", "Title", "Description", "Price" (decimal
// text), "Locale" (e.g. "en_US@currency=USD"), "Type" ("consumable" or "subscription")}]}),
// approves every payment for a catalogue product and writes the App Store receipt (which, as on
// the device, lists the subscriptions bought and the consumables not finished yet), and restores
// the subscriptions bought (an original transaction is restored under the same identifier every
// time). Like the device's store it keeps its payment queue across launches: unfinished
// transactions live in "<home>/StoreKit/PaymentQueue.json" (written atomically once per change
// that matters after a crash: an approval, a failure, a deferral, a finish; never flushed, since
// the device's store keeps its own files and a killed process loses nothing that was renamed) and are
// delivered to the first observer of the next launch. A write that fails (a full disk) keeps everything in
// memory and is tried again at the next change, on a timer, and at background and terminate; a
// damaged file gives up only its damaged entries. Tests script outcomes through the
// driver operations, choose the thread callbacks arrive on, and read the journal of what the app
// called.
//
// Crash tests: the environment variable KIVO_SIMULATED_STORE_KILL="<point>[:<n>]" makes the store
// SIGKILL its own process the n-th time (default 1) it reaches a point: "payment" (a payment
// arrived, nothing recorded: before approval), "approved" (the approval is on disk, the app not
// told yet), "finish" (the app asked to finish a transaction, before the store records it).
class SimulatedStore : public StoreKitService {
public:
    // Runs one delivery to the app; by default on the main queue, in order.
    using Deliverer = std::function<void(std::function<void()>)>;
    static Deliverer onMainQueue();
    static Deliverer immediately();               // on the thread of the app's call
    static Deliverer onThread(std::string name);  // a serial thread of the store's own

    // What becomes of the next payment. A purchased payment gets a new transaction identifier.
    struct PaymentOutcome {
        enum Kind { Purchased, Failed, Deferred } kind = Purchased;
        SKError error;  // for Failed

        static PaymentOutcome purchased() { return {}; }
        static PaymentOutcome cancelled();
        static PaymentOutcome failed(int64_t code, std::string description);
        static PaymentOutcome deferred() { return {Deferred, {}}; }
    };

    struct Restorable {
        std::string productId;
        std::string originalTransactionId;
    };

    SimulatedStore();
    ~SimulatedStore() override;

    bool canMakePayments() override;
    void startProductsRequest(const std::shared_ptr<SKProductsRequest>& request) override;
    void addTransactionObserver(SKPaymentTransactionObserver* observer) override;
    void removeTransactionObserver(SKPaymentTransactionObserver* observer) override;
    void addPayment(const SKPayment& payment) override;
    void finishTransaction(const std::shared_ptr<SKPaymentTransaction>& transaction) override;
    void restoreCompletedTransactions() override;
    SKTransactionList transactions() override;

    // --- driver ---
    void setDeliverer(Deliverer deliverer);
    void setCanMakePayments(bool can);
    // Replaces the bundle's catalogue.
    void setCatalogue(std::vector<SKProduct> products);
    std::vector<SKProduct> catalogue() const;
    // Outcomes for the next payments, in order; once used up, payments are purchased.
    void pushPaymentOutcome(PaymentOutcome outcome);
    // While held, payments stay "purchasing" until completePayment.
    void setHoldPayments(bool hold);
    // Completes the oldest held payment; false when none is held.
    bool completePayment(PaymentOutcome outcome);
    // Purchases a deferred transaction (oldest first); false when none is deferred.
    bool approveDeferred();
    // While held, product requests wait for answerProductsRequest / failProductsRequest.
    void setHoldProductRequests(bool hold);
    size_t pendingProductRequestCount() const;
    // Answers the oldest held request from the catalogue (or with the given response).
    bool answerProductsRequest(std::optional<SKProductsResponse> response = std::nullopt);
    bool failProductsRequest(SKError error);
    // What the next restores find; replaces the default (this run's subscriptions).
    void setRestorables(std::vector<Restorable> list);
    // The next restore fails with error.
    void failNextRestore(SKError error);
    // Puts a transaction into the queue as a leftover of an earlier run, without telling anyone.
    std::shared_ptr<SKPaymentTransaction> seedTransaction(const std::string& productId,
                                                          SKPaymentTransactionState state,
                                                          std::optional<std::string> applicationUsername);
    // Tells the observers of transactions (as the store does at launch for unfinished ones).
    void deliverUpdated(const SKTransactionList& transactions);
    // The App Store receipt file: written after every purchase; removeReceipt() deletes it.
    void removeReceipt();
    void writeReceipt(const std::string& bytes);
    // Writes what a failed write left in memory (the queue, the receipt); the store also does it
    // on its own timer and at background and terminate.
    void flushUnwritten();

    // Approvals and receipt entries kept, the latest first to stay.
    static constexpr size_t kRecordsKept = 1000;
    static constexpr double kRetrySeconds = 1.0;

    // "addPayment", "finishTransaction", "startProductsRequest", ..., with the product ids,
    // transaction id or application user name as the detail.
    const CallJournal& journal() const { return journal_; }
    size_t observerCount() const;

    // Where the queue is kept, and the list of every payment the store approved so far, across
    // launches: [{"transaction_id", "order_id" (the application user name), "product_id"}].
    static std::string queueFilePath();
    static Json approvedPayments();

private:
    void deliver(std::function<void()> task);
    std::vector<SKPaymentTransactionObserver*> observers() const;
    void notifyUpdated(const SKTransactionList& list);
    void settle(const std::shared_ptr<SKPaymentTransaction>& transaction, const PaymentOutcome& outcome);
    void markPurchased(const std::shared_ptr<SKPaymentTransaction>& transaction);
    SKProductsResponse responseFor(const std::set<std::string>& ids) const;
    std::string nextTransactionId();
    std::string restoredIdFor(const std::string& originalId);
    void loadBundleCatalogue();
    void loadQueue();
    // Writes the queue file; call after every change of the queue or of a queued transaction that
    // must survive a crash.
    void saveQueue();
    // The receipt from the entries; under mutex_.
    std::string receiptLocked() const;
    // Writes the receipt of the entries; when that fails the stale file goes (so that nobody reads
    // a receipt missing a purchase) and it is written again later.
    void storeReceipt();

    void killPoint(const char* point);

    mutable std::mutex mutex_;
    Deliverer deliverer_;
    bool canMakePayments_ = true;
    std::vector<SKProduct> catalogue_;
    std::set<std::string> subscriptionIds_;
    std::vector<PaymentOutcome> outcomes_;
    bool holdPayments_ = false;
    std::vector<std::shared_ptr<SKPaymentTransaction>> held_;
    bool holdProducts_ = false;
    std::vector<std::shared_ptr<SKProductsRequest>> heldRequests_;
    std::optional<std::vector<Restorable>> restorables_;
    std::vector<Restorable> purchasedSubscriptions_;
    std::optional<SKError> restoreFailure_;
    std::vector<SKPaymentTransactionObserver*> observers_;
    SKTransactionList queue_;
    std::map<std::string, std::string> restoredIds_;
    std::vector<std::string> receiptEntries_;
    int64_t nextId_ = 1000000001;
    CallJournal journal_;
    std::mutex saveMutex_;  // held while the queue or the receipt is written; taken before mutex_
    // The approvals as the queue file holds them, each written out once: the file is written at
    // every change of the queue, and rendering every approval again made a purchase slower the more
    // there had been.
    RecordList<std::string, kRecordsKept> approved_;
    bool deliveredLeftovers_ = false;
    bool queueUnwritten_ = false;
    bool receiptUnwritten_ = false;
    RetryLater retry_{kRetrySeconds};
    std::string killPoint_;
    int killAfter_ = 0;
    std::map<std::string, int> pointsReached_;
};

}  // namespace kivo
