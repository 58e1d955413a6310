// The kivo purchase, subscription and restore flows in one process: the business handlers and the
// server's order handlers against kivo-sandbox, with scripted "apple" store handlers that answer
// the way the store component does.
#include <gtest/gtest.h>

#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/dispatch/WorkQueue.h"
#include "platform/foundation/PropertyList.h"
#include "tests/server/SandboxClient.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestJson.h"

using kivo::test::parsed;

using kivo::CommiterPtr;
using kivo::Json;
using kivo::OptText;
using kivo::test::EventBusRecorder;
using kivo::test::RecordingCommiter;
using kivo::test::SandboxClient;
using kivo::test::ScriptedHandler;

namespace {

// Part of each payment record, and distinctive enough to be searched for in the traces afterwards.
constexpr const char* kReceipt = "TUlJU3RvcmVSZWNlaXB0";

// Gives "" for a null value, a missing key or a value that is not text, so the scripted store can
// answer incomplete messages too.
std::string text(const Json& value, const char* key) {
    return value.is_object() && value.contains(key) && value[key].is_string() ? value[key].get<std::string>()
                                                                              : "";
}

// The store's answer record of a payment or a restored transaction.
Json paymentRecord(const std::string& orderId, const std::string& sku, const std::string& extension,
                   const char* payment) {
    // The tests build the fields they expect at the backend with this same function. Store and
    // backend records then differ only in the arguments passed, mainly in the form of the payment.
    return {{"order_id", orderId}, {"sku_id", sku},         {"extension", extension},
            {"payment", payment},  {"payment_code", "USD"}, {"receiptData", kReceipt}};
}

// Turns a function from arguments to answer into a handler that succeeds at once. A message that
// does not parse, or is absent, reaches the function as a null Json. The function is copied into
// the handler, so it may be a temporary.
ScriptedHandler::Behaviour answering(std::function<Json(const Json& args)> answer) {
    return [answer](const OptText&, const OptText& msg, const CommiterPtr& commiter) {
        commiter->commitCallbackMsg(
            KivoSDK_Tool::getJsonStrWithDic(answer(KivoSDK_Tool::getJsonWithStr(msg).value_or(Json()))));
    };
}

class PayFlowsIntegration : public ::testing::Test {
protected:
    void SetUp() override {
        client.startSdkWithOrderHandlers();
        // A fatal failure inside the helper returns only from the helper, so SetUp has to check
        // for it and stop by itself.
        if (HasFatalFailure()) return;

        localProduct =
            ScriptedHandler::reg("apple", "localProduct", answering([](const Json& args) {
                                     Json list = Json::array();
                                     // Expects the backend's products under "product" and answers
                                     // with a "list" in the same order. A price of 0.99 becomes
                                     // the local price $0.99.
                                     for (const Json& p : args.value("product", Json::array())) {
                                         list.push_back({{"productId", p["pay_product_id"]},
                                                         {"localPrice", "$" + p.value("price", "")}});
                                     }
                                     return Json{{"list", list}};
                                 }));
        // Repeats the order's own id, product and extension with a fixed price, so a test can tell
        // that the backend's order reached the store.
        purchase = ScriptedHandler::reg("apple", "inAppPurchases", answering([](const Json& args) {
                                            return paymentRecord(text(args, "order_id"), text(args, "sku_id"),
                                                                 text(args, "extension"), "4.99");
                                        }));
        // A subscription order names its fields differently: sub_id and pay_product_id are read
        // here, but the answer uses order_id and sku_id as for a purchase.
        subPurchase =
            ScriptedHandler::reg("apple", "subPurchases", answering([](const Json& args) {
                                     return paymentRecord(text(args, "sub_id"), text(args, "pay_product_id"),
                                                          text(args, "extension"), "1.99");
                                 }));
        transactionIds = ScriptedHandler::reg("apple", "transactionId", answering([](const Json&) {
                                                  return Json{{"sub_list", Json::array({kRestored})}};
                                              }));
        // A restored transaction carries no order id, extension or payment of its own. The empty
        // texts make the flow supply the id of the new order.
        transactionInfo = ScriptedHandler::reg("apple", "transactionInfo", answering([](const Json& args) {
                                                   return paymentRecord("", text(args, "sku_id"), "", "");
                                               }));
        // Answers with the message it was given; the tests care only about whether it was called
        // and with what.
        closeOrder = ScriptedHandler::reg(
            "apple", "closeOrder", [](const OptText&, const OptText& msg, const CommiterPtr& commiter) {
                commiter->commitCallbackMsg(msg);
            });
    }

    // One engine request and its answer, with what follows it on the completion queue.
    RecordingCommiter::Answer request(const std::string& subOrder, const Json& args) {
        auto commiter = std::make_shared<RecordingCommiter>();
        KivoSDK::ShareInstance().receiveEngineMsg(std::string("kivo"), subOrder, args.dump(), commiter);
        // The main queue has to be run between the waits, or steps queued there would never
        // finish. With 2000 turns of up to 10 ms the wait ends after roughly 20 seconds.
        for (int i = 0; i < 2000 && commiter->answers().empty(); ++i) {
            kivo::test::clock().runUntilIdle();
            commiter->waitForAnswers(1, std::chrono::milliseconds(10));
        }
        // The tests look at closeOrder and the traces right after this returns, so work that is
        // still running on the completion queue must end first.
        kivo::WorkQueue::httpCompletion().waitUntilIdle();
        auto answers = commiter->answers();
        EXPECT_EQ(answers.size(), 1u) << subOrder;
        // Gives the caller a failure with code -1 in place of a missing answer, since front()
        // needs a list that is not empty.
        if (answers.empty()) return {false, -1, std::nullopt};
        return answers.front();
    }

    // An unknown id gives a null Json. Reading "status" from it gives null again, so the
    // comparison fails without ending the test run.
    Json order(const std::string& orderId) {
        const Json state = client.sandbox().state();
        for (const Json& o : state["orders"]) {
            if (o["order_id"] == orderId) return o;
        }
        return Json();
    }

    // Static, so the store handlers can use it without a capture and the restore test can compare
    // against the same value.
    inline static const Json kRestored = {{"sku_id", "com.palisk.demo.vip.weekly"},
                                          {"original_transaction_id", "1000000001"},
                                          {"transaction_id", "1000000002"}};

    SandboxClient client;
    EventBusRecorder events;
    std::shared_ptr<ScriptedHandler> localProduct, purchase, subPurchase, transactionIds, transactionInfo,
        closeOrder;
};

TEST_F(PayFlowsIntegration, ProductListGoesFromTheBackendThroughTheStore) {
    // The object under channle_type is not sent as one field: its members become the fields of the
    // product request.
    auto answer = request("localProduct", {{"mainOrder", "apple"}, {"channle_type", {{"channel", "ios"}}}});
    ASSERT_TRUE(answer.success) << answer.code << " " << answer.text.value_or("");
    Json list = parsed(answer.text)["list"];
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0], (Json{{"productId", "com.palisk.demo.gems60"}, {"localPrice", "$0.99"}}));
    EXPECT_EQ(client.callerFields("/api/recharge/create/getProduct")[0],
              SandboxClient::unordered({{"channel", "ios"}}));
}

TEST_F(PayFlowsIntegration, PurchaseCreatesPaysVerifiesAndClosesTheOrder) {
    const Json product = {{"pay_product_id", "com.palisk.demo.gems300"}, {"extension", "role-7"}};
    auto answer = request("pay", {{"mainOrder", "apple"}, {"productInfo", product}});
    ASSERT_TRUE(answer.success) << answer.code << " " << answer.text.value_or("");
    // The order id is made by the backend, so it is taken from the answer and then followed
    // through every later step.
    const std::string orderId = text(parsed(answer.text), "order_id");
    EXPECT_EQ(parsed(answer.text), (Json{{"verify_result", "1"}, {"order_id", orderId}}));

    EXPECT_EQ(client.callerFields("/api/recharge/create")[0], SandboxClient::unordered(product));
    // The store got the backend's order as it came.
    ASSERT_EQ(purchase->calls().size(), 1u);
    EXPECT_EQ(text(parsed(purchase->calls()[0].msg), "order_id"), orderId);
    EXPECT_EQ(parsed(purchase->calls()[0].msg)["extension"], "role-7");
    // The store reports 4.99, but the backend is sent the amount times 1,000,000 with six
    // decimals: 4990000.000000.
    Json verified = paymentRecord(orderId, "com.palisk.demo.gems300", "role-7", "4990000.000000");
    EXPECT_EQ(client.callerFields("/api/recharge/notify/apple")[0], SandboxClient::unordered(verified));
    EXPECT_EQ(order(orderId)["status"], "paid");

    // The order is closed once and by its id alone, without the rest of the payment record.
    ASSERT_EQ(closeOrder->calls().size(), 1u);
    EXPECT_EQ(parsed(closeOrder->calls()[0].msg), (Json{{"order_id", orderId}}));
    EXPECT_EQ(events.withCode(10241).size(), 1u);
    EXPECT_EQ(events.withCode(10243).size(), 1u);
    // Traces never carry the receipt.
    for (const auto& e : events.events()) EXPECT_EQ(e.text.find(kReceipt), std::string::npos) << e.code;
}

TEST_F(PayFlowsIntegration, SubscriptionUsesTheSubscriptionStepsAndClosesNothing) {
    // Here productInfo is JSON text, while the purchase test sends an object; both must work.
    auto answer = request("subPay", {{"mainOrder", "apple"},
                                     {"productInfo", R"({"pay_product_id":"com.palisk.demo.vip.monthly"})"}});
    ASSERT_TRUE(answer.success) << answer.code << " " << answer.text.value_or("");
    const std::string subId = text(parsed(answer.text), "order_id");
    EXPECT_EQ(order(subId)["status"], "paid");
    EXPECT_GT(order(subId)["expire_time"].get<int64_t>(), 0);
    // The price is scaled as for a purchase, so the store's 1.99 arrives as 1990000.000000.
    EXPECT_EQ(client.callerFields("/api/recharge/SubNotify/apple")[0]["payment"], "1990000.000000");
    // The handlers for single purchases are registered as well, so a wrong turn to them would show
    // up as a call.
    EXPECT_TRUE(purchase->calls().empty());
    EXPECT_TRUE(closeOrder->calls().empty());
}

TEST_F(PayFlowsIntegration, CancelledPaymentLeavesTheBackendOrderUnverified) {
    // Takes the place of the paying handler from SetUp. It must be registered before the request,
    // as the flow reaches the store during it.
    ScriptedHandler::reg("apple", "inAppPurchases", ScriptedHandler::fail(50106, "支付取消"));
    auto answer = request(
        "pay", {{"mainOrder", "apple"}, {"productInfo", {{"pay_product_id", "com.palisk.demo.gems60"}}}});
    EXPECT_FALSE(answer.success);
    EXPECT_EQ(answer.code, 50106);
    EXPECT_EQ(answer.text, "支付取消");
    // The backend order is created before the store is asked, so a cancelled payment leaves it
    // behind as "created". Nothing is sent for verification and nothing is closed.
    ASSERT_EQ(client.sandbox().state()["orders"].size(), 1u);
    EXPECT_EQ(client.sandbox().state()["orders"][0]["status"], "created");
    EXPECT_TRUE(client.sandbox().requests("/api/recharge/notify/apple").empty());
    EXPECT_TRUE(closeOrder->calls().empty());
}

TEST_F(PayFlowsIntegration, RestoreListsThenVerifiesTheChosenTransactionAgainstANewOrder) {
    // The number 2 is sent to the backend as the text "2".
    auto listed = request("transactionId", {{"mainOrder", "apple"}, {"pay_type", 2}});
    ASSERT_TRUE(listed.success) << listed.code << " " << listed.text.value_or("");
    Json restorable = parsed(listed.text)["sub_list"];
    ASSERT_EQ(restorable.size(), 1u);
    auto sent = client.callerFields("/api/recharge/SubNotify/verifyRestore");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["pay_type"], "2");
    // The list is one form field holding JSON text, so it is parsed before the comparison. Objects
    // in nlohmann::json compare without regard to key order.
    EXPECT_EQ(nlohmann::json::parse(sent[0]["sub_list"].get<std::string>()),
              SandboxClient::unordered(Json::array({kRestored})));
    // The store is asked with an empty object; pay_type is meant for the backend and is not passed
    // on.
    EXPECT_EQ(parsed(transactionIds->calls().at(0).msg), Json::object());

    const Json product = {{"pay_product_id", "com.palisk.demo.vip.weekly"}};
    // The first listed entry is handed back whole, as an engine would do with the user's choice,
    // and the store must receive it with nothing added or lost.
    auto restored = request(
        "restorePay", {{"mainOrder", "apple"}, {"transactionId", restorable[0]}, {"productInfo", product}});
    ASSERT_TRUE(restored.success) << restored.code << " " << restored.text.value_or("");
    EXPECT_EQ(parsed(transactionInfo->calls().at(0).msg), kRestored);
    const std::string subId = text(parsed(restored.text), "order_id");
    EXPECT_EQ(client.callerFields("/api/recharge/create/sub")[0], SandboxClient::unordered(product));
    // The new order's id fills the empty order_id from the store, and the empty payment becomes
    // 0.000000, while the extension stays empty.
    EXPECT_EQ(client.callerFields("/api/recharge/SubNotify/apple")[0],
              SandboxClient::unordered(paymentRecord(subId, "com.palisk.demo.vip.weekly", "", "0.000000")));
    EXPECT_EQ(order(subId)["status"], "paid");
    // As with a new subscription, a verified restore does not end in closeOrder.
    EXPECT_TRUE(closeOrder->calls().empty());
}

}  // namespace
