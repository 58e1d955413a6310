/*
 * Runs the shared purchase processor against a simulated store and checks what it answers, what it
 * reports as progress and what it leaves in the transaction queue. A test first scripts the store,
 * then starts a purchase or a restore and calls run() so that pending work is delivered. The two
 * answer callbacks append to one list and the progress block to another, and both are compared by
 * value and by order. The store's journal, its queue, the receipt file and the archive show
 * effects that the callbacks don't. The recurring theme is when a transaction may be finished:
 * after its order was kept or archived, or once its payment has failed.
 */
#include <gtest/gtest.h>

#include "adapters/storekit/KivoSDK_ApplePay_Processor.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/storekit/StoreKitTestSupport.h"

using kivo::OptText;
using kivo::SimulatedStore;
using kivo::SKError;
using Model = KivoSDK_AppleOrder_Model;
using Processor = KivoSDK_ApplePay_Processor;

namespace {

// The processor is a shared instance that outlives a single test, so the fixture registers it as
// observer in SetUp and takes it off again in TearDown. Whatever the processor answers or reports
// lands in the members below.
class ApplePayProcessor : public kivo::test::StoreFixture {
protected:
    // One entry per callback call, so the size of the list also shows an answer that is missing or
    // given twice. The last two fields are snapshots taken inside the callback, because queue and
    // receipt have changed by the time a test looks at them.
    struct Outcome {
        bool success;
        int code = 0;
        std::string text;
        std::vector<Model::Ptr> records;
        size_t queuedAtCall = 0;    // transactions still in the store's queue when the callback ran
        std::string receiptAtCall;  // the App Store receipt then
    };

    void SetUp() override {
        StoreFixture::SetUp();
        processor().applePayAddTransactionObserver(true);
        processor().setO_purchaseProcessBlock([this](int code, const OptText& msg) {
            std::lock_guard lock(mutex);
            progress.push_back({code, msg.value_or("")});
        });
    }
    void TearDown() override { processor().applePayAddTransactionObserver(false); }

    static Processor& processor() { return Processor::shareInstance(); }

    // Starts an operation without waiting for it. Success and failure go to the same list, so a
    // test sees the order in which they came.
    void start(OptText orderId, OptText productId, int type) {
        processor().applePayWithOrderid(
            orderId, productId, type,
            [this](const std::vector<Model::Ptr>& records) {
                // The queue is counted before the callback returns, so a count of 1 means the
                // transaction had not been finished yet. A missing receipt file is recorded as an
                // empty string.
                outcomes.push_back({true, 0, "", records, store->transactions().size(),
                                    kivo::readWholeFile(kivo::appStoreReceiptURL()).value_or("")});
                // Returning false tells the processor that the order was not stored, and the
                // transaction then stays in the queue.
                return keepOrders;
            },
            [this](int code, const OptText& text) {
                outcomes.push_back({false, code, text.value_or(""), {}, store->transactions().size(), ""});
            });
    }
    // Takes the product first and the order second, the reverse of start(). Both are strings, so
    // swapped arguments would still compile.
    void buy(std::string product = "gems60", std::string order = "order-1") {
        start(order, product, Processor::kTypePurchase);
    }

    // Keeps arrival order and duplicates: a restore of two transactions shows 10325 twice.
    std::vector<int> progressCodes() const {
        std::vector<int> codes;
        for (const auto& p : progress) codes.push_back(p.first);
        return codes;
    }
    // Returns the text of the first report with this code; later reports with the same code are
    // not looked at.
    std::string progressText(int code) const {
        for (const auto& p : progress)
            if (p.first == code) return p.second;
        return "<none>";
    }
    // The step text inside the processor's wrapper.
    static std::string wrapped(int type, const std::string& product, const std::string& order,
                               const std::string& step) {
        // The comparison is exact, so the full-width colons and the spaces count. Empty ids leave
        // their labels in place, as the restore test shows with type 3 and two empty strings.
        return "业务类型：" + std::to_string(type) + ",商品Id：" + product + " 订单号：" + order +
               ", 进度信息：" + step;
    }

    std::mutex mutex;
    std::vector<std::pair<int, std::string>> progress;
    std::vector<Outcome> outcomes;
    bool keepOrders = true;  // what the success callback answers: may the transaction be finished
};

TEST_F(ApplePayProcessor, APurchaseAnswersItsRecordThenFinishesTheTransaction) {
    // With no receipt beforehand, a transaction id found in it at the callback must come from this
    // purchase.
    store->removeReceipt();
    buy();
    run();
    // Asserted, not just expected, because the lines below index the list and would read past its
    // end if no answer had come.
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].success);
    ASSERT_EQ(outcomes[0].records.size(), 1u);
    const Model& r = *outcomes[0].records[0];
    EXPECT_EQ(r.order_id, "order-1");
    EXPECT_EQ(r.productId, "gems60");
    EXPECT_EQ(r.payment, "0.99");
    EXPECT_EQ(r.payment_code, "USD");
    EXPECT_EQ(r.applePay_type, 2);
    // Compared with the snapshot and not with the file as it is now, since finishing the
    // transaction has rewritten the file.
    EXPECT_EQ(r.receiptData, KivoSDK_Tool_Encrypt::Base64Encode(outcomes[0].receiptAtCall));
    EXPECT_NE(outcomes[0].receiptAtCall.find("1000000001"), std::string::npos);
    // Finished, the consumable leaves the receipt, as on the device.
    EXPECT_EQ(kivo::readWholeFile(kivo::appStoreReceiptURL())->find("1000000001"), std::string::npos);
    EXPECT_EQ(r.transactionId, "1000000001");
    EXPECT_FALSE(r.msg);  // a copy
    // The closing message is set on the processor's own current order, while the record handed to
    // the callback stays without one.
    EXPECT_EQ(processor().o_appleOrderInfo()->msg, "支付完成");
    // The answer came while the transaction was still in the queue; it is finished afterwards.
    EXPECT_EQ(outcomes[0].queuedAtCall, 1u);
    EXPECT_TRUE(store->transactions().empty());

    // The order matters: product request, product found, transaction update, paid, removed from
    // the queue. 10306 comes before 10307 because the order has to be accepted before its
    // transaction is finished.
    EXPECT_EQ(progressCodes(), (std::vector<int>{10301, 10303, 10325, 10306, 10307}));
    EXPECT_EQ(progressText(10301), wrapped(2, "gems60", "order-1", "【苹果支付-开始请求商品信息】"));
    EXPECT_EQ(progressText(10303),
              wrapped(2, "gems60", "order-1",
                      "【苹果支付-商品信息-成功】price-->0.99\n productIdentifier-->gems60"));
    EXPECT_EQ(progressText(10325), wrapped(2, "gems60", "order-1", "type:2,ext:order-1"));
    EXPECT_EQ(progressText(10306),
              wrapped(2, "gems60", "order-1", "【苹果支付-支付-成功】,tranId:1000000001"));
    EXPECT_EQ(progressText(10307),
              wrapped(2, "gems60", "order-1", "【苹果支付-通道移除成功】tranId:1000000001"));
    auto calls = store->journal().calls();
    // Guards the size() - 3 below, which would wrap around on a shorter list. Counting from the
    // back leaves room for calls made earlier.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[calls.size() - 3].name, "startProductsRequest");
    // The order id travels with the payment as its user, which is how a transaction coming back
    // can be tied to its order.
    EXPECT_EQ(calls[calls.size() - 2].detail, "gems60 user=order-1");
    EXPECT_EQ(calls.back().name, "finishTransaction");
}

TEST_F(ApplePayProcessor, APurchaseThatCannotStart) {
    // The first three rows fail on an id that is empty, unset or just a blank; the last has valid
    // ids but a device that can't pay. The callback code tells the two kinds apart, 10102 against
    // 50101, while progress reports 10305 for both.
    struct Case {
        OptText order, product;
        bool canPay;
        int code;
        std::string text;
    } cases[] = {
        {std::string(""), std::string("gems60"), true, 10102,
         "【苹果支付-开始请求商品信息-出错】 商品id为空/订单id为空"},
        {std::string("o"), std::nullopt, true, 10102,
         "【苹果支付-开始请求商品信息-出错】 商品id为空/订单id为空"},
        {std::string("o"), std::string(" "), true, 10102,
         "【苹果支付-开始请求商品信息-出错】 商品id为空/订单id为空"},
        {std::string("o"), std::string("gems60"), false, 50101,
         "【苹果支付-开始请求商品信息-出错】 设备不支持内购,或者支付权限关闭"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        outcomes.clear();
        progress.clear();
        store->setCanMakePayments(c.canPay);
        start(c.order, c.product, Processor::kTypePurchase);
        run();
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].success);
        EXPECT_EQ(outcomes[0].code, c.code);
        EXPECT_EQ(outcomes[0].text, c.text);
        EXPECT_EQ(progressCodes(), std::vector<int>{10305});
        EXPECT_EQ(processor().o_appleOrderInfo()->msg, c.text);
    }
    // Checked after the loop, so it covers the four rounds together: none of them got as far as
    // asking the store for a product.
    for (const auto& call : store->journal().calls()) EXPECT_NE(call.name, "startProductsRequest");
}

// The request does start, hence 10301, but ends in 10302 where a known product gives 10303. A
// request that fails outright shares the code 50102 and differs by the error appended to its text.
TEST_F(ApplePayProcessor, AProductTheStoreDoesNotKnow) {
    buy("unknown");
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].code, 50102);
    EXPECT_EQ(outcomes[0].text, "【苹果支付-请求商品信息-出错】 无法获取产品信息，购买失败.");
    EXPECT_EQ(progressCodes(), (std::vector<int>{10301, 10302}));
}

TEST_F(ApplePayProcessor, APriceLocaleWithoutCurrencyKeywordLeavesThePaymentCodeUnset) {
    buy("plain");
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    // Unset, not empty: a missing currency doesn't stop the purchase, and the price is still
    // filled in.
    EXPECT_FALSE(outcomes[0].records[0]->payment_code);
    EXPECT_EQ(outcomes[0].records[0]->payment, "2.5");
}

TEST_F(ApplePayProcessor, AFailedPaymentIsFinishedBeforeItIsReported) {
    // Cancelling has its own pair of codes, 10304 and 50106; the other error gives 10305 and
    // 50103. The JSON is compared as plain text, so its double spaces, key order and quoted number
    // are part of what is expected.
    struct Case {
        SimulatedStore::PaymentOutcome outcome;
        int progress, code;
        std::string errorJson;
    } cases[] = {
        {SimulatedStore::PaymentOutcome::cancelled(), 10304, 50106,
         R"({  "code" : "2",  "localizedFailureReason" : "",  "localizedDescription" : "Cannot connect to iTunes Store",  "localizedRecoverySuggestion" : ""})"},
        {SimulatedStore::PaymentOutcome::failed(SKError::PaymentNotAllowed, "not allowed"), 10305, 50103,
         R"({  "code" : "4",  "localizedFailureReason" : "",  "localizedDescription" : "not allowed",  "localizedRecoverySuggestion" : ""})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        outcomes.clear();
        progress.clear();
        // Scripted before buy(), so that the outcome is waiting when the payment reaches the
        // store.
        store->pushPaymentOutcome(c.outcome);
        buy();
        run();
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_FALSE(outcomes[0].success);
        EXPECT_EQ(outcomes[0].code, c.code);
        EXPECT_EQ(outcomes[0].text, "【苹果支付-支付-失败】 " + c.errorJson);
        // The reverse of a successful purchase, where the count is 1: a failed payment leaves no
        // order to keep, so its transaction is gone before the caller hears of it.
        EXPECT_EQ(outcomes[0].queuedAtCall, 0u);
        EXPECT_EQ(progressCodes(), (std::vector<int>{10301, 10303, c.progress}));
        EXPECT_EQ(progressText(c.progress), wrapped(2, "gems60", "order-1", outcomes[0].text));
    }
}

// One purchase gets two answers here, a failure while it waits and a success after approval. The
// processor therefore can't drop the callbacks at the first failure.
TEST_F(ApplePayProcessor, ADeferredPaymentFailsFirstAndSucceedsWhenApproved) {
    store->pushPaymentOutcome(SimulatedStore::PaymentOutcome::deferred());
    buy();
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].code, 50104);
    EXPECT_EQ(outcomes[0].text, "等待状态");
    // The waiting state reaches the failure callback but adds no progress code of its own.
    EXPECT_EQ(progressCodes(), (std::vector<int>{10301, 10303}));
    EXPECT_EQ(store->transactions().size(), 1u);  // not finished

    ASSERT_TRUE(store->approveDeferred());
    run();
    ASSERT_EQ(outcomes.size(), 2u);
    EXPECT_TRUE(outcomes[1].success);
    EXPECT_EQ(outcomes[1].records[0]->order_id, "order-1");
    EXPECT_TRUE(store->transactions().empty());
}

TEST_F(ApplePayProcessor, APaidLeftoverIsArchivedBeforeItIsFinished) {
    // Delivered at launch, before any operation: the paid one is archived from the transaction
    // itself and then finished; the failed one waits for the next operation's leftover check.
    store->writeReceipt("receipt of an earlier run");
    auto a = store->seedTransaction("gems60", kivo::SKPaymentTransactionStatePurchased, std::string("old-1"));
    auto b = store->seedTransaction("vip", kivo::SKPaymentTransactionStateFailed, std::string("old-2"));
    store->deliverUpdated({a, b});
    run();
    // No operation is running, so there is no callback to answer; the archive is where the paid
    // order can be found.
    EXPECT_TRUE(outcomes.empty());
    EXPECT_EQ(store->transactions(), kivo::SKTransactionList{b});
    auto archived = Model::checkLeakFromArchiverFile();
    ASSERT_EQ(archived->size(), 1u);
    const Model& r = *(*archived)[0];
    EXPECT_EQ(r.order_id, "old-1");
    EXPECT_EQ(r.productId, "gems60");
    EXPECT_EQ(r.transactionId, a->transactionIdentifier());
    EXPECT_EQ(r.receiptData, receiptBase64());

    // Holding the product request stops the new purchase right after 10301, so what is seen next
    // comes from the leftover check and not from a payment.
    store->setHoldProductRequests(true);
    buy();
    // There is no run() in between: the leftover check is complete by the time buy() returns.
    EXPECT_TRUE(store->transactions().empty());
    ASSERT_EQ(progressCodes(), (std::vector<int>{10325, 10307, 10328, 10301}));
    EXPECT_EQ(progressText(10328), wrapped(2, "gems60", "order-1", "检测漏单成功,条数-->1"));
    EXPECT_TRUE(outcomes.empty());
}

// A record needs both an order id and a receipt. If either is missing nothing is archived, and the
// transaction must stay queued, since finishing it would discard the remaining trace of a paid
// order.
TEST_F(ApplePayProcessor, APaidLeftoverThatCannotBeArchivedStaysQueued) {
    struct Case {
        const char* name;
        kivo::OptText user;
        bool removeReceipt;
    } cases[] = {
        {"no order id", std::nullopt, false},
        {"no receipt", std::string("old-1"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = store->seedTransaction("gems60", kivo::SKPaymentTransactionStatePurchased, c.user);
        if (c.removeReceipt) store->removeReceipt();
        store->setHoldProductRequests(true);
        buy();
        EXPECT_EQ(store->transactions(), kivo::SKTransactionList{t});
        EXPECT_TRUE(Model::checkLeakFromArchiverFile()->empty());
        // Finished by the test itself, so that the next round starts with an empty queue and can
        // expect exactly its own transaction.
        store->finishTransaction(t);
    }
}

// The caller gets its success answer but declines to keep the order, so neither 10306 nor a
// finishTransaction call may follow.
TEST_F(ApplePayProcessor, ATransactionWhoseOrderWasNotKeptStaysQueuedUntilTheLeftoverCheckArchivesIt) {
    keepOrders = false;
    buy();
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].success);
    ASSERT_EQ(store->transactions().size(), 1u);
    for (const auto& call : store->journal().calls()) EXPECT_NE(call.name, "finishTransaction");
    for (int code : progressCodes()) EXPECT_NE(code, 10306);

    // The next operation's leftover check archives it, price included, and only then finishes it.
    store->setHoldProductRequests(true);
    // Another product and another order, so the values checked below can't have been taken from
    // the new purchase.
    buy("vip", "order-2");
    EXPECT_TRUE(store->transactions().empty());
    auto archived = Model::checkLeakFromArchiverFile();
    ASSERT_EQ(archived->size(), 1u);
    EXPECT_EQ((*archived)[0]->order_id, "order-1");
    EXPECT_EQ((*archived)[0]->payment, "0.99");
    EXPECT_EQ((*archived)[0]->payment_code, "USD");
}

// Both transactions carry the same order id and arrive in one update. They must not be merged: two
// answers are expected, one record in each, in the order of the update.
TEST_F(ApplePayProcessor, EachTransactionOfAnUpdateGetsItsOwnAnswer) {
    store->setHoldProductRequests(true);
    buy();
    auto a =
        store->seedTransaction("gems60", kivo::SKPaymentTransactionStatePurchased, std::string("order-1"));
    auto b =
        store->seedTransaction("gems60", kivo::SKPaymentTransactionStatePurchased, std::string("order-1"));
    store->deliverUpdated({a, b});
    run();
    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& o : outcomes) {
        EXPECT_TRUE(o.success);
        ASSERT_EQ(o.records.size(), 1u);
    }
    EXPECT_EQ(outcomes[0].records[0]->transactionId, a->transactionIdentifier());
    EXPECT_EQ(outcomes[1].records[0]->transactionId, b->transactionIdentifier());
}

// The fallback differs in form from the receipt file, whose Base64 is passed on unbroken: here
// lines of 64 characters are joined by CR LF.
TEST_F(ApplePayProcessor, WithoutAReceiptFileTheTransactionsOwnReceiptIsUsedInLines) {
    store->setHoldProductRequests(true);
    buy();
    store->removeReceipt();
    auto t =
        store->seedTransaction("gems60", kivo::SKPaymentTransactionStatePurchased, std::string("order-1"));
    const std::string legacy(100, 'x');  // 136 Base64 characters: three lines
    t->setTransactionReceipt(legacy);
    store->deliverUpdated({t});
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    const std::string flat = KivoSDK_Tool_Encrypt::Base64Encode(legacy);
    // 100 bytes make 34 groups of 4, so 136 characters, split into 64, 64 and 8. No line break
    // follows the last piece.
    EXPECT_EQ(outcomes[0].records[0]->receiptData,
              flat.substr(0, 64) + "\r\n" + flat.substr(64, 64) + "\r\n" + flat.substr(128));
}

// Empty ids are accepted for a restore, though a purchase refuses them with 10102. One answer
// carries the whole list, in the store's order, and the transactions stay queued even though the
// callback returns true.
TEST_F(ApplePayProcessor, RestoreAnswersTheRestoredTransactionsWithoutFinishingThem) {
    store->setRestorables({{"vip", "500"}, {"gems60", "501"}});
    start(std::string(""), std::string(""), Processor::kTypeRestore);
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_TRUE(outcomes[0].success);
    ASSERT_EQ(outcomes[0].records.size(), 2u);
    EXPECT_EQ(outcomes[0].records[0]->productId, "vip");
    EXPECT_EQ(outcomes[0].records[0]->originaltransactionId, "500");
    EXPECT_TRUE(outcomes[0].records[0]->transactionId);
    // The record holds 0 although the operation was started as type 3, which does appear in the
    // progress text.
    EXPECT_EQ(outcomes[0].records[0]->applePay_type, 0);
    EXPECT_EQ(outcomes[0].records[1]->originaltransactionId, "501");
    EXPECT_EQ(store->transactions().size(), 2u);
    EXPECT_EQ(progressCodes(), (std::vector<int>{10325, 10325, 10326}));
    EXPECT_EQ(progressText(10326), wrapped(3, "", "", "恢复购买数据获取成功,条数-->2"));

    // The next restore first finishes them; with nothing to restore it answers an empty list.
    outcomes.clear();
    progress.clear();
    store->setRestorables({});
    start(std::string(""), std::string(""), Processor::kTypeRestore);
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].success);
    EXPECT_TRUE(outcomes[0].records.empty());
    // The leftover check reports once for the two transactions it clears, and an empty restore
    // adds no 10326.
    EXPECT_EQ(progressCodes(), std::vector<int>{10328});
}

TEST_F(ApplePayProcessor, ARefusedRestoreFails) {
    store->failNextRestore(SKError{SKError::kDomain, SKError::Unknown, "no account", {}, {}});
    start(std::string(""), std::string(""), Processor::kTypeRestore);
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].code, 50107);
    // The error is appended in its printed form: domain, numeric code and the quoted description.
    EXPECT_EQ(outcomes[0].text, R"(恢复购买失败-->Error Domain=SKErrorDomain Code=0 "no account")");
    EXPECT_EQ(progressCodes(), std::vector<int>{10327});
}

// Both purchases wait for product information at the same time, so one shared "current order"
// would mix them up. Order, product and price are checked on both sides to show that each answer
// belongs to its own caller.
TEST_F(ApplePayProcessor, TwoPurchasesInFlightAreAnsweredEachWithItsOwnTransaction) {
    store->setHoldProductRequests(true);
    buy("gems60", "first");
    std::vector<Model::Ptr> second;
    processor().applePayWithOrderid(
        std::string("second"), std::string("vip"), Processor::kTypePurchase,
        [&](const std::vector<Model::Ptr>& r) {
            // Appends instead of assigning, so a second answer would show up in the size.
            second.insert(second.end(), r.begin(), r.end());
            return true;
        },
        [](int, const OptText&) {});
    ASSERT_TRUE(store->answerProductsRequest());
    ASSERT_TRUE(store->answerProductsRequest());
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    ASSERT_EQ(outcomes[0].records.size(), 1u);
    EXPECT_EQ(outcomes[0].records[0]->order_id, "first");
    EXPECT_EQ(outcomes[0].records[0]->productId, "gems60");
    EXPECT_EQ(outcomes[0].records[0]->payment, "0.99");
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0]->order_id, "second");
    EXPECT_EQ(second[0]->productId, "vip");
    EXPECT_EQ(second[0]->payment, "4.99");
    EXPECT_NE(outcomes[0].records[0]->transactionId, second[0]->transactionId);
    EXPECT_TRUE(store->transactions().empty());
}

TEST_F(ApplePayProcessor, ARestoreTakesOverAWaitingPurchase) {
    store->setHoldProductRequests(true);
    buy();
    // Releases later requests but not the one already waiting, which is answered by hand below,
    // after the restore has taken over.
    store->setHoldProductRequests(false);
    std::vector<size_t> restored;
    processor().applePayWithOrderid(
        std::string(""), std::string(""), Processor::kTypeRestore,
        [&](const std::vector<Model::Ptr>& r) {
            restored.push_back(r.size());
            return true;
        },
        [](int, const OptText&) {});
    ASSERT_TRUE(store->answerProductsRequest());
    run();
    EXPECT_TRUE(outcomes.empty());  // the purchase gets no answer and pays nothing
    // Exactly one answer, holding no records.
    EXPECT_EQ(restored, std::vector<size_t>{0});
    for (const auto& call : store->journal().calls()) EXPECT_NE(call.name, "addPayment");
}

// The product request itself fails here, so the store's error follows the usual text after a
// space, in the callback and in the progress report alike.
TEST_F(ApplePayProcessor, AFailedProductRequestFailsThePurchase) {
    store->setHoldProductRequests(true);
    buy();
    ASSERT_TRUE(store->failProductsRequest(SKError{SKError::kDomain, 0, "offline", {}, {}}));
    run();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].code, 50102);
    const std::string text =
        R"(【苹果支付-请求商品信息-出错】 无法获取产品信息，购买失败. Error Domain=SKErrorDomain Code=0 "offline")";
    EXPECT_EQ(outcomes[0].text, text);
    EXPECT_EQ(progressCodes(), (std::vector<int>{10301, 10302}));
    EXPECT_EQ(progressText(10302), wrapped(2, "gems60", "order-1", text));
}

// A purchase's callbacks hold its caller's reply objects: once the purchase is over they go with
// the next operation, so that a long session of purchases keeps none of them.
TEST_F(ApplePayProcessor, AnEndedPurchaseKeepsNothingOfItsCaller) {
    // The rows are the different ways a purchase can end or stall; the script prepares the store
    // just before the purchase starts.
    struct Case {
        const char* name;
        std::function<void()> script;
    } cases[] = {
        {"paid", [] {}},
        {"cancelled", [this] { store->pushPaymentOutcome(SimulatedStore::PaymentOutcome::cancelled()); }},
        // Left waiting, then finished by the next operation's leftover check.
        {"deferred", [this] { store->pushPaymentOutcome(SimulatedStore::PaymentOutcome::deferred()); }},
        {"unknown product", [this] { store->setCatalogue({}); }},
        {"cannot pay", [this] { store->setCanMakePayments(false); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.script();
        auto caller = std::make_shared<int>(0);
        // Watches the object without keeping it alive. Both callbacks hold a copy of the pointer,
        // so it expires once both have been destroyed.
        std::weak_ptr<int> held = caller;
        processor().applePayWithOrderid(
            "order-" + std::to_string(++n), std::string("gems60"), Processor::kTypePurchase,
            [caller](const std::vector<Model::Ptr>&) { return true; }, [caller](int, const OptText&) {});
        // Drops the test's own reference, leaving the copies held by the callbacks.
        caller.reset();
        run();
        // Undoes what a row's script changed, so that the following purchase can be paid and the
        // next row starts from a working store.
        store->setCatalogue({kivo::test::storeProduct("gems60", "0.99")});
        store->setCanMakePayments(true);
        // This second operation is what releases the first one's callbacks, so the check has to
        // come after it.
        start("next-" + std::to_string(n), std::string("gems60"), Processor::kTypePurchase);
        run();
        EXPECT_TRUE(held.expired());
    }
    EXPECT_TRUE(store->transactions().empty());
}

}  // namespace
