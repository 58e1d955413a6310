/*
 * Checks how request parameters are merged, sorted, signed and encoded, mostly against literal md5
 * values. The caller's entries come first, the service's common entries replace any of the same
 * key, and the sorted result is joined into the signed text. Values are signed as given but may be
 * sent encoded, so the tests look at the signature and the sent dictionary separately. The last
 * test ties traceForm, which writes a form body directly, to the same steps done one by one.
 */
#include "server/KivoSDK_PhpApi_HttpTool_Param.h"

#include <gtest/gtest.h>

#include "core/tools/JsonWriter.h"
#include "core/tools/KivoSDK_Tool_Encrypt.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"
#include "tests/server/ServerTestSupport.h"

using kivo::Json;
using Param = KivoSDK_PhpApi_HttpTool_Param;

namespace {

// The address, app id and both times are part of the signed text, so a fixed sign needs a fixed
// identity and clock. They are installed again before each test, which also restores the address
// that one test clears.
class Signature : public testing::Test {
protected:
    void SetUp() override {
        kivo::test::installBackendIdentity();
        kivo::test::clock().setNow(1767225600.0);
    }
};

// Every "sign" below was computed outside the code with md5sum over the texts written beside it.
TEST_F(Signature, FixedVectorsOfTheThreeKinds) {
    struct Case {
        const char* name;
        ESeviceType service;
        // No parameters and an empty object sign alike: the first two cases pass one each and
        // expect the same sign.
        std::optional<Json> params;
        std::string sign;
        Json wantSent;  // pairs that must be in the final dictionary
    };
    // In the third case true is signed as 1, k2 comes before k10, and the caller's timestamp "1"
    // loses to the server's 1700000000. name is signed as a&b but sent as a%26b. Login, pay and
    // tool join the bare values; trace joins key=value pairs.
    const Case cases[] = {
        // inner = md5("iosiosios_com.palisk.demo1001task:1700000000203.0.113.71700000000" "s-login")
        {"login, no caller parameters",
         ESeviceType::loginUrl,
         std::nullopt,
         "c727d3cfe2a8eb9a4c0c3cbd213a5585",
         {{"_client_type", "ios"},
          {"adfrom", "ios"},
          {"adfrom2", "ios_com.palisk.demo"},
          {"app_id", "1001"},
          {"ext", "task:1700000000"},
          {"ip", "203.0.113.7"},
          {"timestamp", "1700000000"}}},
        {"pay signs as login", ESeviceType::payUrl, Json::object(), "c727d3cfe2a8eb9a4c0c3cbd213a5585",
         Json::object()},
        // "iosiosios_com.palisk.demo1001task:1700000000" "1" "203.0.113.7" "5" "ten" "a&b" "1700000000"
        // "x-y&z"
        {"login with caller values, numeric keys and ampersands",
         ESeviceType::loginUrl,
         Json{{"name", "a&b"},
              {"k10", "ten"},
              {"k2", 5},
              {"flag", true},
              {"timestamp", "1"},
              {"zeta", "x-y&z"}},
         "106f897285ce0c9ea04bbc7e312aff57",
         {{"name", "a%26b"}, {"zeta", "x%2Dy%26z"}, {"k2", "5"}, {"flag", "1"}, {"timestamp", "1700000000"}}},
        // "ios2001enhello1700000000" "s-tool"
        {"tool",
         ESeviceType::toolUrl,
         Json{{"text", "hello"}, {"target", "en"}},
         "a2ce4d882c4ac1cec5dcfb73006c911f",
         {{"_client_type", "ios"}, {"app_id", "2001"}, {"timestamp", "1700000000"}}},
        // "ios2001" "{  \"a\" : \"b\/c\"}" "[1,\"x\"]" "1.5" "1700000000" "s-tool"; the null is left out
        {"tool with a dictionary, an array, a real and a null",
         ESeviceType::toolUrl,
         Json{{"list", {1, "x"}}, {"info", {{"a", "b/c"}}}, {"ratio", 1.5}, {"none", nullptr}},
         "9d87bce62750e821467315e5cad456c9",
         {{"list", "[1,\"x\"]"}, {"info", "{  \"a\" : \"b\\/c\"}"}, {"ratio", "1.5"}}},
        // md5("adfrom=iosadfrom2=ios_com.palisk.demoapp_id=3001ip=203.0.113.7nation=Tokyo"
        //     "op_time=1767225600timestamp=1700000000" "s-trace"), no prefix
        {"trace",
         ESeviceType::traceUrl,
         std::nullopt,
         "917c48af38057dbbd068a85e44bcd2d7",
         {{"adfrom", "ios"},
          {"adfrom2", "ios_com.palisk.demo"},
          {"app_id", "3001"},
          {"ip", "203.0.113.7"},
          {"nation", "Tokyo"},
          {"op_time", "1767225600"},
          {"timestamp", "1700000000"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Json sent = Param::resetHttpPostParam(c.params, c.service);
        // The default makes a missing sign show up as a plain mismatch and not as an exception.
        EXPECT_EQ(sent.value("sign", ""), c.sign);
        for (const auto& [key, value] : c.wantSent.items()) EXPECT_EQ(sent[key], value) << key;
        // A null entry is left out before signing and not sent as an empty text. For cases without
        // such an entry the check holds anyway.
        EXPECT_FALSE(sent.contains("none"));
        // Every value is sent as text, and no secret leaves the device.
        for (const auto& [key, value] : sent.items()) {
            ASSERT_TRUE(value.is_string()) << key;
            for (const char* secret : {"s-login", "s-tool", "s-trace"}) {
                EXPECT_EQ(value.get<std::string>().find(secret), std::string::npos) << key;
            }
        }
    }
}

TEST_F(Signature, UnknownClientAddressIsSignedAsEmpty) {
    // The address and the nation come from the same object, so clearing it empties both. The keys
    // are still sent, and in the login text the empty address simply adds nothing between ext and
    // the timestamp.
    KivoSDK_Server_IP::shareInstance().setHttpIPObj(std::nullopt);
    // "iosiosios_com.palisk.demo1001task:1700000000" "" "1700000000" "s-login"
    Json sent = Param::resetHttpPostParam(std::nullopt, ESeviceType::loginUrl);
    EXPECT_EQ(sent["ip"], "");
    EXPECT_EQ(sent["sign"], "c81f359fcbaec68c370f027ee7ce3e68");
    Json trace = Param::resetHttpPostParam(std::nullopt, ESeviceType::traceUrl);
    EXPECT_EQ(trace["ip"], "");
    EXPECT_EQ(trace["nation"], "");
}

TEST_F(Signature, UnknownServiceGetsNoParameters) {
    // The value 4 is cast to a service that gets no parameters. Even the caller's own entry is
    // dropped, and there is no sign.
    EXPECT_EQ(Param::resetHttpPostParam(Json{{"a", "b"}}, static_cast<ESeviceType>(4)), Json::object());
}

// A run of digits compares as a number, so k2 precedes k10 although "1" sorts before "2" as text,
// and k007 counts as 7. Other characters follow their codes: "Z" before "_" before "a". Equal keys
// give false, as a sort needs from its comparison.
TEST(ParamSort, KeysSortLiterallyWithDigitRunsByValue) {
    struct Case {
        std::string a, b;
        bool less;
    };
    const Case cases[] = {
        {"k2", "k10", true},
        {"k10", "k2", false},
        {"a9", "a10", true},
        {"x1y2", "x1y10", true},
        {"_client_type", "adfrom", true},
        {"Z", "a", true},
        {"ab", "abc", true},
        {"adfrom", "adfrom2", true},
        {"k007", "k10", true},
        {"same", "same", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " < " + c.b);
        EXPECT_EQ(Param::keyLess(c.a, c.b), c.less);
    }
}

TEST(ParamSort, BothFormsOfTheSignedTextAndTheAmpersandRule) {
    Json dic = {{"k10", "a"}, {"k2", "b"}, {"_z", "c"}, {"a10", "e"}, {"a9", "d"}, {"B", "f"}};
    // Form 0 joins the bare values in key order: B, _z, a9, a10, k2, k10 give f, c, d, e, b, a.
    // Form 1 below joins the same order as key=value with no separator between pairs.
    auto plain = Param::paramSort(dic, 0);
    EXPECT_EQ(plain.sortSignValue, "fcdeba");
    std::vector<std::string> order;
    // The sorted dictionary must keep its order when it is walked, because the form writer sends
    // the entries in exactly that order.
    for (const auto& [key, value] : plain.sortParamDic.items()) order.push_back(key);
    EXPECT_EQ(order, (std::vector<std::string>{"B", "_z", "a9", "a10", "k2", "k10"}));
    EXPECT_EQ(Param::paramSort(dic, 1).sortSignValue, "B=f_z=ca9=da10=ek2=bk10=a");

    // Signed as given, sent with everything but letters and digits encoded.
    auto amp = Param::paramSort(Json{{"w", "x-y&z"}, {"v", "a&b"}, {"u", "é&"}, {"t", "a+b c"}}, 1);
    EXPECT_EQ(amp.sortSignValue, "t=a+b cu=é&v=a&bw=x-y&z");
    // Only a value with an ampersand is encoded, and then as a whole: "a+b c" passes unchanged,
    // while "é&" becomes %C3%A9%26.
    EXPECT_EQ(amp.sortParamDic,
              (Json{{"t", "a+b c"}, {"u", "%C3%A9%26"}, {"v", "a%26b"}, {"w", "x%2Dy%26z"}}));
}

// A trace form, written from the caller's entries and the replacing ones, is the signed dictionary
// of their merge however often key lists come back: one key list's order never serves another's.
TEST_F(Signature, TraceFormsOfRepeatedKeyListsMatchTheirMerge) {
    // With no caller entries the result holds just the common ones plus a sign. The sign is
    // removed because it must not be signed again, and the fixed clock keeps these entries equal
    // to those inside traceForm.
    Json common = Param::resetHttpPostParam(std::nullopt, ESeviceType::traceUrl);
    common.erase("sign");
    struct Case {
        Json dic, more;
    };
    // Each round repeats the same key lists with new values. The first two lists are equally long
    // but sort differently, and the last has the keys of the first, split differently between the
    // two arguments.
    auto cases = [](int round) {
        const std::string v = std::to_string(round);
        return std::vector<Case>{
            {{{"step", "a" + v}, {"uid", "u&" + v}}, {{"extend", "e+" + v}}},
            {{{"zzzz", "b" + v}, {"uid", v}}, {{"extend", v}}},
            {{{"k10", round}, {"k2", true}}, {{"k2", "x" + v}, {"timestamp", "caller"}}},
            {{{"app_id", "caller"}, {"a", {{"n", round}}}}, Json::object()},
            {Json::object(), {{"account_token", "t+" + v}}},
            {{{"step", "c" + v}}, {{"uid", "w"}, {"extend", "f"}}},
        };
    };
    for (int round = 0; round < 3; ++round) {
        for (const Case& c : cases(round)) {
            SCOPED_TRACE(c.dic.dump() + " " + c.more.dump());
            // Later loops win: k2 starts as true, becomes "x0" in round 0, and the caller's
            // timestamp then gives way to the common one.
            Json merged = c.dic;
            for (const auto& [key, value] : c.more.items()) merged[key] = value;
            for (const auto& [key, value] : common.items()) merged[key] = value;
            auto sorted = Param::paramSort(merged, 1);
            // The secret goes only into the hashed text. The sign is appended after the sorted
            // entries and takes no part in their order.
            const std::string want =
                KivoSDK_PhpApi_HttpTool::dicChangeToForm(sorted.sortParamDic) +
                "&sign=" + KivoSDK_Tool_Encrypt::MD5Low32(sorted.sortSignValue + "s-trace");
            EXPECT_EQ(Param::traceForm(c.dic, c.more), want);
        }
    }
}

}  // namespace
