/*
 * Sends custom and purchase events through the fixture's handlers and checks both ends of the
 * path: the reply that comes back and the entry the simulated client keeps in its journal. Each
 * message goes through send(), its single reply is compared by expectAnswer(), and details() then
 * shows what reached the client. No test here calls start(), so events are handled on a client
 * that has not been started.
 */
#include "tests/adapters/AdaptersTestSupport.h"
#include "tests/adapters/facebook/FacebookTestSupport.h"

using kivo::Json;
using kivo::test::expectAnswer;

namespace {

class FacebookEvents : public kivo::test::FacebookFixture {};

// One text serves both refusals, so the reply does not tell which of the two rules a name broke.
const char* const kNameRule =
    "1、可能包含purchase "
    "2、可能包含分隔符-。上述事件不得从自定义接口进行上报，如需埋购买事件，请与SDK组技术对接";

// The purchase rule is a case-sensitive search anywhere in the name: Purchase_done passes while
// first_purchase is refused. A key that is empty, absent or not a text gets 10102, and text that
// does not parse gets 10101.
TEST_F(FacebookEvents, CustomEventNameRules) {
    struct Case {
        kivo::OptText msg;
        int code;  // 0: reported
        const char* text;
    } cases[] = {
        {R"({"event_key":"Purchase_done","level":"3"})", 0, "facebook 自定义事件Purchase_done上报成功"},
        {R"({"event_key":"level_up"})", 0, "facebook 自定义事件level_up上报成功"},
        {R"({"event_key":"first_purchase"})", 60106, kNameRule},
        {R"({"event_key":"purchase"})", 60106, kNameRule},
        {R"({"event_key":"level-up"})", 60106, kNameRule},
        {R"({"event_key":"-"})", 60106, kNameRule},
        {R"({"event_key":""})", 10102, "自定义事件key为空"},
        {R"({"event_key":7})", 10102, "自定义事件key为空"},
        {R"({"level":"3"})", 10102, "自定义事件key为空"},
        {"{event_key", 10101, "参数格式有误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.msg.value_or(""));
        expectAnswer(send("customEvent", c.msg), c.code, c.text);
    }
    // Only the two allowed names reached the client, each with the whole message and the user stamp.
    auto logged = details("logEvent");
    // Asserted rather than expected, because the next line indexes the vector.
    ASSERT_EQ(logged.size(), 2u);
    const std::string first = logged[0];
    ASSERT_EQ(first.rfind("Purchase_done ", 0), 0u);
    // A detail is the event name, one space, then the parameters as JSON, so everything after the
    // first space can be parsed.
    Json params = Json::parse(first.substr(first.find(' ') + 1));
    EXPECT_EQ(params.value("event_key", ""), "Purchase_done");
    EXPECT_EQ(params.value("level", ""), "3");
    for (const char* key : {"uid", "nation", "ar_time_date"}) EXPECT_TRUE(params.contains(key)) << key;
}

// Revenue may arrive as a text or a number. When it is absent or not numeric the purchase is still
// reported with amount 0: revenue "abc" with USD is logged as "0 USD" and answers success.
TEST_F(FacebookEvents, PurchaseEventLogsAmountCurrencyAndParameters) {
    struct Case {
        Json args;
        const char* amount;
    } cases[] = {
        {{{"revenue", "4.99"}, {"currency", "USD"}, {"order", "A1"}}, "4.99"},
        {{{"revenue", 12}, {"currency", "EUR"}}, "12"},
        {{{"currency", "JPY"}}, "0"},
        {{{"revenue", "abc"}, {"currency", "USD"}}, "0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        expectAnswer(send("purchaseEvent", c.args), 0, "购买事件上报成功");
    }
    auto logged = details("logPurchase");
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_EQ(logged[0].rfind("4.99 USD ", 0), 0u) << logged[0];
    Json params = Json::parse(logged[0].substr(std::string("4.99 USD ").size()));
    EXPECT_EQ(params.value("order", ""), "A1");
    EXPECT_TRUE(params.contains("uid"));
    EXPECT_EQ(logged[1].rfind("12 EUR ", 0), 0u) << logged[1];
    EXPECT_EQ(logged[2].rfind("0 JPY ", 0), 0u) << logged[2];
    EXPECT_EQ(logged[3].rfind("0 USD ", 0), 0u) << logged[3];

    expectAnswer(send("purchaseEvent", kivo::OptText("not json")), 10101, "参数格式有误");
}

TEST_F(FacebookEvents, ClientExceptionsBecomeFailures) {
    // A raised exception is used up by one call, so it is armed again before the second event, and
    // the last boss event succeeds without any reset.
    client->raiseOnNextCall("currency is not ISO 4217");
    expectAnswer(send("purchaseEvent", Json{{"revenue", 1}, {"currency", "??"}}), 60105,
                 "facebook 购买事件上报失败,reason：currency is not ISO 4217");
    client->raiseOnNextCall("too many parameters");
    expectAnswer(send("customEvent", Json{{"event_key", "boss"}}), 60106,
                 "facebook 自定义事件boss上报失败,reason：too many parameters");
    // Events are handed to the client even before it was started.
    EXPECT_FALSE(KivoSDK_Facebook_Processor::isInitialised());
    expectAnswer(send("customEvent", Json{{"event_key", "boss"}}), 0, "facebook 自定义事件boss上报成功");
}

}  // namespace
