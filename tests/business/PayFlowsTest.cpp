// The product-list, purchase, subscription, restore, review and partner-event flows over scripted
// handlers standing in for the backend's order messages and the store's.
#include <gtest/gtest.h>

#include <stdexcept>

#include "business/KivoSDK_Mgr_Guard.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "tests/business/BusinessTestSupport.h"

using kivo::Json;
using kivo::OptText;
using kivo::test::expectOneAnswer;
using kivo::test::parsed;
using kivo::test::RecordingCommiter;
using kivo::test::ScriptedHandler;

namespace {

// Sub orders that the registration test looks up under the "kivo" main dealer. Each one is also
// sent malformed messages, so a name belongs here when its handler answers those with 10101.
const char* const kSubOrders[] = {"localProduct", "localSubProduct",  "pay",
                                  "subPay",       "transactionId",    "restorePay",
                                  "appReview",    "thirdCustomEvent", "thirdPurchaseEvent"};

// Adds nothing to InitialisedSdk; it gives these tests a suite name of their own on an SDK that is
// already set up.
class PayFlows : public kivo::test::InitialisedSdk {};

TEST_F(PayFlows, ComponentRegistersThePayHandlersAndMalformedMessagesAnswer10101) {
    // The loop below dereferences this dealer, so a null one has to end the test here instead of
    // counting as one more failure.
    auto kivoDealer = KivoSDK_MsgDispather::ShareInstance().mainDealer("kivo");
    ASSERT_TRUE(kivoDealer);
    for (const char* sub : kSubOrders) {
        SCOPED_TRACE(sub);
        EXPECT_TRUE(kivoDealer->subDealer(sub));
        // "word" is no JSON, while "[1,2]" is valid JSON but not an object. Both get the same
        // answer, so the handlers have to check the shape as well as the syntax.
        for (const char* msg : {"word", "[1,2]"})
            expectOneAnswer(send(sub, std::string(msg)), false, 10101, "参数格式有误");
    }
}

// A purchase is a chain of three steps: create the order, pay in the store, verify the payment.
// The answer of one step is the message of the next, and the last answer goes to the engine. The
// one-off and the subscription purchase differ here just in the names of their steps.
TEST_F(PayFlows, PurchaseChainsOrderStoreAndVerificationWithEachAnswerUnchanged) {
    struct Case {
        const char* subOrder;
        const char* create;
        const char* store;
        // This one is a main order. Verification turns the routing round: "orderVerify" or
        // "subOrderVerify" is the main order and the store's name "apple" becomes the sub order.
        const char* verifyMain;
    } cases[] = {
        {"pay", "createOrder", "inAppPurchases", "orderVerify"},
        {"subPay", "createSubOrder", "subPurchases", "subOrderVerify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subOrder);
        // The order and payment texts differ, so the checks below notice a step that receives the
        // wrong predecessor's answer.
        const std::string order = R"({"order_id":"KV1","sku_id":"gems"})";
        const std::string payment = R"({"order_id":"KV1","receiptData":"cmVj","payment":"0.99"})";
        auto create = ScriptedHandler::reg("order", c.create, ScriptedHandler::answer(order));
        auto store = ScriptedHandler::reg("apple", c.store, ScriptedHandler::answer(payment));
        auto verify =
            ScriptedHandler::reg(c.verifyMain, "apple", ScriptedHandler::answer(R"({"verify_result":"1"})"));

        auto answer =
            send(c.subOrder, std::string(R"({"mainOrder":"apple","productInfo":{"pay_product_id":"gems"}})"));
        expectOneAnswer(answer, true, 0, R"({"verify_result":"1"})");
        // The size is asserted before the element is read, as calls()[0] on an empty list would be
        // undefined behaviour.
        ASSERT_EQ(create->calls().size(), 1u);
        // An object of the engine's goes on as one-line JSON text.
        EXPECT_EQ(create->calls()[0].msg, R"({  "pay_product_id" : "gems"})");
        ASSERT_EQ(store->calls().size(), 1u);
        EXPECT_EQ(store->calls()[0].msg, order);
        ASSERT_EQ(verify->calls().size(), 1u);
        EXPECT_EQ(verify->calls()[0].msg, payment);
    }
}

// A failing step ends the chain: its code and text become the purchase's answer, and the later
// steps are not called.
TEST_F(PayFlows, AFailingStepStopsThePurchaseWithItsOwnCodeAndText) {
    auto create =
        ScriptedHandler::reg("order", "createOrder", ScriptedHandler::answer(R"({"order_id":"KV2"})"));
    auto store =
        ScriptedHandler::reg("apple", "inAppPurchases", ScriptedHandler::fail(50106, "用户取消支付"));
    auto verify = ScriptedHandler::reg("orderVerify", "apple", ScriptedHandler::answer("{}"));
    // Here productInfo is a text that holds escaped JSON. Reading the outer message removes one
    // level of escaping, which leaves {"pay_product_id":"g"} for the order step.
    expectOneAnswer(
        send("pay", std::string(R"({"mainOrder":"apple","productInfo":"{\"pay_product_id\":\"g\"}"})")),
        false, 50106, "用户取消支付");
    // A text goes on unchanged.
    EXPECT_EQ(create->calls().at(0).msg, R"({"pay_product_id":"g"})");
    EXPECT_TRUE(verify->calls().empty());

    // Registering the same pair of orders again replaces the earlier handler. The old recorder
    // keeps its own calls, so the counts below still refer to the first purchase.
    ScriptedHandler::reg("order", "createOrder", ScriptedHandler::fail(30301, R"({"code":"21001"})"));
    expectOneAnswer(send("pay", std::string(R"({"mainOrder":"apple","productInfo":{}})")), false, 30301,
                    R"({"code":"21001"})");
    // Still the one call from the first purchase, so a refused order never got as far as the
    // store.
    EXPECT_EQ(store->calls().size(), 1u);

    // Without a store name the backend order is still created first; the store step is unroutable.
    auto again = ScriptedHandler::reg("order", "createOrder", ScriptedHandler::answer("{}"));
    // An absent mainOrder is printed as "(null)", whereas the empty one in the subscription case
    // below leaves nothing after the arrow.
    expectOneAnswer(send("pay", std::string(R"({"productInfo":{}})")), false, 10003,
                    "平台未发现mainOrder->(null)");
    EXPECT_EQ(again->calls().size(), 1u);
    ScriptedHandler::reg("order", "createSubOrder", ScriptedHandler::answer("{}"));
    expectOneAnswer(send("subPay", std::string(R"({"mainOrder":"","productInfo":{}})")), false, 10003,
                    "平台未发现mainOrder->");
}

// The backend's product list goes to the store as it came, and the store's answer is what the
// engine gets.
TEST_F(PayFlows, ProductListsAskTheBackendThenTheStore) {
    struct Case {
        const char* subOrder;
        const char* backend;
        const char* store;
    } cases[] = {
        {"localProduct", "getProduct", "localProduct"},
        {"localSubProduct", "getSubProduct", "localSubProduct"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subOrder);
        const std::string products = R"({"product":[{"pay_product_id":"gems"}]})";
        auto backend = ScriptedHandler::reg("order", c.backend, ScriptedHandler::answer(products));
        auto store = ScriptedHandler::reg("apple", c.store, ScriptedHandler::answer(R"([{"price":"¥6"}])"));
        expectOneAnswer(
            send(c.subOrder, std::string(R"({"mainOrder":"apple","channle_type":{"type":"ios"}})")), true, 0,
            R"([{"price":"¥6"}])");
        EXPECT_EQ(backend->calls().at(0).msg, R"({  "type" : "ios"})");
        EXPECT_EQ(store->calls().at(0).msg, products);

        // The backend now fails, so its code and text are the answer. The store's recorder is made
        // anew for each case, and a count of one means that this second request did not reach it.
        ScriptedHandler::reg("order", c.backend, ScriptedHandler::fail(30001, "down"));
        expectOneAnswer(send(c.subOrder, std::string(R"({"mainOrder":"apple"})")), false, 30001, "down");
        EXPECT_EQ(store->calls().size(), 1u);
    }
}

// Step one asks the store for its transaction list, adds the engine's pay_type to it and sends the
// result to "verifyRestore", whose answer goes back to the engine.
TEST_F(PayFlows, RestoreStepOneAddsThePayTypeToTheStoresList) {
    const std::string list =
        R"({"sub_list":[{"sku_id":"vip","original_transaction_id":"1","transaction_id":"2"}]})";
    auto ids = ScriptedHandler::reg("apple", "transactionId", ScriptedHandler::answer(list));
    auto restore =
        ScriptedHandler::reg("order", "verifyRestore", ScriptedHandler::answer(R"({"sub_list":[]})"));
    expectOneAnswer(send("transactionId", std::string(R"({"mainOrder":"apple","pay_type":2})")), true, 0,
                    R"({"sub_list":[]})");
    // The store gets an empty object: mainOrder chooses the store, and pay_type is kept back for
    // the backend step.
    EXPECT_EQ(parsed(ids->calls().at(0).msg), Json::object());
    // Comparing parsed values ignores spacing. The expected message is the store's list with one
    // more top-level field, pay_type, as the number 2.
    Json want = parsed(list);
    want["pay_type"] = 2;
    EXPECT_EQ(parsed(restore->calls().at(0).msg), want);

    // With no list there is nothing to verify, so the store's failure is the answer and the
    // backend's count stays at one.
    ScriptedHandler::reg("apple", "transactionId",
                         ScriptedHandler::fail(50108, "【票据id列表】该用户无任何票据信息"));
    expectOneAnswer(send("transactionId", std::string(R"({"mainOrder":"apple"})")), false, 50108,
                    "【票据id列表】该用户无任何票据信息");
    EXPECT_EQ(restore->calls().size(), 1u);
}

// Step two fetches the transaction from the store, creates a subscription order and verifies the
// two together. The transaction arrives with an empty order_id, which is filled from the new
// order's "sub_id", here "KS7"; its other fields stay as they were.
TEST_F(PayFlows, RestoreStepTwoVerifiesTheTransactionAgainstTheNewSubscriptionOrder) {
    const std::string transaction = R"({"order_id":"","sku_id":"vip","receiptData":"cmVj","payment":""})";
    auto info = ScriptedHandler::reg("apple", "transactionInfo", ScriptedHandler::answer(transaction));
    auto create =
        ScriptedHandler::reg("order", "createSubOrder", ScriptedHandler::answer(R"({"sub_id":"KS7"})"));
    auto verify =
        ScriptedHandler::reg("subOrderVerify", "apple", ScriptedHandler::answer(R"({"verify_result":"1"})"));
    const std::string msg =
        R"({"mainOrder":"apple","transactionId":{"sku_id":"vip","original_transaction_id":"1",)"
        R"("transaction_id":"2"},"productInfo":{"pay_product_id":"vip"}})";
    expectOneAnswer(send("restorePay", msg), true, 0, R"({"verify_result":"1"})");
    EXPECT_EQ(parsed(info->calls().at(0).msg),
              (Json{{"sku_id", "vip"}, {"original_transaction_id", "1"}, {"transaction_id", "2"}}));
    EXPECT_EQ(parsed(create->calls().at(0).msg), (Json{{"pay_product_id", "vip"}}));
    Json want = parsed(transaction);
    want["order_id"] = "KS7";
    EXPECT_EQ(parsed(verify->calls().at(0).msg), want);

    // No "sub_id" verifies against the empty text.
    ScriptedHandler::reg("order", "createSubOrder", ScriptedHandler::answer("{}"));
    send("restorePay", msg);
    // The verify handler was not registered again, so it goes on counting and this run is its
    // second call, index 1.
    EXPECT_EQ(parsed(verify->calls().at(1).msg)["order_id"], "");

    ScriptedHandler::reg("order", "createSubOrder", ScriptedHandler::fail(30301, "refused"));
    expectOneAnswer(send("restorePay", msg), false, 30301, "refused");
    // "createSubOrder" is still the handler that fails with 30301. Getting 50107 therefore shows
    // that the store is asked before an order is created.
    ScriptedHandler::reg("apple", "transactionInfo", ScriptedHandler::fail(50107, "no match"));
    expectOneAnswer(send("restorePay", msg), false, 50107, "no match");
    // This recorder belongs to the first "createSubOrder" registration, so it saw one run. The
    // verify handler saw the two runs in which an order was created.
    EXPECT_EQ(create->calls().size(), 1u);
    EXPECT_EQ(verify->calls().size(), 2u);
}

// The review request goes to "sys" whatever mainOrder says, and carries an empty message. Partner
// events go to the handler that mainOrder names, with eventValue as the message: an object becomes
// JSON text, a plain text stays as it is.
TEST_F(PayFlows, ReviewAndPartnerEventsForwardToOneHandler) {
    auto review = ScriptedHandler::reg("sys", "appReview", ScriptedHandler::answer("reviewed"));
    expectOneAnswer(send("appReview", std::string(R"({"mainOrder":"apple","x":1})")), true, 0, "reviewed");
    EXPECT_EQ(review->calls().at(0).msg, "");

    auto custom = ScriptedHandler::reg("appsflyer", "customEvent", ScriptedHandler::answer("c"));
    auto purchase = ScriptedHandler::reg("appsflyer", "purchaseEvent", ScriptedHandler::fail(60001, "p"));
    expectOneAnswer(
        send("thirdCustomEvent", std::string(R"({"mainOrder":"appsflyer","eventValue":{"k":"v"}})")), true, 0,
        "c");
    EXPECT_EQ(parsed(custom->calls().at(0).msg), (Json{{"k", "v"}}));
    expectOneAnswer(
        send("thirdPurchaseEvent", std::string(R"({"mainOrder":"appsflyer","eventValue":"raw"})")), false,
        60001, "p");
    EXPECT_EQ(purchase->calls().at(0).msg, "raw");
    EXPECT_TRUE(custom->calls().size() == 1u);
    expectOneAnswer(send("thirdCustomEvent", std::string(R"({"eventValue":"raw"})")), false, 10003,
                    "平台未发现mainOrder->(null)");
}

// The guard takes the flow's name, a failure callback and the first step. An exception from the
// step reaches the callback as 999001, with the name and the exception's text joined; a step that
// returns normally reports nothing, which is why two runs leave one failure.
TEST(FlowGuard, AnExceptionBeforeTheFirstStepFails999001WithTheReason) {
    std::vector<std::pair<int, OptText>> failures;
    kivo::guardedFlowStart(
        "req_pay", [&](int code, const OptText& text) { failures.emplace_back(code, text); },
        [] { throw std::runtime_error("boom"); });
    kivo::guardedFlowStart(
        "traceCustomEvent", [&](int code, const OptText& text) { failures.emplace_back(code, text); }, [] {});
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].first, 999001);
    EXPECT_EQ(failures[0].second, "req_pay 请求异常，reason:boom");
}

}  // namespace
