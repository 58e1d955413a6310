/*
 * Runs a simulated StoreKit store through purchases, restores, product requests and relaunches.
 * The fixture installs a SimulatedStore behind the default payment queue and registers an
 * Observer. A test then adds payments, lets the test clock run, and compares the recorded
 * callbacks with the store's transactions, its journal or the files on disk. A relaunch is played
 * by a second SimulatedStore, which picks up the queue file left by the first. Callbacks normally
 * wait for the clock, so assertions follow run(), except where a test chooses another deliverer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/storekit/StoreKit.h"
#include "platform/uikit/UIApplication.h"
#include "tests/support/TestEnvironment.h"

using namespace kivo;

namespace {

// Records what the store tells its observer and the products requests' answers.
class Observer : public SKPaymentTransactionObserver, public SKProductsRequestDelegate {
public:
    // One entry per callback. The values are copied out during the call, so an entry does not
    // change when its transaction later moves to another state. For transaction lists the two
    // vectors run in parallel; for products and failures states stays empty and ids carries text
    // instead.
    struct Update {
        std::string what;  // "updated", "removed", "restored", "restoreFailed", "products", "productsFailed"
        std::vector<int> states;
        std::vector<std::string> ids;  // transaction or product ids
        std::thread::id thread;
    };

    void paymentQueue_updatedTransactions(SKPaymentQueue&, const SKTransactionList& list) override {
        add("updated", list);
    }
    void paymentQueue_removedTransactions(SKPaymentQueue&, const SKTransactionList& list) override {
        add("removed", list);
    }
    void paymentQueueRestoreCompletedTransactionsFinished(SKPaymentQueue&) override { add("restored", {}); }
    void paymentQueue_restoreCompletedTransactionsFailedWithError(SKPaymentQueue&,
                                                                  const SKError& e) override {
        // There is no transaction to list, so the error's description goes into ids. A failed
        // products request records its numeric code there instead.
        add("restoreFailed", {}, {e.description()});
    }
    void productsRequest_didReceiveResponse(const std::shared_ptr<SKProductsRequest>&,
                                            const SKProductsResponse& r) override {
        std::vector<std::string> ids;
        // Products that were found come first and unknown ones follow with a prefix, so one
        // comparison checks both lists: asking for p.one and p.unknown gives {"p.one",
        // "invalid:p.unknown"}.
        for (const auto& p : r.products) ids.push_back(p.productIdentifier);
        for (const auto& id : r.invalidProductIdentifiers) ids.push_back("invalid:" + id);
        add("products", {}, ids);
    }
    void request_didFailWithError(const std::shared_ptr<SKProductsRequest>&, const SKError& e) override {
        add("productsFailed", {}, {std::to_string(e.code)});
    }

    // Hands out a copy made under the lock, so a test can look through it while a callback on
    // another thread adds an entry.
    std::vector<Update> updates() const {
        std::lock_guard lock(mutex_);
        return updates_;
    }
    // Returns at once when count entries are already there, and false after ten seconds without
    // them. It is meant for callbacks on a thread of their own: waiting here does not drive the
    // test clock, so clock-driven tests use run().
    bool waitFor(size_t count) const {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return updates_.size() >= count; });
    }

private:
    // Every callback above ends here, on the thread that made it, which is why the thread id is
    // taken in this method. A transaction without an identifier is noted as "-", which keeps ids
    // in step with states.
    void add(std::string what, const SKTransactionList& list, std::vector<std::string> ids = {}) {
        Update u{std::move(what), {}, std::move(ids), std::this_thread::get_id()};
        for (const auto& t : list) {
            u.states.push_back(t->transactionState());
            u.ids.push_back(t->transactionIdentifier().value_or("-"));
        }
        // The entry is built before the lock is taken, so the lock covers only the append and the
        // wake-up.
        std::lock_guard lock(mutex_);
        updates_.push_back(std::move(u));
        changed_.notify_all();
    }

    // Guards updates_. Mutable because the const readers updates() and waitFor() have to lock it
    // too.
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Update> updates_;
};

// The price is decimal text, as in the catalogue file. No product type can be given here, so a
// test that needs a subscription writes a bundle catalogue instead.
SKProduct product(std::string id, std::string price, std::string locale = "en_US@currency=USD") {
    return SKProduct{std::move(id), "Title", "Description", std::move(price), SKLocale(std::move(locale))};
}

// A bundle catalogue selling the subscription "vip" and the consumable "gems".
void writeCatalogueWithASubscription() {
    // gems has no Type key, and the tests expect it to behave as a consumable. Call this before
    // constructing the store that is to sell from it, since the tests pass that store neither a
    // path nor a catalogue.
    test::writeBundleFile("StoreCatalogue.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Products</key><array>
<dict><key>ProductId</key><string>vip</string><key>Price</key><string>4.99</string>
<key>Type</key><string>subscription</string></dict>
<dict><key>ProductId</key><string>gems</string><key>Price</key><string>0.99</string></dict>
</array></dict></plist>)");
}

// The fixture keeps its own pointer to the installed store, so a test can script outcomes and look
// inside while payments go through SKPaymentQueue as an app's would.
class StoreKitStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        store = std::make_shared<SimulatedStore>();
        StoreKitService::install(store);
        store->setCatalogue({product("gems", "0.99"), product("vip", "4.99")});
        SKPaymentQueue::defaultQueue().addTransactionObserver(&observer);
    }
    // The queue was given a plain pointer to a member of this fixture, so it has to be taken back
    // before the fixture is destroyed. Tests with an observer on the stack do the same before it
    // goes out of scope.
    void TearDown() override { SKPaymentQueue::defaultQueue().removeTransactionObserver(&observer); }

    // With the default deliverer, store work waits for the test clock and its callbacks run on the
    // thread that drives it. That lets a test check the state before anything has arrived.
    void run() { test::clock().runUntilIdle(); }

    std::shared_ptr<SimulatedStore> store;
    Observer observer;
};

TEST_F(StoreKitStandIn, ReadsTheBundleCatalogueAndAnswersProductRequestsLater) {
    test::writeBundleFile("StoreCatalogue.plist", R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>Products</key><array>
<dict><key>ProductId</key><string>p.one</string><key>Title</key><string>One</string>
<key>Price</key><string>6</string><key>Locale</key><string>zh_CN@currency=CNY</string></dict>
<dict><key>Title</key><string>no id, skipped</string></dict>
</array></dict></plist>)");
    // Constructed after the file is written and without setCatalogue, so its one product can only
    // have come from the bundle. The price stays as written, "6" and not "6.00".
    auto fromBundle = std::make_shared<SimulatedStore>();
    ASSERT_EQ(fromBundle->catalogue().size(), 1u);
    EXPECT_EQ(fromBundle->catalogue()[0].price, "6");
    EXPECT_EQ(fromBundle->catalogue()[0].priceLocale.localeIdentifier(), "zh_CN@currency=CNY");
    StoreKitService::install(fromBundle);

    auto request = SKProductsRequest::initWithProductIdentifiers({"p.one", "p.unknown"});
    request->setDelegate(&observer);
    request->start();
    EXPECT_TRUE(observer.updates().empty());  // never inside start()
    run();
    ASSERT_EQ(observer.updates().size(), 1u);
    EXPECT_EQ(observer.updates()[0].ids, (std::vector<std::string>{"p.one", "invalid:p.unknown"}));
    EXPECT_EQ(observer.updates()[0].thread, std::this_thread::get_id());
}

TEST_F(StoreKitStandIn, ApprovesAPaymentWritesTheReceiptAndFinishingRemovesIt) {
    // A receipt left from earlier could otherwise satisfy the read below.
    std::filesystem::remove(appStoreReceiptURL());
    SKPayment payment = SKPayment::paymentWithProduct(product("gems", "0.99"));
    payment.setApplicationUsername("order-1");
    SKPaymentQueue::defaultQueue().addPayment(payment);
    run();
    auto updates = observer.updates();
    // One payment makes two callbacks but only one transaction, which is announced as purchasing
    // and then as purchased.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].states, std::vector<int>{SKPaymentTransactionStatePurchasing});
    EXPECT_EQ(updates[1].states, std::vector<int>{SKPaymentTransactionStatePurchased});
    ASSERT_EQ(store->transactions().size(), 1u);
    auto t = store->transactions()[0];
    EXPECT_EQ(t->payment().applicationUsername, "order-1");
    auto receipt = readWholeFile(appStoreReceiptURL());
    ASSERT_TRUE(receipt);
    EXPECT_NE(receipt->find(*t->transactionIdentifier()), std::string::npos);
    EXPECT_TRUE(t->transactionReceipt());

    SKPaymentQueue::defaultQueue().finishTransaction(t);
    run();
    EXPECT_TRUE(store->transactions().empty());
    EXPECT_EQ(observer.updates().back().what, "removed");
    auto calls = store->journal().calls();
    // This check comes first because size() - 2 would wrap around on a shorter journal. Counting
    // from the end allows for other calls recorded earlier.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[calls.size() - 2].name, "addPayment");
    EXPECT_EQ(calls[calls.size() - 2].detail, "gems user=order-1");
    EXPECT_EQ(calls.back().name, "finishTransaction");
    EXPECT_EQ(calls.back().detail, *t->transactionIdentifier());
}

// Like the device's store, a later launch still holds what was not finished, and payments that
// were under way go through once the app observes the queue again.
TEST_F(StoreKitStandIn, KeepsUnfinishedTransactionsAcrossLaunches) {
    auto pay = [](const char* productId, const char* order) {
        SKPayment payment = SKPayment::paymentWithProduct(product(productId, "0.99"));
        payment.setApplicationUsername(std::string(order));
        SKPaymentQueue::defaultQueue().addPayment(payment);
    };
    pay("gems", "kept");
    pay("gems", "finished");
    run();
    ASSERT_EQ(store->transactions().size(), 2u);
    // The shared pointer keeps the first store's transaction alive for comparison after the
    // relaunch. The other identifier is copied now because finishing takes that transaction off
    // the list.
    const auto kept = store->transactions()[0];
    const std::string finishedId = *store->transactions()[1]->transactionIdentifier();
    store->finishTransaction(store->transactions()[1]);
    // Holding stops vip in the purchasing state, so the first store ends with one purchased
    // transaction and one purchasing, the finished one being gone.
    store->setHoldPayments(true);
    pay("vip", "under-way");
    run();

    // The next launch.
    auto relaunched = std::make_shared<SimulatedStore>();
    StoreKitService::install(relaunched);
    // The test told the new store nothing, so this list has to come from what the first one saved.
    // Holding was set on the old store only, so vip can go through below.
    auto queued = relaunched->transactions();
    ASSERT_EQ(queued.size(), 2u);
    EXPECT_EQ(queued[0]->transactionIdentifier(), kept->transactionIdentifier());
    EXPECT_EQ(queued[0]->payment().applicationUsername, "kept");
    EXPECT_EQ(queued[0]->transactionState(), SKPaymentTransactionStatePurchased);
    EXPECT_EQ(queued[0]->transactionReceipt(), kept->transactionReceipt());
    EXPECT_EQ(queued[1]->transactionState(), SKPaymentTransactionStatePurchasing);

    // A fresh observer sees just what the relaunched store delivers: the kept transaction once
    // more, then vip becoming purchased.
    Observer next;
    SKPaymentQueue::defaultQueue().addTransactionObserver(&next);
    run();
    auto updates = next.updates();
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].ids, std::vector<std::string>{*kept->transactionIdentifier()});
    EXPECT_EQ(updates[1].states, std::vector<int>{SKPaymentTransactionStatePurchased});
    SKPaymentQueue::defaultQueue().removeTransactionObserver(&next);

    // Starts with the finished identifier and adds the two still queued. A set drops duplicates,
    // so a reused identifier would leave 2 instead of 3.
    std::set<std::string> ids{finishedId};
    for (const auto& t : relaunched->transactions()) ids.insert(*t->transactionIdentifier());
    EXPECT_EQ(ids.size(), 3u);  // no identifier handed out twice
    Json approved = SimulatedStore::approvedPayments();
    // Finishing does not take an approval off this list. The order is kept, finished, under-way,
    // so the payment that went through after the relaunch is at index 2.
    ASSERT_EQ(approved.size(), 3u);
    EXPECT_EQ(approved[0]["order_id"], "kept");
    EXPECT_EQ(approved[2]["order_id"], "under-way");
    EXPECT_EQ(approved[2]["product_id"], "vip");
    // The mode must be exactly 0600: a single group or other bit makes the comparison fail.
    EXPECT_EQ(
        std::filesystem::status(SimulatedStore::queueFilePath()).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// As on the device, the receipt lists the subscriptions bought and the consumables not finished;
// the queue is written once per change that must outlive a crash (the approval, the finish).
TEST_F(StoreKitStandIn, AFinishedConsumableLeavesTheReceiptAndAPayWritesTheQueueTwice) {
    writeCatalogueWithASubscription();
    auto fromBundle = std::make_shared<SimulatedStore>();
    StoreKitService::install(fromBundle);
    std::atomic<int> queueWrites{0};
    // Returning 0 lets the write go ahead, so the hook only counts. Writes to other paths, such as
    // the receipt's, are not counted.
    setWriteFaultForTesting([&](const std::string& path) {
        if (path == SimulatedStore::queueFilePath()) ++queueWrites;
        return 0;
    });
    std::vector<std::string> ids;
    for (const char* productId : {"gems", "vip", "gems"}) {
        SKPaymentQueue::defaultQueue().addPayment({productId, std::string("o"), 1});
        run();
        // The round before finished its transaction, so back() is this round's payment. Its
        // identifier has to be in the receipt now, before the finish, for gems as well as for vip.
        auto t = fromBundle->transactions().back();
        ids.push_back(*t->transactionIdentifier());
        EXPECT_NE(readWholeFile(appStoreReceiptURL())->find(ids.back()), std::string::npos);
        fromBundle->finishTransaction(t);
    }
    // Three rounds with two writes each, one for the approval and one for the finish. Announcing a
    // payment as purchasing adds none.
    EXPECT_EQ(queueWrites.load(), 6);
    // The hook refers to queueWrites on this stack frame, so it has to be removed before the test
    // returns.
    setWriteFaultForTesting(nullptr);
    const std::string receipt = *readWholeFile(appStoreReceiptURL());
    // ids[0] and ids[2] are gems and leave the receipt once finished; ids[1] is vip, a
    // subscription, and stays.
    EXPECT_EQ(receipt.find(ids[0]), std::string::npos);
    EXPECT_NE(receipt.find(ids[1]), std::string::npos);
    EXPECT_EQ(receipt.find(ids[2]), std::string::npos);
    EXPECT_TRUE(fromBundle->transactions().empty());
}

// The queue file keeps the latest approvals only, written in the one form its salvage reads (the
// one the JSON writer gives with one space per level), odd order ids included.
TEST_F(StoreKitStandIn, TheQueueFileKeepsTheLatestApprovalsInTheFormItsSalvageReads) {
    // Three payments over the limit push out o-1 to o-3, so o-4 is the oldest one kept.
    const size_t payments = SimulatedStore::kRecordsKept + 3;
    for (size_t i = 1; i <= payments; ++i) {
        // The last order id needs escaping for its quote and newline, and its 0xff byte is not
        // valid UTF-8. It reads back with that byte replaced by U+FFFD, whose bytes are ef bf bd.
        const std::string order = i == payments ? std::string("q\"u\n\xff") : "o-" + std::to_string(i);
        SKPaymentQueue::defaultQueue().addPayment({"gems", order, 1});
        run();
        store->finishTransaction(store->transactions().back());
    }
    const Json approved = SimulatedStore::approvedPayments();
    ASSERT_EQ(approved.size(), SimulatedStore::kRecordsKept);
    EXPECT_EQ(approved.front()["order_id"], "o-4");
    EXPECT_EQ(approved.back()["order_id"], "q\"u\n\xef\xbf\xbd");
    const std::string text = *readWholeFile(SimulatedStore::queueFilePath());
    // Parsing the file and dumping it again must reproduce it byte for byte. The same JSON laid
    // out in another way would fail here, although a parser would accept it.
    EXPECT_EQ(text, Json::parse(text).dump(1, ' ', false, Json::error_handler_t::replace));
    // A relaunch writes them again as they were.
    StoreKitService::install(std::make_shared<SimulatedStore>());
    SKPaymentQueue::defaultQueue().addPayment({"gems", std::string("after"), 1});
    run();
    const std::string again = *readWholeFile(SimulatedStore::queueFilePath());
    EXPECT_EQ(again, Json::parse(again).dump(1, ' ', false, Json::error_handler_t::replace));
    // The list survived the relaunch, and the new approval pushed out its oldest entry, so the
    // front moves from o-4 to o-5.
    EXPECT_EQ(SimulatedStore::approvedPayments()[0]["order_id"], "o-5");
}

// A full disk keeps the queue and the receipt in memory; they are written on the store's timer,
// or at background or terminate, once there is room. No stale receipt is left to be read.
TEST_F(StoreKitStandIn, WhatAFullDiskKeptOutIsWrittenOnceThereIsRoom) {
    // The null entry stands for the store's own timer. The other two are notifications that must
    // cause the write without the clock moving.
    const std::string* whens[] = {nullptr, &UIApplicationDidEnterBackgroundNotification,
                                  &UIApplicationWillTerminateNotification};
    bool full = true;
    // full is captured by reference, so the test can fill and free the disk without setting the
    // hook again. Only paths containing /StoreKit/ fail with ENOSPC.
    setWriteFaultForTesting([&full](const std::string& path) {
        return full && path.find("/StoreKit/") != std::string::npos ? ENOSPC : 0;
    });
    int orders = 0;
    for (const std::string* when : whens) {
        SCOPED_TRACE(when ? *when : "on the timer");
        full = true;
        const std::string order = "full-" + std::to_string(++orders);
        SKPaymentQueue::defaultQueue().addPayment({"gems", order, 1});
        run();
        // Lets a retry come due while the disk is still full; the purchase must stay in memory for
        // a later attempt.
        test::clock().advance(SimulatedStore::kRetrySeconds);
        auto onDisk = SimulatedStore::approvedPayments();
        // Only earlier rounds are on disk: in the second round that is 1 approval until there is
        // room, then 2. The receipt from the round before must be gone too, since it would lack
        // the new purchase.
        EXPECT_EQ(onDisk.size(), size_t(orders - 1));
        EXPECT_FALSE(std::filesystem::exists(appStoreReceiptURL()));

        full = false;
        // For a notification the clock stays still, so the write checked below cannot have come
        // from the timer.
        if (when)
            NotificationCenter::defaultCenter().post(*when);
        else
            test::clock().advance(SimulatedStore::kRetrySeconds);
        onDisk = SimulatedStore::approvedPayments();
        ASSERT_EQ(onDisk.size(), size_t(orders));
        EXPECT_EQ(onDisk.back()["order_id"], order);
        EXPECT_NE(
            readWholeFile(appStoreReceiptURL())->find(*store->transactions().back()->transactionIdentifier()),
            std::string::npos);
    }
    // The hook holds a reference to full, a local of this test. No round finished its transaction,
    // so three are left for the next launch.
    setWriteFaultForTesting(nullptr);
    // The next launch holds every unfinished transaction.
    EXPECT_EQ(SimulatedStore().transactions().size(), 3u);
}

// A damaged queue file gives up only its damaged entries: the unfinished transactions it still
// holds whole are delivered again, a copy of the file is kept aside, and no identifier is reused.
TEST_F(StoreKitStandIn, ADamagedQueueGivesUpOnlyItsDamagedEntries) {
    for (const char* order : {"a", "b", "c"})
        SKPaymentQueue::defaultQueue().addPayment({"gems", std::string(order), 1});
    run();
    ASSERT_EQ(store->transactions().size(), 3u);
    std::string text = *readWholeFile(SimulatedStore::queueFilePath());
    // A flipped byte in b's entry, and the file cut off inside its list of approvals.
    const size_t b = text.find("\"user\": \"b\"");
    ASSERT_NE(b, std::string::npos);
    // Offset 9 in "user": "b" is the letter b itself. JSON does not allow a raw control character
    // in a string, so this entry no longer parses while its neighbours stay intact.
    text[b + 9] = '\x01';
    const size_t cut = text.find("\"order_id\": \"c\"");
    ASSERT_NE(cut, std::string::npos);
    // Five bytes past the match, the file ends in "orde, in the middle of a key. The approvals of
    // a and b come before that point. The approval of c is lost, but its transaction is stored
    // earlier in the file and survives.
    text.resize(cut + 5);
    ASSERT_TRUE(writeFileAtomically(SimulatedStore::queueFilePath(), text));

    auto relaunched = std::make_shared<SimulatedStore>();
    StoreKitService::install(relaunched);
    std::vector<std::string> users;
    for (const auto& t : relaunched->transactions()) users.push_back(*t->payment().applicationUsername);
    EXPECT_EQ(users, (std::vector<std::string>{"a", "c"}));
    // Counts the copies kept aside: rfind with position 0 is a prefix test, and a true result adds
    // one.
    size_t aside = 0;
    for (const auto& e : std::filesystem::directory_iterator(
             std::filesystem::path(SimulatedStore::queueFilePath()).parent_path()))
        aside += e.path().filename().string().rfind("PaymentQueue.json.damaged-", 0) == 0;
    EXPECT_EQ(aside, 1u);
    // What was kept is on disk again, whole, with the approvals before the cut.
    EXPECT_EQ(SimulatedStore::approvedPayments().size(), 2u);

    Observer next;
    SKPaymentQueue::defaultQueue().addTransactionObserver(&next);
    run();
    ASSERT_EQ(next.updates().size(), 1u);
    EXPECT_EQ(next.updates()[0].ids.size(), 2u);
    SKPaymentQueue::defaultQueue().removeTransactionObserver(&next);

    // Neither list is complete on its own: b's identifier is left only among the approvals, and
    // c's only among the transactions. They are collected before d is paid for, so that its new
    // identifier can be checked against them.
    std::set<std::string> ids;
    for (const Json& a : SimulatedStore::approvedPayments()) ids.insert(a["transaction_id"]);
    for (const auto& t : relaunched->transactions()) ids.insert(*t->transactionIdentifier());
    relaunched->addPayment({"gems", std::string("d"), 1});
    run();
    EXPECT_EQ(ids.count(*relaunched->transactions().back()->transactionIdentifier()), 0u);
}

// Each case forks a child that must die by SIGKILL at one point, and the parent then reads what it
// left on disk. A child that gets past the point exits with 0, which fails the expectation.
TEST(StoreKitStandInDeathTest, KillsItsProcessAtTheNamedPoint) {
    GTEST_FLAG_SET(death_test_style, "fast");  // forked: the child shares this home
    struct Case {
        // At "payment" nothing is recorded yet. At "approved" a is both recorded and queued. At
        // "finish:2" a has been approved and finished and b approved, and the kill comes before
        // b's finish is saved, so b is still queued.
        const char* point;
        std::vector<std::string> approved;  // order ids
        std::vector<std::string> queued;
    } cases[] = {
        {"payment", {}, {}},
        {"approved", {"a"}, {"a"}},
        {"finish:2", {"a", "b"}, {"b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.point);
        // The cases share one queue file, so each has to start without the records of the one
        // before.
        std::filesystem::remove(SimulatedStore::queueFilePath());
        EXPECT_EXIT(
            {
                ::setenv("KIVO_SIMULATED_STORE_KILL", c.point, 1);
                auto store = std::make_shared<SimulatedStore>();
                store->setDeliverer(SimulatedStore::immediately());
                StoreKitService::install(store);
                for (const char* order : {"a", "b"}) {
                    // The child's deliverer works immediately, so the payment is approved inside
                    // addPayment and can be finished on the next line without running a clock.
                    SKPayment payment = SKPayment::paymentWithProduct(product("gems", "0.99"));
                    payment.setApplicationUsername(std::string(order));
                    SKPaymentQueue::defaultQueue().addPayment(payment);
                    SKPaymentQueue::defaultQueue().finishTransaction(store->transactions().back());
                }
                std::exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");
        std::vector<std::string> approved, queued;
        for (const Json& a : SimulatedStore::approvedPayments()) approved.push_back(a["order_id"]);
        EXPECT_EQ(approved, c.approved);
        // A store constructed in the parent loads the queue as a relaunch would.
        for (const auto& t : SimulatedStore().transactions())
            queued.push_back(*t->payment().applicationUsername);
        EXPECT_EQ(queued, c.queued);
    }
}

TEST_F(StoreKitStandIn, ScriptedPaymentOutcomes) {
    struct Case {
        SimulatedStore::PaymentOutcome outcome;
        SKPaymentTransactionState state;
        // -1 means that no error is looked for, as a deferred payment has not failed.
        int64_t errorCode;
    } cases[] = {
        {SimulatedStore::PaymentOutcome::cancelled(), SKPaymentTransactionStateFailed,
         SKError::PaymentCancelled},
        {SimulatedStore::PaymentOutcome::failed(SKError::PaymentNotAllowed, "not allowed"),
         SKPaymentTransactionStateFailed, SKError::PaymentNotAllowed},
        {SimulatedStore::PaymentOutcome::deferred(), SKPaymentTransactionStateDeferred, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The scripted outcome applies to the payment added next. Nothing is finished in this
        // loop, so earlier transactions stay listed and back() picks the newest.
        store->pushPaymentOutcome(c.outcome);
        SKPaymentQueue::defaultQueue().addPayment({"gems", std::string("o"), 1});
        run();
        auto t = store->transactions().back();
        EXPECT_EQ(t->transactionState(), c.state);
        EXPECT_FALSE(t->transactionIdentifier());
        if (c.errorCode >= 0) {
            ASSERT_TRUE(t->error());
            EXPECT_EQ(t->error()->code, c.errorCode);
        }
    }
    // Once the script is used up payments are approved; a deferred one can be approved later.
    ASSERT_TRUE(store->approveDeferred());
    run();
    // The deferred case is last in the table, so back() is the transaction just approved. With
    // none left deferred, a second approval returns false.
    EXPECT_EQ(store->transactions().back()->transactionState(), SKPaymentTransactionStatePurchased);
    EXPECT_FALSE(store->approveDeferred());
}

TEST_F(StoreKitStandIn, HeldPaymentsAndProductRequestsWaitForTheDriver) {
    store->setHoldPayments(true);
    SKPaymentQueue::defaultQueue().addPayment({"gems", std::nullopt, 1});
    run();
    // Even with the clock run until idle, a held payment gets no further than its purchasing
    // callback.
    ASSERT_EQ(observer.updates().size(), 1u);
    // A purchasing transaction cannot be finished.
    SKPaymentQueue::defaultQueue().finishTransaction(store->transactions()[0]);
    EXPECT_EQ(store->transactions().size(), 1u);
    ASSERT_TRUE(store->completePayment(SimulatedStore::PaymentOutcome::purchased()));
    // The one held payment has been completed already, so a second call finds nothing to act on.
    EXPECT_FALSE(store->completePayment(SimulatedStore::PaymentOutcome::purchased()));
    run();
    EXPECT_EQ(observer.updates().back().states, std::vector<int>{SKPaymentTransactionStatePurchased});

    store->setHoldProductRequests(true);
    auto request = SKProductsRequest::initWithProductIdentifiers({"gems"});
    request->setDelegate(&observer);
    request->start();
    // start() has handed the request to the store, where it waits until the test answers or fails
    // it.
    EXPECT_EQ(store->pendingProductRequestCount(), 1u);
    ASSERT_TRUE(store->failProductsRequest(SKError{SKError::kDomain, SKError::Unknown, "offline", {}, {}}));
    run();
    EXPECT_EQ(observer.updates().back().what, "productsFailed");
}

TEST_F(StoreKitStandIn, RestoresThisRunsSubscriptionsOrTheScriptedListOrFails) {
    writeCatalogueWithASubscription();
    // Replaces the fixture's store, whose catalogue was set without product types: restoring
    // depends on vip being a subscription. The observer is added again once the new store is
    // installed.
    store = std::make_shared<SimulatedStore>();
    StoreKitService::install(store);
    SKPaymentQueue::defaultQueue().addTransactionObserver(&observer);
    SKPaymentQueue::defaultQueue().addPayment({"vip", std::nullopt, 1});
    SKPaymentQueue::defaultQueue().addPayment({"gems", std::nullopt, 1});
    run();
    // vip was paid for first, so it is at index 0. Its identifier is copied before the finish, to
    // be compared with the original of the restored transaction.
    const std::string vipId = *store->transactions()[0]->transactionIdentifier();
    for (const auto& t : store->transactions()) SKPaymentQueue::defaultQueue().finishTransaction(t);
    run();

    SKPaymentQueue::defaultQueue().restoreCompletedTransactions();
    run();
    auto restored = store->transactions();
    // Both purchases were finished, so the queue was empty before the restore. vip comes back as a
    // new transaction that points to the original; the consumable does not.
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0]->transactionState(), SKPaymentTransactionStateRestored);
    EXPECT_EQ(restored[0]->payment().productIdentifier, "vip");
    ASSERT_TRUE(restored[0]->originalTransaction());
    EXPECT_EQ(restored[0]->originalTransaction()->transactionIdentifier(), vipId);
    EXPECT_EQ(observer.updates().back().what, "restored");
    // Finished so that the count of 2 below covers the scripted entries alone.
    SKPaymentQueue::defaultQueue().finishTransaction(restored[0]);

    // A scripted list takes the place of this run's subscriptions: the restore gives 2
    // transactions, not 3 with vip.
    store->setRestorables({{"a", "1"}, {"b", "2"}});
    SKPaymentQueue::defaultQueue().restoreCompletedTransactions();
    run();
    EXPECT_EQ(store->transactions().size(), 2u);

    // The failure reaches the observer as a callback, and SKError::Unknown shows as Code=0 in the
    // recorded description.
    store->failNextRestore(SKError{SKError::kDomain, SKError::Unknown, "no account", {}, {}});
    SKPaymentQueue::defaultQueue().restoreCompletedTransactions();
    run();
    EXPECT_EQ(observer.updates().back().what, "restoreFailed");
    EXPECT_EQ(observer.updates().back().ids[0], R"(Error Domain=SKErrorDomain Code=0 "no account")");
}

TEST_F(StoreKitStandIn, CallbacksArriveOnTheChosenThread) {
    store->setDeliverer(SimulatedStore::onThread("store-callbacks"));
    SKPaymentQueue::defaultQueue().addPayment({"gems", std::nullopt, 1});
    // The callbacks come from a thread of their own, so the test has to wait for both, purchasing
    // and purchased, before it reads them. They must share one thread, which is not the test's.
    ASSERT_TRUE(observer.waitFor(2));
    auto updates = observer.updates();
    EXPECT_NE(updates[0].thread, std::this_thread::get_id());
    EXPECT_EQ(updates[0].thread, updates[1].thread);
    EXPECT_EQ(updates[1].states, std::vector<int>{SKPaymentTransactionStatePurchased});

    // With this deliverer the callback is made inside finishTransaction on the calling thread, so
    // the last update is there without run() or a wait.
    store->setDeliverer(SimulatedStore::immediately());
    SKPaymentQueue::defaultQueue().finishTransaction(store->transactions()[0]);
    EXPECT_EQ(observer.updates().back().what, "removed");
    EXPECT_EQ(observer.updates().back().thread, std::this_thread::get_id());
}

TEST(SKLocaleTest, CurrencyAndCountryComeFromTheIdentifier) {
    struct Case {
        // "fr" has neither a currency keyword nor a region, so the other three come out empty. The
        // JPY symbol is the full-width U+FFE5, not the similar-looking U+00A5, and the comparison
        // tells them apart.
        std::string identifier, code, symbol, country;
    } cases[] = {
        {"en_US@currency=USD", "USD", "$", "US"},
        {"ja_JP@currency=JPY", "JPY", "￥", "JP"},
        {"de_DE@currency=EUR", "EUR", "€", "DE"},
        {"en_GB", "GBP", "£", "GB"},  // no keyword: the region's currency
        {"fr", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier);
        SKLocale locale(c.identifier);
        EXPECT_EQ(locale.currencyCode(), c.code);
        EXPECT_EQ(locale.currencySymbol(), c.symbol);
        EXPECT_EQ(locale.countryCode(), c.country);
    }
}

}  // namespace
