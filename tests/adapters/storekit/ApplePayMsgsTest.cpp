/*
 * Runs purchases, subscriptions and restores through apple messages against a simulated store, and
 * checks the answers, the order archives on disk and the progress events. A purchase asks for the
 * product, adds a payment and waits for its transaction; the order is then archived before it is
 * answered, and the transaction is finished only once the archive exists. leakOrder lists the
 * archives that are left, and closeOrder takes one away. The fixture posts the launch notification
 * itself, because the component observes the payment queue from then on. Tests drive the store
 * with run(), hold its product answers, or move its callbacks to another thread.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "adapters/storekit/KivoSDK_ApplePay_Check_UnFinishOrder.h"
#include "adapters/storekit/KivoSDK_ApplePay_Cp.h"
#include "adapters/storekit/KivoSDK_ApplePay_Msgs.h"
#include "adapters/storekit/KivoSDK_ApplePay_Processor.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/components/KivoSDK_ComponentMgr.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/storekit/StoreKitTestSupport.h"

using kivo::Json;
using kivo::OptText;
using kivo::SimulatedStore;
using kivo::test::RecordingCommiter;
using Model = KivoSDK_AppleOrder_Model;

namespace {

// The component as start-up leaves it, with the application launched.
class StoreMessages : public kivo::test::StoreFixture {
protected:
    // The base fixture goes first, as the simulated store has to be in place when initData creates
    // the component. Posting the notification is the whole launch here; no application delegate is
    // involved.
    void SetUp() override {
        StoreFixture::SetUp();
        engine = kivo::test::EngineRecorder::install();
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
        kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationDidFinishLaunchingNotification);
    }
    void TearDown() override { kivo::UnityFrameworkSlot::set(nullptr); }

    // Does not run the clock. Argument errors can be read at once, but an answer that depends on
    // the store needs run() first.
    std::shared_ptr<RecordingCommiter> send(const std::string& sub, const OptText& msg) {
        return kivo::test::sendFromEngine("apple", sub, msg);
    }
    // A missing or failed answer gives a null Json after the expectation has failed, so the
    // caller's comparison fails too instead of reading past the end. The index is for orders
    // answered more than once.
    static Json answerOf(const std::shared_ptr<RecordingCommiter>& c, size_t i = 0) {
        EXPECT_GT(c->answers().size(), i);
        if (c->answers().size() <= i || !c->answers()[i].success) return Json();
        return kivo::test::parsedText(c->answers()[i].text);
    }
    // Searches all calls since SetUp, so it can prove that something never happened but not which
    // message caused a call.
    bool storeWasAsked(const std::string& call) const {
        for (const auto& c : store->journal().calls())
            if (c.name == call) return true;
        return false;
    }

    std::shared_ptr<kivo::test::EngineRecorder> engine;
};

// Answers like RecordingCommiter, and notes whether the order's archive existed at that moment.
class ArchiveWitness : public RecordingCommiter {
public:
    // The path is that of the order the test is about to buy, worked out before there is a file.
    explicit ArchiveWitness(std::string path) : path_(std::move(path)) {}
    // Looks at the disk before handing on to the base class, so both fields show the state at the
    // moment of the answer. Checking after run() could not tell an archive written before the
    // answer from one written after it.
    void commitCallbackMsg(const OptText& msg) override {
        archivedAtCommit = std::filesystem::exists(path_);
        // Reads the receipt file as it is now and encodes it, to compare with the receiptData of
        // the answer; a missing file gives an empty text.
        receiptAtCommit =
            KivoSDK_Tool_Encrypt::Base64Encode(kivo::readWholeFile(kivo::appStoreReceiptURL()).value_or(""));
        RecordingCommiter::commitCallbackMsg(msg);
    }
    bool archivedAtCommit = false;
    std::string receiptAtCommit;  // Base64

private:
    std::string path_;
};

TEST_F(StoreMessages, TheComponentRegistersEveryStoreMessageAndObservesTheQueueAtLaunch) {
    auto version = KivoSDK_ComponentMgr::getComponentVersionWithComponentTag(KivoSDK_ApplePay_Tag);
    ASSERT_TRUE(version);
    EXPECT_EQ(version->getVersion(), "0.3.8.1");
    EXPECT_TRUE(std::dynamic_pointer_cast<KivoSDK_ApplePay_Cp>(
        KivoSDK_ComponentMgr::getComponentObjWithComponentTag(KivoSDK_ApplePay_Tag)));
    EXPECT_EQ(store->observerCount(), 1u);
    ASSERT_TRUE(KivoSDK_ApplePay_Check_UnFinishOrder::shareInstance().o_unFinishOrders());
    // The text is broken on purpose. Most handlers may refuse it, while transactionId ignores it
    // and goes to the store, hence the run() before the check. Only code 10003 is ruled out, so
    // how each one answers is left to the other tests.
    for (const char* sub : {"inAppPurchases", "subPurchases", "closeOrder", "leakOrder", "localProduct",
                            "localSubProduct", "transactionId", "transactionInfo"}) {
        SCOPED_TRACE(sub);
        auto c = send(sub, std::string("{not json"));
        run();
        ASSERT_EQ(c->answers().size(), 1u);
        EXPECT_NE(c->answers()[0].code, 10003);
    }
    // The processor's progress goes onto the event bus unchanged.
    send("inAppPurchases", std::string(R"({"order_id":"o","sku_id":"gems60"})"));
    // Read without run(): the first progress event is sent while the message is still being
    // handled, before the store has answered.
    ASSERT_FALSE(events.withCode(10301).empty());
    EXPECT_EQ(events.withCode(10301)[0].text,
              "业务类型：2,商品Id：gems60 订单号：o, 进度信息：【苹果支付-开始请求商品信息】");
}

// Unreadable JSON gives 10101; a missing, blank or wrongly typed value gives 10102. An order_id of
// 5 is not converted to text, a sku_id of two spaces counts as absent, and an empty product list
// is treated like a null message.
TEST_F(StoreMessages, ArgumentErrorsAreAnsweredAtOnceAndStartNothing) {
    struct Case {
        std::string sub;
        OptText msg;
        int code;
        std::string text;
    } cases[] = {
        {"inAppPurchases", std::string("[1,"), 10101, "参数格式有误"},
        {"inAppPurchases", std::string(R"({"order_id":"o","sku_id":"  "})"), 10102,
         "参数为空,order_id = null / sku_id = null"},
        {"inAppPurchases", std::string(R"({"order_id":5,"sku_id":"gems60"})"), 10102,
         "参数为空,order_id = null / sku_id = null"},
        {"subPurchases", std::string(R"({"sub_id":"s"})"), 10102,
         "【订阅支付】参数为空,order_id = null / pay_product_id = null"},
        {"closeOrder", std::string("{}"), 10102, "参数为空,order_id = null"},
        {"closeOrder", std::string("nope"), 10101, "参数格式有误"},
        {"localProduct", std::string(R"({"product":[]})"), 10102, "参数为空，请检查"},
        {"localSubProduct", std::nullopt, 10102, "参数为空，请检查"},
        {"transactionInfo",
         std::string(R"({"sku_id":"vip","original_transaction_id":"1","transaction_id":""})"), 10102,
         "【查询票据信息】参数缺失,请检查。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sub + " " + c.msg.value_or("(null)"));
        auto r = send(c.sub, c.msg);
        // The answer must be there before the clock has run.
        ASSERT_EQ(r->answers().size(), 1u);
        EXPECT_FALSE(r->answers()[0].success);
        EXPECT_EQ(r->answers()[0].code, c.code);
        EXPECT_EQ(r->answers()[0].text, c.text);
    }
    // Gives any request that was started by mistake the chance to reach the store before its
    // journal is searched.
    run();
    EXPECT_FALSE(storeWasAsked("startProductsRequest"));
    EXPECT_FALSE(storeWasAsked("restoreCompletedTransactions"));
}

TEST_F(StoreMessages, APurchaseIsArchivedBeforeItsAnswer) {
    // The message is handed to the SDK directly here, because send() brings a commiter of its own
    // and the witness has to take its place.
    auto c = std::make_shared<ArchiveWitness>(archivePath("order-9"));
    KivoSDK::ShareInstance().receiveEngineMsg(
        std::string("apple"), std::string("inAppPurchases"),
        std::string(R"({"order_id":"order-9","sku_id":"gems60","extension":"lvl=3"})"), c);
    run();
    ASSERT_EQ(c->answers().size(), 1u);
    ASSERT_TRUE(c->answers()[0].success);
    EXPECT_TRUE(c->archivedAtCommit);
    // Compared as text, which pins the key order and the spacing. Price and currency come from the
    // store's product, the rest from the request and the receipt file.
    EXPECT_EQ(c->answers()[0].text,
              R"({  "order_id" : "order-9",  "sku_id" : "gems60",  "extension" : "lvl=3",  )"
              R"("payment" : "0.99",  "payment_code" : "USD",  "receiptData" : ")" +
                  c->receiptAtCommit + "\"}");
    // An empty queue means the transaction was finished.
    EXPECT_TRUE(store->transactions().empty());

    // The archived order comes back with the same receipt, so a purchase whose answer got lost can
    // still be handled. The entry has no sku_id or extension.
    auto leak = send("leakOrder", std::nullopt);
    EXPECT_EQ(answerOf(leak), (Json{{"leakOrder", Json::array({{{"receiptData", c->receiptAtCommit},
                                                                {"order_id", "order-9"},
                                                                {"payment", "0.99"},
                                                                {"payment_code", "USD"}}})}}));

    const std::string close = R"({"order_id":"order-9", "other": 1})";
    auto closed = send("closeOrder", close);
    ASSERT_EQ(closed->answers().size(), 1u);
    // The answer is the received text itself, extra key and spacing included, not a newly written
    // object.
    EXPECT_EQ(closed->answers()[0].text, close);
    EXPECT_EQ(events.withCode(10314).size(), 1u);
    // Closing an order that has no archive left is reported as 10315 instead of 10314, so the two
    // counters tell the first close from the second.
    send("closeOrder", close);
    EXPECT_EQ(events.withCode(10315).size(), 1u);
    EXPECT_EQ(answerOf(send("leakOrder", std::nullopt)), (Json{{"leakOrder", Json::array()}}));
}

// Subscriptions use other request keys but the same answer: sub_id returns as order_id and
// pay_product_id as sku_id. An extension that was not sent becomes an empty text.
TEST_F(StoreMessages, ASubscriptionAnswersWithItsSubIdAndIsNeverArchived) {
    auto c = send("subPurchases", std::string(R"({"sub_id":"sub-1","pay_product_id":"vip"})"));
    run();
    const Json answer = answerOf(c);
    EXPECT_EQ(answer["order_id"], "sub-1");
    EXPECT_EQ(answer["sku_id"], "vip");
    EXPECT_EQ(answer["extension"], "");
    EXPECT_EQ(answer["payment"], "4.99");
    EXPECT_TRUE(Model::checkLeakFromArchiverFile()->empty());
    // 10310 is the event of a written archive, so its absence shows that none was written and
    // removed in between.
    EXPECT_TRUE(events.withCode(10310).empty());
}

// One commiter gets two answers: 50104 while the purchase waits for approval, then the success.
// The commiter therefore has to be kept after the first answer, and the order is archived only
// with the second.
TEST_F(StoreMessages, ADeferredPurchaseAnswersAgainWhenApproved) {
    store->pushPaymentOutcome(SimulatedStore::PaymentOutcome::deferred());
    auto c = send("inAppPurchases", std::string(R"({"order_id":"late","sku_id":"gems60"})"));
    run();
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_EQ(c->answers()[0].code, 50104);
    EXPECT_FALSE(std::filesystem::exists(archivePath("late")));
    ASSERT_TRUE(store->approveDeferred());
    run();
    ASSERT_EQ(c->answers().size(), 2u);
    EXPECT_EQ(answerOf(c, 1)["order_id"], "late");
    EXPECT_TRUE(std::filesystem::exists(archivePath("late")));
}

TEST_F(StoreMessages, StoreFailuresAreCommittedUnchanged) {
    store->pushPaymentOutcome(SimulatedStore::PaymentOutcome::cancelled());
    auto c = send("inAppPurchases", std::string(R"({"order_id":"o","sku_id":"gems60"})"));
    run();
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_EQ(c->answers()[0].code, 50106);
    // Only the beginning is pinned; the error's details follow as JSON after the brace.
    EXPECT_EQ(c->answers()[0].text->rfind("【苹果支付-支付-失败】 {", 0), 0u);
}

TEST_F(StoreMessages, StoreCallbacksOnTheStoresOwnThreadAnswerFromThere) {
    store->setDeliverer(SimulatedStore::onThread("store-callbacks"));
    auto c = send("inAppPurchases", std::string(R"({"order_id":"threaded","sku_id":"vip"})"));
    // Nothing is run here, since the store's thread works on its own; the test has to wait for the
    // answer.
    ASSERT_TRUE(c->waitForAnswers(1));
    EXPECT_TRUE(c->answers()[0].success);
    // Can be checked without another wait, because the archive is written before the answer is
    // given.
    EXPECT_TRUE(std::filesystem::exists(archivePath("threaded")));
    // The payment was added from the product answer, on the store's thread.
    bool added = false;
    for (const auto& call : store->journal().calls()) {
        if (call.name != "addPayment") continue;
        added = true;
        EXPECT_NE(call.thread, std::this_thread::get_id());
    }
    EXPECT_TRUE(added);
}

TEST_F(StoreMessages, APurchaseWithoutAnyReceiptFailsAndIsNotArchived) {
    // Holding the product answer keeps the purchase open without a payment, so the only
    // transaction it can meet is the one seeded below.
    store->setHoldProductRequests(true);
    auto c = send("inAppPurchases", std::string(R"({"order_id":"bare","sku_id":"gems60"})"));
    // Must go before the transaction is delivered, as the receipt is looked for at that point.
    store->removeReceipt();
    // A purchased transaction carrying no receipt of its own either.
    auto t = store->seedTransaction("gems60", kivo::SKPaymentTransactionStatePurchased, std::string("bare"));
    store->deliverUpdated({t});
    run();
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_EQ(c->answers()[0].code, 50103);
    EXPECT_EQ(c->answers()[0].text, "支付失败-票据为空。");
    // Nothing is archived, so the transaction may not be finished either; it would otherwise be
    // the last trace of the purchase.
    EXPECT_FALSE(std::filesystem::exists(archivePath("bare")));
    // Left to the store, which delivers it again.
    EXPECT_EQ(store->transactions(), kivo::SKTransactionList{t});
}

TEST_F(StoreMessages, APurchaseWhoseArchiveCannotBeWrittenIsAnsweredButNotFinished) {
    // A file where the archive folder belongs.
    std::filesystem::remove_all(archiveFolder());
    // With a plain file at the folder's path, no archive can be created below it, so each write
    // fails.
    kivo::writeFileAtomically(archiveFolder(), "in the way");
    auto c = send("inAppPurchases", std::string(R"({"order_id":"o-1","sku_id":"gems60"})"));
    run();
    ASSERT_EQ(c->answers().size(), 1u);
    EXPECT_TRUE(c->answers()[0].success);
    ASSERT_EQ(events.withCode(10311).size(), 1u);
    EXPECT_EQ(events.withCode(10311)[0].text, "【订单归档-失败】orderId:o-1 error:写入失败");
    // The buyer gets the answer, but the store keeps the transaction, which is the lasting record
    // while the archive is missing.
    ASSERT_EQ(store->transactions().size(), 1u);
    EXPECT_FALSE(storeWasAsked("finishTransaction"));

    // Once the folder can be written, the next operation's leftover check keeps and finishes it.
    std::filesystem::remove(archiveFolder());
    // The held product answer stops o-2 before its payment. An empty queue right after the send
    // can then only mean that the check finished o-1.
    store->setHoldProductRequests(true);
    send("inAppPurchases", std::string(R"({"order_id":"o-2","sku_id":"vip"})"));
    EXPECT_TRUE(store->transactions().empty());
    EXPECT_TRUE(std::filesystem::exists(archivePath("o-1")));
}

// A full disk: the paid transaction stays unfinished, and its archive is written again on the
// retry timer, or at background, once there is room; only then is the transaction finished.
TEST_F(StoreMessages, AnArchiveAFullDiskKeptOutIsWrittenOnceThereIsRoom) {
    bool full = true;
    // Fails only paths inside the archive folder and lets other writes through, since 0 means no
    // fault. The hook refers to the local flag, so it has to be removed before this test returns.
    kivo::setWriteFaultForTesting([&full](const std::string& path) {
        return full && path.find("/Kivo_AppleOrder/") != std::string::npos ? ENOSPC : 0;
    });
    // Both rounds use the same store and recorders, so each needs its own order id, and the disk
    // has to be full again at the start.
    for (const bool byBackground : {false, true}) {
        SCOPED_TRACE(byBackground ? "at background" : "on the timer");
        const std::string order = byBackground ? "full-2" : "full-1";
        full = true;
        auto c = send("inAppPurchases", std::string(R"({"order_id":")" + order + R"(","sku_id":"gems60"})"));
        run();
        ASSERT_EQ(c->answers().size(), 1u);
        EXPECT_TRUE(c->answers()[0].success);
        // Lets one retry come due while the disk is still full; it must fail without finishing the
        // transaction or giving up the order.
        kivo::test::clock().advance(KivoSDK_ApplePay_Processor::kArchiveRetrySeconds);
        EXPECT_EQ(store->transactions().size(), 1u);  // still full: still unfinished
        EXPECT_FALSE(std::filesystem::exists(archivePath(order)));

        full = false;
        if (byBackground) {
            // The clock is not moved in this branch, so it is the notification and not the timer
            // that brings the archive about.
            kivo::NotificationCenter::defaultCenter().post(kivo::UIApplicationDidEnterBackgroundNotification);
        } else {
            // Two intervals instead of one, so that the retry armed after the failed one falls
            // inside.
            kivo::test::clock().advance(2 * KivoSDK_ApplePay_Processor::kArchiveRetrySeconds);
        }
        run();
        EXPECT_TRUE(std::filesystem::exists(archivePath(order)));
        EXPECT_TRUE(store->transactions().empty());
        // The recorder keeps its events across the rounds: one archive after the first, two after
        // the second.
        EXPECT_EQ(events.withCode(10310).size(), byBackground ? 2u : 1u);
    }
    kivo::setWriteFaultForTesting(nullptr);
}

TEST_F(StoreMessages, TwoPurchasesAtOnceAreTwoArchivesAndTwoAnswers) {
    store->setHoldProductRequests(true);
    auto first = send("inAppPurchases", std::string(R"({"order_id":"tap-1","sku_id":"gems60"})"));
    auto second = send("inAppPurchases", std::string(R"({"order_id":"tap-2","sku_id":"vip"})"));
    // Each call releases one held request, so both purchases are open at the same time before
    // either gets its product.
    ASSERT_TRUE(store->answerProductsRequest());
    ASSERT_TRUE(store->answerProductsRequest());
    run();
    ASSERT_EQ(first->answers().size(), 1u);
    ASSERT_EQ(second->answers().size(), 1u);
    // Order, product and price are checked together for each buyer, because a mix-up between open
    // purchases would show as the right order with the other one's price.
    EXPECT_EQ(answerOf(first)["order_id"], "tap-1");
    EXPECT_EQ(answerOf(first)["sku_id"], "gems60");
    EXPECT_EQ(answerOf(first)["payment"], "0.99");
    EXPECT_EQ(answerOf(second)["order_id"], "tap-2");
    EXPECT_EQ(answerOf(second)["sku_id"], "vip");
    EXPECT_EQ(answerOf(second)["payment"], "4.99");
    auto archived = Model::checkLeakFromArchiverFile();
    std::map<std::string, std::string> products;
    for (const auto& r : *archived) products[*r->order_id] = *r->productId;
    EXPECT_EQ(products, (std::map<std::string, std::string>{{"tap-1", "gems60"}, {"tap-2", "vip"}}));
    EXPECT_TRUE(store->transactions().empty());
}

TEST_F(StoreMessages, RestoreStepOneListsTheRestoredTransactions) {
    // With nothing to restore the answer is a failure with its own code, 50108, and not an empty
    // list.
    auto none = send("transactionId", std::nullopt);
    run();
    ASSERT_EQ(none->answers().size(), 1u);
    EXPECT_EQ(none->answers()[0].code, 50108);
    EXPECT_EQ(none->answers()[0].text, "【票据id列表】该用户无任何票据信息");

    // Each pair is a product and its original transaction id.
    store->setRestorables({{"vip", "700"}});
    auto list = send("transactionId", std::string("ignored"));
    run();
    const Json answer = answerOf(list);
    ASSERT_EQ(answer["sub_list"].size(), 1u);
    EXPECT_EQ(answer["sub_list"][0]["sku_id"], "vip");
    EXPECT_EQ(answer["sub_list"][0]["original_transaction_id"], "700");
    // The store makes up this id for the restored transaction, so the test can only ask that there
    // is one.
    EXPECT_FALSE(answer["sub_list"][0]["transaction_id"].get<std::string>().empty());

    // The failure holds for the next restore alone and gives 50107, which keeps an error of the
    // store apart from a user who has nothing to restore.
    store->failNextRestore(kivo::SKError{kivo::SKError::kDomain, 0, "offline", {}, {}});
    auto refused = send("transactionId", std::nullopt);
    run();
    EXPECT_EQ(refused->answers()[0].code, 50107);
}

TEST_F(StoreMessages, RestoreStepTwoAnswersTheMatchingTransaction) {
    // Two transactions of the same product, so the sku_id alone cannot decide which one is meant.
    store->setRestorables({{"vip", "700"}, {"vip", "800"}});
    auto ids = send("transactionId", std::nullopt);
    run();
    const Json second = answerOf(ids)["sub_list"][1];

    // An entry of the first step is sent back unchanged as the request of the second.
    auto found = send("transactionInfo", KivoSDK_Tool::getJsonStrWithDic(second));
    run();
    Json answer = answerOf(found);
    // receiptData is compared with itself, because its content is not fixed; the check after this
    // one asks that it is not empty. Price and currency stay blank, as no product is requested in
    // a restore.
    EXPECT_EQ(answer, (Json{{"order_id", ""},
                            {"sku_id", "vip"},
                            {"extension", ""},
                            {"payment", ""},
                            {"payment_code", ""},
                            {"receiptData", answer["receiptData"]}}));
    EXPECT_FALSE(answer["receiptData"].get<std::string>().empty());

    // Both ids exist, but in different transactions: 700 belongs to the first entry and the
    // transaction_id to the second. A match on either one alone would wrongly succeed.
    Json wrong = second;
    wrong["original_transaction_id"] = "700";
    auto missing = send("transactionInfo", KivoSDK_Tool::getJsonStrWithDic(wrong));
    run();
    ASSERT_EQ(missing->answers().size(), 1u);
    // A failed restore has the same code, so the text has to tell the two apart.
    EXPECT_EQ(missing->answers()[0].code, 50107);
    EXPECT_EQ(missing->answers()[0].text,
              "【查询票据信息】失败-未从苹果后台匹配到 原生订单:700  与 流水订单:" +
                  second["transaction_id"].get<std::string>() + "。");
}

TEST_F(StoreMessages, LocalProductsGoThroughTheProductProcessor) {
    auto c =
        send("localSubProduct", std::string(R"({"product":[{"pay_product_id":"vip","product_id":"102"}]})"));
    run();
    const Json answer = answerOf(c);
    ASSERT_EQ(answer["product"].size(), 1u);
    // pay_product_id finds the store's product and its price, while the caller's own product_id,
    // 102, is handed back with it.
    EXPECT_EQ(answer["product"][0]["formattedPrice"], "$4.99");
    EXPECT_EQ(answer["product"][0]["product_id"], "102");
}

}  // namespace
