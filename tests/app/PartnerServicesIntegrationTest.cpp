// Analytics, attribution and the account centre end to end: palisk with the console engine on the
// sample bundle (its GoogleService-Info.plist, AppsFlyer.plist and settings).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "platform/foundation/PropertyList.h"
#include "tests/app/PaliskSession.h"
#include "tests/support/SandboxBackend.h"

using kivo::Json;
using kivo::test::EngineLine;
using kivo::test::requestLine;
using kivo::test::SandboxBackend;

namespace {

// Keyed by callbackId, so a second answer to the same call replaces the first here, where
// answersById() would fail the test. The message of a receipt has to be a JSON object, since
// value() throws on anything else.
std::map<std::string, Json> answers(const std::vector<EngineLine>& lines) {
    std::map<std::string, Json> out;
    for (const auto& line : lines) {
        if (line.method == "ReceivePlatformReceipt") out[line.message.value("callbackId", "")] = line.message;
    }
    return out;
}

// The link travels as JSON text in the message's msg field, one level deeper than the message
// itself, hence another parse. Text that does not parse still adds a discarded value, so it counts
// in size().
std::vector<Json> deepLinks(const std::vector<EngineLine>& lines) {
    std::vector<Json> out;
    for (const auto& line : lines) {
        if (line.method == "onRecKivoPhoneMsg" && line.message.value("mainOrder", "") == "kivo" &&
            line.message.value("subOrder", "") == "deepLink")
            out.push_back(Json::parse(line.message.value("msg", ""), nullptr, false));
    }
    return out;
}

// The prefix may stand anywhere in a line, whatever the log puts before it; the result is the text
// after its first occurrence. A line that ends with the prefix gives an empty string, so size()
// still counts matching lines.
std::vector<std::string> linesStartingWith(const std::string& text, const std::string& prefix) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(prefix);
        if (at != std::string::npos) out.push_back(line.substr(at + prefix.size()));
    }
    return out;
}

TEST(PartnerServices, ConsentStartsFirebaseAndAppsFlyerAndTheirEventsFlow) {
    // The whole session is written ahead as standard input, so its order is the scenario: start
    // the SDK, advance the manual clock by 3, open the link, then send the two events as calls 2
    // and 3.
    auto result = kivo::test::runPalisk(
        requestLine("kivo", "initSDK", 0, Json::object()) + ":advance 3\n" +
            ":openurl palisk-demo://open?deep_link_value=shop&campaign=winter\n" +
            requestLine("kivo", "thirdPurchaseEvent", 2,
                        {{"mainOrder", "appsflyer"},
                         {"eventValue",
                          {{"revenue", "4.99"},
                           {"currency", "USD"},
                           {"kivo_order_id", "K1"},
                           {"goods_id", "gem_500"},
                           {"app_order_id", "A2"}}}}) +
            requestLine("kivo", "thirdCustomEvent", 3,
                        {{"mainOrder", "firebase"}, {"eventValue", {{"event_key", "tutorial_done"}}}}) +
            ":wait\n",
        {"--manual-clock"});
    // Lines that are not JSON objects are passed over, whereas engineLines() would report them as
    // failures.
    std::vector<EngineLine> lines;
    for (const auto& text : result.stdoutLines) {
        Json line = Json::parse(text, nullptr, false);
        if (line.is_object())
            lines.push_back({line.value("object", ""), line.value("method", ""),
                             Json::parse(line.value("message", ""), nullptr, false)});
    }
    const std::string& log = result.stderrText;

    // Both clients were started by the consent form's end.
    EXPECT_EQ(linesStartingWith(log, "Firebase: configure").size(), 1u) << log;
    EXPECT_EQ(linesStartingWith(log, "AppsFlyer: start").size(), 1u) << log;
    EXPECT_EQ(linesStartingWith(log, "AppTracking: requestTrackingAuthorization").size(), 1u) << log;

    auto got = answers(lines);
    // Asserted before the lookup, because operator[] on a missing identifier would insert a null
    // answer.
    ASSERT_TRUE(got.count("2")) << log;
    EXPECT_EQ(got["2"],
              (Json{{"code", "0"}, {"callbackId", "2"}, {"content", "appsflyer 购买事件上报成功"}}));
    ASSERT_TRUE(got.count("3"));
    EXPECT_EQ(got["3"]["content"], "Firebase 自定义事件tutorial_done上报成功");

    // The prefix ends with a space, so what is left of the line is the JSON text of the event's
    // values.
    auto purchases = linesStartingWith(log, "AppsFlyer: logEvent af_purchase ");
    ASSERT_EQ(purchases.size(), 1u) << log;
    Json values = Json::parse(purchases[0], nullptr, false);
    EXPECT_EQ(values.value("af_revenue", ""), "4.99");
    // af_content is itself a string of JSON inside those values. The four keys need only be
    // present; kivo_param_3 must also carry the goods_id sent above, gem_500.
    Json content = Json::parse(values.value("af_content", ""), nullptr, false);
    for (const char* key : {"kivo_param_1", "kivo_param_2", "kivo_param_3", "kivo_param_4"}) {
        EXPECT_TRUE(content.contains(key)) << key << " " << content;
    }
    EXPECT_EQ(content.value("kivo_param_3", ""), "gem_500");

    // The bundle's conversion data, then the opened link.
    auto links = deepLinks(lines);
    ASSERT_EQ(links.size(), 2u) << log;
    EXPECT_EQ(links[0].value("af_status", ""), "Non-organic");
    // Comparing the whole object also rules out extra keys: the link's query gives these two and
    // nothing else.
    EXPECT_EQ(links[1], (Json{{"deep_link_value", "shop"}, {"campaign", "winter"}}));
}

class AccountCentreThroughPalisk : public ::testing::Test {
protected:
    void SetUp() override {
        sandbox = kivo::test::startSandboxForBundle([](Json& config) {
            config["KivoSDK_KivoAcc"] = {
                {"App_Id", "acc-7"}, {"App_Secret", kSecret}, {"KivoAcc_Url", "http://127.0.0.1:1/kivoacc"}};
        });
    }

    // kivo/initSDK starts the account centre; kivo/userLogin opens its page, then what follows.
    std::pair<std::map<std::string, Json>, std::string> login(const std::string& then) {
        // The text in then must end with a newline, or :wait would join its last command. This run
        // has no manual clock.
        auto result = kivo::test::runPalisk(requestLine("kivo", "initSDK", 0, Json::object()) +
                                            requestLine("kivo", "userLogin", 1, {{"mainOrder", "kivoacc"}}) +
                                            then + ":wait\n");
        std::vector<EngineLine> lines;
        for (const auto& text : result.stdoutLines) {
            Json line = Json::parse(text, nullptr, false);
            if (line.is_object())
                lines.push_back({line.value("object", ""), line.value("method", ""),
                                 Json::parse(line.value("message", ""), nullptr, false)});
        }
        return {answers(lines), result.stderrText};
    }

    // One constant serves both the configuration and the log search, so the two cannot drift
    // apart.
    static constexpr const char* kSecret = "palisk-e2e-acc-secret";
    std::unique_ptr<SandboxBackend> sandbox;
};

TEST_F(AccountCentreThroughPalisk, TheResultAddressCompletesTheLogin) {
    // Percent-encoded JSON: web_code 1, and under data.result the token kv-e2e and uid k-9. The
    // adjacent literals join into one string, which completes the escapes cut at their ends.
    const std::string result =
        "%7B%22web_code%22%3A1%2C%22data%22%3A%7B%22result%22%3A%7B%22token%22%3A%22kv-e2e%22%2C%22uid%22%3A%"
        "22k-9%"
        "22%7D%7D%7D";
    auto [got, log] = login(":openurl palisk-demo://kivoacc?kivoacc_login=" + result + "\n");
    ASSERT_TRUE(got.count("1")) << log;
    ASSERT_EQ(got["1"]["code"], "0") << got["1"];
    Json user = Json::parse(got["1"]["content"].get<std::string>(), nullptr, false);
    EXPECT_FALSE(user.value("user_id", "").empty()) << user;
    Json fields = sandbox->requests("/api/user/account/kivoLogin");
    ASSERT_EQ(fields.size(), 1u);
    // The token from the link must reach the backend unchanged, in a single kivoLogin request,
    // with one ordinary login request besides.
    EXPECT_EQ(fields[0]["fields"].value("token", ""), "kv-e2e");
    EXPECT_EQ(sandbox->requests("/api/user/login").size(), 1u);
    // The log may hold neither the account secret nor an address with a ?data= query.
    EXPECT_EQ(log.find(kSecret), std::string::npos);
    EXPECT_EQ(log.find("?data="), std::string::npos);
}

TEST_F(AccountCentreThroughPalisk, ClosingTheBrowserFailsTheLoginWith40703) {
    auto [got, log] = login(":app closebrowser\n");
    ASSERT_TRUE(got.count("1")) << log;
    EXPECT_EQ(got["1"]["code"], "40703");
    EXPECT_EQ(got["1"]["content"], "Safir界面点击完成");
    // Without a result address there is no token to exchange, so the backend must see no kivoLogin
    // request.
    EXPECT_TRUE(sandbox->requests("/api/user/account/kivoLogin").empty());
}

}  // namespace
