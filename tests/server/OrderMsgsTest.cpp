/*
 * Checks the order message handlers without a backend. Each handler is created by class name from
 * the registry and then examined on its own: the message names, path and service it stands for,
 * its answer to a malformed message, the parameters it would send, and its treatment of a reply.
 * Replies are built by hand and passed to the request's answerReply(), which answers a recording
 * commiter and posts the SDK events. The tests read both as soon as the call returns, without
 * waiting.
 */
#include <gtest/gtest.h>

#include "core/tools/ClassRegistry.h"
#include "server/KivoSDK_Order_Msgs.h"
#include "server/KivoSDK_PhpApi_Api.h"
#include "server/KivoSDK_PhpApi_Reponse.h"
#include "tests/support/Recorders.h"

using kivo::Json;
using kivo::OptText;
using kivo::ReceiptVerifyDealer;
using kivo::test::EventBusRecorder;
using kivo::test::RecordingCommiter;

namespace {

// The order matters: the first test pairs entry i with row i of its table, so both must be changed
// together.
const char* const kClasses[] = {
    "KivoSDK_Order_Msg_order_getProduct",     "KivoSDK_Order_Msg_order_getSubProduct",
    "KivoSDK_Order_Msg_order_createOrder",    "KivoSDK_Order_Msg_order_createSubOrder",
    "KivoSDK_Order_Msg_order_verifyRestore",  "KivoSDK_order_Msg_orderVerify_apple",
    "KivoSDK_order_Msg_subOrderVerify_apple",
};

// The first test asserts that the result is not null for every name in kClasses.
std::shared_ptr<kivo::OrderMsgDealer> dealer(const std::string& className) {
    return kivo::ClassRegistry::shared().createAs<kivo::OrderMsgDealer>(className);
}

TEST(OrderMsgs, EachMessageHasItsHandlerClassAndPayServicePath) {
    struct Case {
        const char* mainOrder;
        const char* subOrder;
        const char* path;
    };
    const Case cases[] = {
        {"order", "getProduct", "/api/recharge/create/getProduct"},
        {"order", "getSubProduct", "/api/recharge/create/getSubProduct"},
        {"order", "createOrder", "/api/recharge/create"},
        {"order", "createSubOrder", "/api/recharge/create/sub"},
        {"order", "verifyRestore", "/api/recharge/SubNotify/verifyRestore"},
        {"orderVerify", "apple", "/api/recharge/notify/apple"},
        {"subOrderVerify", "apple", "/api/recharge/SubNotify/apple"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(kClasses[i]);
        auto d = dealer(kClasses[i]);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->p_getMainOrderStr(), c.mainOrder);
        EXPECT_EQ(d->p_getSubOrderStr(), c.subOrder);
        // The request holds a key for the endpoint; getHttpApi() turns it into the path compared
        // here.
        EXPECT_EQ(KivoSDK_PhpApi_Api::getHttpApi(d->request().api), c.path);
        EXPECT_EQ(d->request().service, ESeviceType::payUrl);
        EXPECT_EQ(d->request().refusedCode, 30301);
    }
}

TEST(OrderMsgs, MessagesThatAreNotAnObjectAnswer10101AndSendNothing) {
    for (const char* className : kClasses) {
        // Three ways to be wrong: not JSON at all, valid JSON of another type, and an object cut
        // off before its value.
        for (const char* msg : {"word", "[1,2]", "{\"order_id\":"}) {
            SCOPED_TRACE(std::string(className) + " " + msg);
            auto commiter = std::make_shared<RecordingCommiter>();
            // Calls the handler directly, past the dispatcher, and reads the answers at once, so
            // the rejection has to come before any asynchronous work.
            dealer(className)->p_dealMsgWithSubOrder(std::nullopt, std::string(msg), commiter);
            auto answers = commiter->answers();
            ASSERT_EQ(answers.size(), 1u);
            EXPECT_FALSE(answers[0].success);
            EXPECT_EQ(answers[0].code, 10101);
            EXPECT_EQ(answers[0].text, "参数格式有误");
        }
    }
}

TEST(OrderMsgs, PaymentIsSentInMillionthsAndNothingElseChanges) {
    struct Case {
        // Keeps two inputs apart: nullopt leaves the key out of the message, while Json(nullptr)
        // puts it in with a null value.
        std::optional<Json> payment;
        const char* want;
    };
    // Text is read as a leading number: spaces before it are skipped and what follows is ignored,
    // so " 4.99 USD" counts as 4.99. Text without a finite number, null and arrays give zero; true
    // counts as 1.
    const Case cases[] = {
        {Json(0.99), "990000.000000"},
        {Json("0.99"), "990000.000000"},
        {std::nullopt, "0.000000"},
        {Json(5), "5000000.000000"},
        {Json(" 4.99 USD"), "4990000.000000"},
        {Json("-1.5"), "-1500000.000000"},
        {Json(".5"), "500000.000000"},
        {Json("abc"), "0.000000"},
        {Json(""), "0.000000"},
        {Json("inf"), "0.000000"},
        {Json(nullptr), "0.000000"},
        {Json::array({1}), "0.000000"},
        {Json(true), "1000000.000000"},
    };
    for (const Case& c : cases) {
        Json args = {{"order_id", "KV1"}, {"receiptData", "r+/="}, {"_pay_state", "leak"}};
        if (c.payment) args["payment"] = *c.payment;
        SCOPED_TRACE(args.dump());
        const Json before = args;
        Json params = ReceiptVerifyDealer::paramsWithPaymentInMillionths(args);
        // The caller's message must not be altered by the conversion.
        EXPECT_EQ(args, before);
        EXPECT_EQ(params["payment"], c.want);
        // With the payment taken out on both sides the rest must be equal, receipt text and
        // _pay_state included.
        params.erase("payment");
        Json rest = before;
        rest.erase("payment");
        EXPECT_EQ(params, rest);
    }
}

TEST(OrderMsgs, VerificationRepliesNameTheOrderAsThePaymentAnswerHadIt) {
    auto verify =
        std::dynamic_pointer_cast<ReceiptVerifyDealer>(dealer("KivoSDK_order_Msg_orderVerify_apple"));
    ASSERT_TRUE(verify);
    EventBusRecorder events;
    struct Case {
        std::optional<Json> orderId;
        // The value put in the answer keeps its JSON type: 42 stays a number there but reads "42"
        // in the event text. A missing id becomes "" in the answer and (null) in the text.
        Json answered;
        const char* named;
    };
    const Case cases[] = {
        {Json("KV9"), Json("KV9"), "KV9"},
        {std::nullopt, Json(""), "(null)"},
        {Json(42), Json(42), "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        events.clear();
        // The order id is bound to the request here, as the replies below do not contain one.
        const kivo::BackendRequest request = verify->requestForOrder(c.orderId);
        auto ok = std::make_shared<RecordingCommiter>();
        request.answerReply(
            KivoSDK_PhpApi_Reponse(Json{{"code", 200}, {"result", {{"verify_result", "0"}}}}, "u"), ok);
        ASSERT_EQ(ok->answers().size(), 1u);
        EXPECT_EQ(Json::parse(*ok->answers()[0].text),
                  (Json{{"verify_result", "1"}, {"order_id", c.answered}}));
        ASSERT_EQ(events.withCode(10243).size(), 1u);
        EXPECT_EQ(events.withCode(10243)[0].text, std::string("【苹果订单验证-成功】 订单号：") + c.named);

        auto refused = std::make_shared<RecordingCommiter>();
        request.answerReply(KivoSDK_PhpApi_Reponse(Json{{"code", 21002}, {"msg", "no"}}, "u"), refused);
        EXPECT_EQ(refused->answers()[0].code, 30301);
        EXPECT_EQ(Json::parse(*refused->answers()[0].text)["sdk_msg"],
                  std::string("【苹果订单验证-失败】 订单号：") + c.named);
        ASSERT_EQ(events.withCode(10244).size(), 1u);
        // On refusal the event repeats the answer's JSON, whereas on success it has a sentence of
        // its own.
        EXPECT_EQ(events.withCode(10244)[0].text, refused->answers()[0].text);
    }
}

}  // namespace
