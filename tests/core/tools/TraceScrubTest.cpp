/*
 * Checks how secrets are masked in texts bound for a trace. One entry point takes an argument with
 * its subOrder, one takes a whole text, and one takes a parsed value. The tests run tables of
 * input and expected output, and pin both sides: what must be masked and what must stay readable.
 */
#include "core/tools/TraceScrub.h"

#include <gtest/gtest.h>

using kivo::OptText;

namespace {

// The forced login's argument is the session token itself, not JSON.
TEST(TraceScrub, AnArgumentThatIsACredentialNeverReachesATrace) {
    // The subOrder decides: for kivoServiceLogin the whole argument is masked, JSON or not, while
    // for tokenVerify a plain text passes and only a JSON member named token is masked. Empty
    // stays empty and null stays null, so a trace still shows that there was no argument.
    struct Case {
        OptText arg;
        OptText subOrder;
        OptText want;
    } cases[] = {
        {"sess-7f3a", "kivoServiceLogin", "******"},
        {R"({"a":1})", "kivoServiceLogin", "******"},
        {"", "kivoServiceLogin", ""},
        {std::nullopt, "kivoServiceLogin", std::nullopt},
        {"sess-7f3a", "tokenVerify", "sess-7f3a"},
        {R"({"token":"sess-7f3a"})", "tokenVerify", R"({  "token" : "******"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kivo::orNull(c.arg) + " " + kivo::orNull(c.subOrder));
        EXPECT_EQ(kivo::scrubArgumentForTrace(c.arg, c.subOrder), c.want);
    }

    // The engine's raw request names the message beside its argument.
    const OptText raw = kivo::scrubForTrace(std::string(
        R"({"mainOrder":"user","subOrder":"kivoServiceLogin","callbackId":"5","args":"sess-7f3a"})"));
    // Stops the test here when nothing came back, since the next lines dereference raw.
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->find("sess-7f3a"), std::string::npos) << *raw;
    // The subOrder must survive, or the trace would no longer say which message it was.
    EXPECT_NE(raw->find("kivoServiceLogin"), std::string::npos) << *raw;
}

TEST(TraceScrub, SecretsByNameInAnyCaseAddressesAndPhoneCodes) {
    struct Case {
        const char* label;
        std::string text;
        std::string want;  // JSON compared parsed when it parses, else as text
    };
    // A name counts when it ends in a secret word, whatever its case: identityToken is masked,
    // tokenCount is not. A code is masked with a mobile beside it in the same object; in the
    // result row the mobile sits one level down, in data, and 30304 stays.
    const Case cases[] = {
        {"whole names and suffixes in any case",
         R"({"Token":"a","account_token":"b","identityToken":"c","PASSWORD":"d","userPassword":"e","App_Secret":"f",)"
         R"("signature":"g","salt":"h","authorizationCode":"i","code":200,"msg":"ok"})",
         R"({"Token":"******","account_token":"******","identityToken":"******","PASSWORD":"******",)"
         R"("userPassword":"******","App_Secret":"******","signature":"******","salt":"******",)"
         R"("authorizationCode":"******","code":200,"msg":"ok"})"},
        {"receipts under any case or prefix", R"({"appleReceiptData":"MII","receiptdata":"MII"})",
         R"({"appleReceiptData":"苹果支付-收据字段太多不进入统计","receiptdata":"苹果支付-收据字段太多不进入统计"})"},
        {"names that only contain a secret word stay", R"({"tokenCount":3,"saltire":"x","signed":true})",
         R"({"tokenCount":3,"saltire":"x","signed":true})"},
        {"query parameters of an address in a value",
         R"({"url":"https://h/cb?a=1&access_token=abc&Client_Secret=s#id_token=j","note":"x?token=&y=1"})",
         R"({"url":"https://h/cb?a=1&access_token=******&Client_Secret=******#id_token=******",)"
         R"("note":"x?token=&y=1"})"},
        {"address in a plain text", "open https://h/p?sig=1&refresh_token=r1 now",
         "open https://h/p?sig=1&refresh_token=****** now"},
        {"phone code beside the number, image code anywhere",
         R"({"mobile":"13800000000","code":"123456","img_code":"AB12","img_key":"ik1"})",
         R"({"mobile":"13800000000","code":"******","img_code":"******","img_key":"ik1"})"},
        {"a result code stays readable",
         R"({"code":30304,"msg":"验证码错误","data":{"mobile":"138","expire":300}})",
         R"({"code":30304,"msg":"验证码错误","data":{"mobile":"138","expire":300}})"},
        {"JSON after a prefix",
         "【SDK_To_Engine_Msg】【user-login】\n 【param】{\"account_token\":\"t\",\"uid\":\"7\"}",
         "【SDK_To_Engine_Msg】【user-login】\n 【param】{  \"account_token\" : \"******\",  \"uid\" : "
         "\"7\"}"},
        {"JSON inside a value", R"({"args":"{\"Password\":\"p\"}"})",
         R"({"args":"{  \"Password\" : \"******\"}"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const OptText got = kivo::scrubForTrace(c.text);
        ASSERT_TRUE(got);
        auto gotJson = kivo::Json::parse(*got, nullptr, false);
        auto wantJson = kivo::Json::parse(c.want, nullptr, false);
        // Parsed comparison ignores the spacing that scrubbing adds around names and values.
        // Expected texts that are not JSON as a whole, such as those with a prefix, are compared
        // exactly, spacing included. JSON inside a string value is exact too, because its spacing
        // is part of that string.
        if (!wantJson.is_discarded()) {
            EXPECT_EQ(gotJson, wantJson) << *got;
        } else {
            EXPECT_EQ(*got, c.want);
        }
        // The masks themselves must pass through unchanged, so a text may go through the scrubber
        // at more than one stage.
        EXPECT_EQ(kivo::scrubForTrace(got), got) << "scrubbing twice changes nothing";
    }
    // A text naming a secret word but holding none is passed on byte for byte.
    EXPECT_EQ(kivo::scrubForTrace(std::string(R"({"tokenCount" : 1,"mobile":"138"})")),
              R"({"tokenCount" : 1,"mobile":"138"})");
    // With no mobile beside it, code keeps its number here too.
    EXPECT_EQ(kivo::scrubValueForTrace(kivo::Json{{"role", "r"}, {"sessionToken", "x"}, {"code", 1}}),
              (kivo::Json{{"role", "r"}, {"sessionToken", "******"}, {"code", 1}}));
}

}  // namespace
