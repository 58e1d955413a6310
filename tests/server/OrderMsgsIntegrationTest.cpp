// The product, order and receipt-verification messages through the dispatcher and the real
// transport, against kivo-sandbox; the store's apple/closeOrder is a scripted handler.
#include <gtest/gtest.h>

#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/config/KivoSDK_Cofing.h"
#include "platform/foundation/PropertyList.h"
#include "tests/server/SandboxClient.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/TestJson.h"

using kivo::test::parsed;

using kivo::Json;
using kivo::OptText;
using kivo::test::EventBusRecorder;
using kivo::test::SandboxBackend;
using kivo::test::SandboxClient;
using kivo::test::ScriptedHandler;

namespace {

// Every SDK event the order handlers post.
constexpr int kOrderEvents[] = {10241, 10242, 10243, 10244, 10257, 10258, 10259, 10260, 10261};

// A missing key, a non-string value and a non-object all give "", so a malformed answer fails an
// expectation and does not throw a JSON exception out of the test.
std::string text(const Json& value, const char* key) {
    return value.is_object() && value.contains(key) && value[key].is_string() ? value[key].get<std::string>()
                                                                              : "";
}

// The text of a refused answer, as JSON: the backend's code in string form (a body with "code":500
// is expected as "500"), its msg unchanged, and the handler's own wording in sdk_msg.
Json status(const char* code, const char* msg, const std::string& sdkMsg) {
    return {{"code", code}, {"msg", msg}, {"sdk_msg", sdkMsg}};
}

class OrderMsgsIntegration : public testing::Test {
protected:
    void SetUp() override {
        // The close message goes through the facade, so the SDK runs (its server component probing
        // the sandbox) and the store's handler is a scripted one.
        client.startSdkWithOrderHandlers();
        // The ASSERT_ macros inside startSdkWithOrderHandlers() only return from that function, so
        // a failed start has to be noticed here before anything more is set up.
        if (HasFatalFailure()) return;
        closeOrder = ScriptedHandler::reg(
            "apple", "closeOrder", [](const OptText&, const OptText& msg, const kivo::CommiterPtr& commiter) {
                // Echoes the message back as the handler's callback, which gives the commit
                // recorder one commit for each close.
                commiter->commitCallbackMsg(msg);
            });
    }

    // A backend order for a product of the sandbox's catalogue.
    std::string createOrder(bool subscription, const char* sku) {
        const Json product = {{"pay_product_id", sku}, {"extension", "ext-1"}};
        auto answer =
            SandboxClient::deal("order", subscription ? "createSubOrder" : "createOrder", product.dump());
        // Fails the test without stopping it, since ASSERT_ macros need a function that returns
        // void; the printed code and text tell why the order was refused.
        EXPECT_TRUE(answer.success) << answer.code << " " << answer.text.value_or("");
        // Subscriptions answer their id under sub_id, yet the verification messages take it as
        // order_id.
        return text(parsed(answer.text), subscription ? "sub_id" : "order_id");
    }

    // Members are built in this order and destroyed in reverse, so the sandbox is there before the
    // recorders and goes last.
    SandboxClient client;
    EventBusRecorder events;
    kivo::test::CommitRecorder commits;
    std::shared_ptr<ScriptedHandler> closeOrder;
};

TEST_F(OrderMsgsIntegration, ProductListsPassTheQueryAndTheResultThrough) {
    // The keys must reach the backend just as the caller wrote them, channle_type included.
    const Json query = {{"channle_type", "appstore"}, {"server", "3"}};
    auto products = SandboxClient::deal("order", "getProduct", query.dump());
    ASSERT_TRUE(products.success) << products.text.value_or("");
    EXPECT_EQ(parsed(products.text)["product"][0]["pay_product_id"], "com.palisk.demo.gems60");
    // callerFields() has already removed the common parameters and the signature, so what is left
    // must equal the query; unordered() makes the key order irrelevant.
    EXPECT_EQ(client.callerFields("/api/recharge/create/getProduct")[0], SandboxClient::unordered(query));

    // An empty message counts as a request without parameters, unlike text that is not a JSON
    // object, and the backend sees no caller field.
    auto subs = SandboxClient::deal("order", "getSubProduct", "");
    ASSERT_TRUE(subs.success);
    EXPECT_EQ(parsed(subs.text)["product"][1]["pay_product_id"], "com.palisk.demo.vip.monthly");
    EXPECT_EQ(client.callerFields("/api/recharge/create/getSubProduct")[0], nlohmann::json::object());

    // Both lists fail alike, and post no event.
    for (const char* path : {"/api/recharge/create/getProduct", "/api/recharge/create/getSubProduct"}) {
        // HTTP status 200 with code 500 in the body: the refusal is read from the body, not from
        // the HTTP status.
        client.sandbox().script({path, 200, R"({"code":500,"msg":"维护中","result":{}})"});
    }
    for (const char* sub : {"getProduct", "getSubProduct"}) {
        SCOPED_TRACE(sub);
        auto refused = SandboxClient::deal("order", sub, "{}");
        EXPECT_EQ(refused.code, 30301);
        // Both lists share one sdk_msg, so the text alone does not tell which of them failed.
        EXPECT_EQ(parsed(refused.text), status("500", "维护中", "【苹果商品列表-失败】"));
    }
    for (int code : kOrderEvents) EXPECT_TRUE(events.withCode(code).empty()) << code;
}

TEST_F(OrderMsgsIntegration, OrderCreationAnswersTheOrderAndPostsItsEvents) {
    struct Case {
        const char* subOrder;
        const char* sku;
        const char* idKey;
        // The two rows use different event codes. The recorder is not cleared between them, so the
        // checks for exactly one event depend on that.
        int successEvent, refusedEvent;
        const char* successText;
        const char* failPrefix;
    } cases[] = {
        {"createOrder", "com.palisk.demo.gems300", "order_id", 10241, 10242,
         "【普通订单创建-成功】订单信息：", "【普通订单创建-失败】"},
        {"createSubOrder", "com.palisk.demo.vip.weekly", "sub_id", 10257, 10258,
         "【订阅订单创建-成功】订单信息：", "【订阅订单创建-失败】"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subOrder);
        auto created = SandboxClient::deal("order", c.subOrder, Json{{"pay_product_id", c.sku}}.dump());
        ASSERT_TRUE(created.success) << created.text.value_or("");
        EXPECT_FALSE(text(parsed(created.text), c.idKey).empty()) << *created.text;
        ASSERT_EQ(events.withCode(c.successEvent).size(), 1u);
        // The event text is a fixed prefix followed by the answer's text as it stands, so it is
        // compared with the raw string and not with parsed JSON.
        EXPECT_EQ(events.withCode(c.successEvent)[0].text, c.successText + *created.text);

        auto refused = SandboxClient::deal("order", c.subOrder, R"({"pay_product_id":"com.unknown"})");
        // Two codes are in play: the caller gets the SDK's 30301, while the backend's 21001
        // travels inside the JSON text, which the refusal event repeats.
        EXPECT_EQ(refused.code, 30301);
        EXPECT_EQ(parsed(refused.text), status("21001", "商品不存在", c.failPrefix));
        ASSERT_EQ(events.withCode(c.refusedEvent).size(), 1u);
        EXPECT_EQ(events.withCode(c.refusedEvent)[0].text, refused.text);
    }
    // A one-time product is no subscription.
    EXPECT_EQ(
        SandboxClient::deal("order", "createSubOrder", R"({"pay_product_id":"com.palisk.demo.gems60"})").code,
        30301);
}

// Follows one order from creation to closing. 0.99 times 1,000,000 is 990000, sent as text with
// six decimals. Each successful verification sends one apple/closeOrder message, so verifying the
// same order twice closes it twice.
TEST_F(OrderMsgsIntegration, VerificationSendsThePaymentInMillionthsAndClosesTheOrderOnce) {
    const std::string orderId = createOrder(false, "com.palisk.demo.gems60");
    // The payment is a JSON number here and text further down. _pay_state is an extra field that
    // must go through unchanged; it turns up as pay_state in the sandbox's order.
    const Json payment = {{"order_id", orderId},   {"sku_id", "com.palisk.demo.gems60"},
                          {"extension", "ext-1"},  {"payment", 0.99},
                          {"payment_code", "USD"}, {"receiptData", "TUlJYmFzZTY0"},
                          {"_pay_state", "leak"}};
    auto verified = SandboxClient::deal("orderVerify", "apple", payment.dump());
    ASSERT_TRUE(verified.success) << verified.text.value_or("");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(parsed(verified.text), (Json{{"verify_result", "1"}, {"order_id", orderId}}));

    // Copying the message and changing one field states the rule: the conversion touches nothing
    // but the payment.
    Json sent = payment;
    sent["payment"] = "990000.000000";
    EXPECT_EQ(client.callerFields("/api/recharge/notify/apple")[0], SandboxClient::unordered(sent));
    const Json orders = client.sandbox().state()["orders"];
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0]["status"], "paid");
    EXPECT_EQ(orders[0]["payment"], "990000.000000");
    EXPECT_EQ(orders[0]["pay_state"], "leak");

    ASSERT_EQ(events.withCode(10243).size(), 1u);
    EXPECT_EQ(events.withCode(10243)[0].text, "【苹果订单验证-成功】 订单号：" + orderId);
    ASSERT_EQ(closeOrder->calls().size(), 1u);
    // The close message holds the order id alone, not the receipt or the other payment fields.
    EXPECT_EQ(parsed(closeOrder->calls()[0].msg), (Json{{"order_id", orderId}}));
    // Its plain reply object answers nobody but the commit listeners.
    size_t closeCommits = 0;
    // Only the apple/closeOrder pair is counted, whatever else was committed; adding the bool adds
    // 0 or 1.
    for (const auto& commit : commits.commits()) {
        closeCommits += commit.mainOrder == "apple" && commit.subOrder == "closeOrder";
    }
    EXPECT_EQ(closeCommits, 1u);

    // A repeated verification is still a success for the backend: it closes again.
    Json asText = payment;
    asText["payment"] = "0.99";
    ASSERT_TRUE(SandboxClient::deal("orderVerify", "apple", asText.dump()).success);
    // Index 1 is the second request to this path. The text "0.99" ends up as the same string as
    // the number 0.99 did.
    EXPECT_EQ(client.callerFields("/api/recharge/notify/apple")[1]["payment"], "990000.000000");
    // The total over the test: one close from the first verification and one from this.
    EXPECT_EQ(closeOrder->calls().size(), 2u);
}

// Each row fixes how a refusal names its order: by the id sent, or as (null) when the message had
// no order_id. The orderVerify and subOrderVerify messages share the wording but post different
// events, 10244 and 10260.
TEST_F(OrderMsgsIntegration, RefusedVerificationsNameTheOrderAndCloseNothing) {
    struct Case {
        const char* mainOrder;
        Json args;
        const char* backendCode;
        const char* backendMsg;
        const char* named;
        int event;
    } cases[] = {
        {"orderVerify",
         {{"order_id", "KV-none"}, {"receiptData", "r"}},
         "21002",
         "订单不存在",
         "KV-none",
         10244},
        {"orderVerify", {{"receiptData", "r"}}, "20001", "参数缺失:order_id", "(null)", 10244},
        {"subOrderVerify",
         {{"order_id", "KS-none"}, {"receiptData", "r"}},
         "21002",
         "订单不存在",
         "KS-none",
         10260},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.dump());
        // Two rows expect event 10244; without this the second would find two of them and fail the
        // count.
        events.clear();
        // A missing order_id is not caught before sending: the request goes out, and it is the
        // backend that answers 20001.
        auto refused = SandboxClient::deal(c.mainOrder, "apple", c.args.dump());
        EXPECT_EQ(refused.code, 30301);
        const std::string prefix = std::string("【苹果订单验证-失败】 订单号：") + c.named;
        EXPECT_EQ(parsed(refused.text), status(c.backendCode, c.backendMsg, prefix));
        ASSERT_EQ(events.withCode(c.event).size(), 1u);
        EXPECT_EQ(events.withCode(c.event)[0].text, refused.text);
        // An absent payment is sent as zero.
        EXPECT_EQ(client.sandbox()
                      .requests(std::string(c.mainOrder) == "orderVerify" ? "/api/recharge/notify/apple"
                                                                          : "/api/recharge/SubNotify/apple")
                      .back()["fields"]["payment"],
                  "0.000000");
    }
    // A refused receipt of a real order.
    const std::string orderId = createOrder(false, "com.palisk.demo.gems60");
    // The order exists this time, so the backend gets as far as the receipt and answers 21003
    // instead of 21002.
    auto badReceipt = SandboxClient::deal("orderVerify", "apple",
                                          Json{{"order_id", orderId}, {"receiptData", "invalid"}}.dump());
    EXPECT_EQ(parsed(badReceipt.text)["code"], "21003");
    // Looks back over all the refusals above, since the recorded calls are not cleared between
    // rows.
    EXPECT_TRUE(closeOrder->calls().empty());
}

TEST_F(OrderMsgsIntegration, SubscriptionVerificationAnswersButClosesNothing) {
    const std::string subId = createOrder(true, "com.palisk.demo.vip.monthly");
    const Json payment = {{"order_id", subId},
                          {"sku_id", "com.palisk.demo.vip.monthly"},
                          {"payment", "4.99"},
                          {"receiptData", "c3Vi"}};
    auto verified = SandboxClient::deal("subOrderVerify", "apple", payment.dump());
    ASSERT_TRUE(verified.success) << verified.text.value_or("");
    EXPECT_EQ(parsed(verified.text), (Json{{"verify_result", "1"}, {"order_id", subId}}));
    EXPECT_EQ(client.callerFields("/api/recharge/SubNotify/apple")[0]["payment"], "4990000.000000");
    ASSERT_EQ(events.withCode(10259).size(), 1u);
    EXPECT_EQ(events.withCode(10259)[0].text, "【苹果订单验证-成功】 订单号：" + subId);
    EXPECT_TRUE(events.withCode(10243).empty());
    EXPECT_TRUE(closeOrder->calls().empty());
}

// The code in the body decides alone. Code 1 is refused even with verify_result "1" beside it, and
// code 200 is accepted even with "0".
TEST_F(OrderMsgsIntegration, OnlyCode200Verifies) {
    const std::string orderId = createOrder(false, "com.palisk.demo.gems60");
    // A backend that says 1 (the trace service's success) has not verified anything.
    client.sandbox().script(
        {"/api/recharge/notify/apple", 200,
         R"({"code":1,"msg":"ok","result":{"verify_result":"1"},"timestamp":1767225600})"});
    auto one = SandboxClient::deal("orderVerify", "apple", Json{{"order_id", orderId}}.dump());
    EXPECT_EQ(one.code, 30301);
    EXPECT_EQ(parsed(one.text), status("1", "ok", "【苹果订单验证-失败】 订单号：" + orderId));

    // And 200 verifies whatever the result says.
    client.sandbox().script(
        {"/api/recharge/notify/apple", 200,
         R"({"code":200,"msg":"ok","result":{"verify_result":"0"},"timestamp":1767225600})"});
    auto ok = SandboxClient::deal("orderVerify", "apple", Json{{"order_id", orderId}}.dump());
    // The "1" in the answer is set by the handler and not copied: the backend sent "0" here.
    EXPECT_EQ(parsed(ok.text), (Json{{"verify_result", "1"}, {"order_id", orderId}}));
    // The single close belongs to the second reply; the refused one before it added none.
    EXPECT_EQ(closeOrder->calls().size(), 1u);
}

TEST_F(OrderMsgsIntegration, VerifyRestoreAnswersTheRestorableListOr30305) {
    // One subscription and one one-time product go in. Only the subscription, transaction 1001,
    // comes back as restorable, so the list below has one entry and not two.
    const Json restore = {{"sub_list", Json::array({{{"sku_id", "com.palisk.demo.vip.weekly"},
                                                     {"original_transaction_id", "1000"},
                                                     {"transaction_id", "1001"}},
                                                    {{"sku_id", "com.palisk.demo.gems60"},
                                                     {"original_transaction_id", "2000"},
                                                     {"transaction_id", "2001"}}})},
                          {"pay_type", 2}};
    auto listed = SandboxClient::deal("order", "verifyRestore", restore.dump());
    ASSERT_TRUE(listed.success) << listed.text.value_or("");
    Json result = parsed(listed.text);
    ASSERT_EQ(result["sub_list"].size(), 1u);
    EXPECT_EQ(result["sub_list"][0]["transaction_id"], "1001");
    // Sent as the number 2, answered as text.
    EXPECT_EQ(result["pay_type"], "2");
    ASSERT_EQ(events.withCode(10261).size(), 1u);
    EXPECT_EQ(events.withCode(10261)[0].text, "【查询可恢复购买列表成功】 票据信息：" + *listed.text);

    // An empty object is a well-formed message, so it is sent and the backend reports the missing
    // sub_list.
    auto refused = SandboxClient::deal("order", "verifyRestore", "{}");
    EXPECT_EQ(refused.code, 30301);
    EXPECT_EQ(parsed(refused.text), status("20001", "参数缺失:sub_list", "【查询可恢复购买列表失败】"));

    // A success without a result object is refused with the plain text.
    for (const char* member : {R"("result":[])", R"("result":"")", R"("result":null)"}) {
        SCOPED_TRACE(member);
        // Code 200 is not enough for this message, since the list itself is the answer: an array,
        // a text or a null in place of the result object fails it.
        client.sandbox().script({"/api/recharge/SubNotify/verifyRestore", 200,
                                 std::string(R"({"code":200,"msg":"success",)") + member + "}"});
        auto blank = SandboxClient::deal("order", "verifyRestore", restore.dump());
        EXPECT_FALSE(blank.success);
        EXPECT_EQ(blank.code, 30305);
        // The text is a plain phrase here, not the JSON of code, msg and sdk_msg used for
        // refusals, so it is compared unparsed.
        EXPECT_EQ(blank.text, "【查询可恢复购买列表失败】");
    }
    // Still the one event from the first request; neither the refusal nor the blank results added
    // any.
    EXPECT_EQ(events.withCode(10261).size(), 1u);
}

// A broken connection is kept apart from a refusal: code 30001 instead of 30301, plain text
// instead of JSON, and no event, not even the failure ones such as 10242 and 10244.
TEST_F(OrderMsgsIntegration, TransportFailuresAnswer30001WithEachHandlersTextAndNoEvent) {
    struct Case {
        const char* mainOrder;
        const char* subOrder;
        const char* path;
        const char* prefix;
    } cases[] = {
        {"order", "getProduct", "/api/recharge/create/getProduct",
         "【苹果商品列表-失败】请求服务端异常。 reason:"},
        {"order", "getSubProduct", "/api/recharge/create/getSubProduct",
         "【苹果商品列表-失败】请求服务端异常。 reason:"},
        {"order", "createOrder", "/api/recharge/create", "【普通订单创建-失败】请求服务端异常。 reason:"},
        {"order", "createSubOrder", "/api/recharge/create/sub",
         "【订阅订单创建-失败】请求服务端异常。 reason:"},
        {"order", "verifyRestore", "/api/recharge/SubNotify/verifyRestore",
         "【查询可恢复购买列表异常】请求服务端异常。 error_msg:"},
        {"orderVerify", "apple", "/api/recharge/notify/apple", "【苹果订单验证】请求服务端异常。 error_msg:"},
        {"subOrderVerify", "apple", "/api/recharge/SubNotify/apple",
         "【苹果订单验证】请求服务端异常。 error_msg:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mainOrder) + "/" + c.subOrder);
        // The connection drops mid-answer: a transport failure, whichever base URL the probing picks.
        SandboxBackend::Script drop;
        drop.path = c.path;
        drop.drop = true;
        client.sandbox().script(drop);
        // One message serves every row because it only has to be a JSON object; no complete reply
        // arrives, so its fields do not matter.
        auto answer = SandboxClient::deal(c.mainOrder, c.subOrder, R"({"order_id":"KV1"})");
        EXPECT_EQ(answer.code, 30001);
        // rfind(x, 0) == 0 means "starts with". Only the start is fixed, as the detail after it
        // comes from the transport.
        EXPECT_EQ(answer.text->rfind(std::string(c.prefix) + "【Http】【请求失败】", 0), 0u) << *answer.text;
    }
    for (int code : kOrderEvents) EXPECT_TRUE(events.withCode(code).empty()) << code;
    EXPECT_TRUE(closeOrder->calls().empty());
}

}  // namespace
