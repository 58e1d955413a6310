/*
 * Pins down the general helpers: parsing and writing JSON, reading dictionaries, testing for
 * emptiness, encoding URL text, loading bundle property lists and detecting the first launch. Most
 * of them are static calls checked through tables of inputs and exact results. Much of the
 * attention goes to how each helper reports failure, since some give nothing, some give an empty
 * text or dictionary, and some also write a console line. The first-launch tests differ in
 * depending on the stored defaults and on a result kept for the process.
 */
#include "core/tools/KivoSDK_Tool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"
#include "tests/support/Recorders.h"
#include "tests/support/TestEnvironment.h"

using kivo::Json;
using kivo::OptText;
using kivo::test::ConsoleCapture;

namespace {

TEST(GetJsonWithStr, BlankOrMissingTextsGiveTheEmptyDictionary) {
    // Spaces and tabs count as blank and give a dictionary without members, so a caller cannot
    // tell a blank text from "{}".
    for (OptText text : {OptText(), OptText(""), OptText("   "), OptText(" \t ")}) {
        SCOPED_TRACE(kivo::orNull(text));
        auto parsed = KivoSDK_Tool::getJsonWithStr(text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, Json::object());
    }
}

TEST(GetJsonWithStr, TextsThatAreNotAnObjectOrArrayGiveNothing) {
    ConsoleCapture console;
    // A lone line feed is not blank here, unlike spaces and tabs, and so fails as JSON. Bare
    // scalars are valid JSON but are refused because the root must be an object or array. Trailing
    // commas, single quotes, comments and text after the value are refused too.
    for (const char* text : {"{", "5", "\"abc\"", "null", "true", "\n", "{\"a\":1,}", "{'a':1}", "[1,2] x",
                             "{\"a\":1} // note"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(KivoSDK_Tool::getJsonWithStr(std::string(text)).has_value());
    }
    // Parsing fails without a word, unlike the writing helpers further down.
    EXPECT_TRUE(console.lines().empty());
}

TEST(GetJsonWithStr, ObjectsAndArraysParseAsThemselves) {
    // The space before and the line feed after the object do no harm, and the null inside the
    // array is kept.
    auto dict = KivoSDK_Tool::getJsonWithStr(std::string(" {\"a\":1,\"b\":{\"c\":[null,\"中文\"]}}\n"));
    ASSERT_TRUE(dict.has_value());
    EXPECT_EQ(*dict, Json::parse(R"({"a":1,"b":{"c":[null,"中文"]}})"));

    auto array = KivoSDK_Tool::getJsonWithStr(std::string("[1,2]"));
    ASSERT_TRUE(array.has_value());
    EXPECT_EQ(*array, Json::parse("[1,2]"));
    // An array parses, but key lookup works on dictionaries only: "0" is not taken as an index.
    EXPECT_FALSE(KivoSDK_Tool::getValueFromDicWithDic(array, "0").has_value());
}

TEST(GetJsonWithStr, DeepNestingGivesNothingInsteadOfExhaustingTheStack) {
    // A parser that recurses once per level could run out of stack at 100000 levels. The 100
    // levels below must still parse, so the depth limit has to lie between the two.
    EXPECT_FALSE(
        KivoSDK_Tool::getJsonWithStr(std::string(100000, '[') + std::string(100000, ']')).has_value());
    std::string moderate = std::string(100, '[') + std::string(100, ']');
    EXPECT_TRUE(KivoSDK_Tool::getJsonWithStr(moderate).has_value());
}

// The exact bytes are the point here: engines and the backend compare these texts.
TEST(GetJsonStrWithDic, WritesOneLinePrettyJson) {
    // The wanted texts are indented JSON with the line feeds taken out and the indentation left
    // in: the lines {, two spaces with "a" : 1, and } join to {  "a" : 1}. An empty object one
    // level down keeps the two spaces before its closing brace, while an empty root is just {}.
    // Slashes are escaped and members keep their order. In the raw strings \n is a backslash and
    // an n, so removing line feeds must not touch it.
    struct Case {
        const char* name;
        Json dic;
        std::string want;
    } cases[] = {
        {"one member", Json{{"a", 1}}, R"({  "a" : 1})"},
        {"slash", Json{{"url", "http://x/y"}}, R"({  "url" : "http:\/\/x\/y"})"},
        {"nested", Json{{"a", Json{{"b", 1}}}}, R"({  "a" : {    "b" : 1  }})"},
        {"empty", Json::object(), "{}"},
        {"empty one level down", Json{{"a", Json::object()}}, R"({  "a" : {  }})"},
        {"array", Json{{"a", Json::array({1, 2})}}, R"({  "a" : [    1,    2  ]})"},
        {"empty array", Json{{"a", Json::array()}}, R"({  "a" : [  ]})"},
        {"scalars in order", Json{{"z", true}, {"b", nullptr}, {"a", 1.5}, {"s", "x"}},
         R"({  "z" : true,  "b" : null,  "a" : 1.5,  "s" : "x"})"},
        {"non-ASCII", Json{{"名字", "中文é"}}, "{  \"名字\" : \"中文é\"}"},
        {"line feed in a value stays escaped", Json{{"s", "a\nb"}}, R"({  "s" : "a\nb"})"},
        {"quote and backslash", Json{{"s", "\"\\"}}, R"({  "s" : "\"\\"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KivoSDK_Tool::getJsonStrWithDic(c.dic), c.want);
    }
}

TEST(GetJsonStrWithDic, NonDictionariesGiveTheEmptyText) {
    ConsoleCapture console;
    // A missing value, an array, a text and a null are all turned down quietly, because only a
    // dictionary is written.
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithDic(std::optional<Json>()), "");
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithDic(Json::array({1, 2})), "");
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithDic(Json("text")), "");
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithDic(Json()), "");
    EXPECT_TRUE(console.lines().empty());
}

TEST(GetJsonStrWithDic, AValueJsonCannotHoldLogsAndGivesTheEmptyText) {
    // JSON has no form for NaN or infinity. The bad value sits one level down and still costs the
    // whole text, including the good member. A capture for each pass ties one console line to each
    // value.
    for (double bad : {std::nan(""), std::numeric_limits<double>::infinity()}) {
        ConsoleCapture console;
        EXPECT_EQ(KivoSDK_Tool::getJsonStrWithDic(Json{{"ok", 1}, {"x", Json{{"y", bad}}}}), "");
        EXPECT_EQ(console.lines().size(), 1u);
    }
}

TEST(GetJsonStrWithDicNoOptions, WritesCompactJson) {
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithDicNoOptions(
                  Json{{"a", Json::array({1, Json{{"b", "/"}}})}, {"c", "中"}}),
              R"({"a":[1,{"b":"\/"}],"c":"中"})");
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithDicNoOptions(Json::object()), "{}");
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithDicNoOptions(std::optional<Json>()), "");
    // Even an empty array gives the empty text and not "[]", since this function too takes only
    // dictionaries.
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithDicNoOptions(Json::array()), "");
}

TEST(GetJsonStrWithDicNoOptions, AValueJsonCannotHoldLogsAndGivesNothing) {
    ConsoleCapture console;
    // Here a failure gives nothing, whereas an argument that is not a dictionary gives the empty
    // text. The indented form above gives the empty text for both.
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithDicNoOptions(Json{{"x", std::nan("")}}), std::nullopt);
    ASSERT_EQ(console.lines().size(), 1u);
    EXPECT_EQ(console.lines()[0].rfind("JSON 序列化错误: ", 0), 0u) << console.lines()[0];
}

TEST(GetJsonStrWithArray, WritesCompactArraysOnly) {
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithArray(Json::array({1, "a/b", Json{{"k", nullptr}}})),
              R"([1,"a\/b",{"k":null}])");
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithArray(Json::array()), "[]");
    // The reverse of the dictionary writers: a dictionary is refused, while an empty array is
    // written as "[]".
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithArray(Json{{"a", 1}}), "");
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithArray(std::optional<Json>()), "");
    // The failure gives the empty text here, not nothing as in the compact dictionary writer.
    EXPECT_EQ(KivoSDK_Tool::getJsonStrWithArray(Json::array({std::nan("")})), "");
}

TEST(GetValueFromDicWithDic, ReadsOnlyKeysADictionaryHolds) {
    const Json dic = {{"a", 1}, {"n", nullptr}};
    EXPECT_EQ(KivoSDK_Tool::getValueFromDicWithDic(dic, "a"), Json(1));
    // A stored null is a value and comes back as one. Only an absent key or a value that is not a
    // dictionary gives nothing.
    auto stored = KivoSDK_Tool::getValueFromDicWithDic(dic, "n");
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->is_null());
    EXPECT_FALSE(KivoSDK_Tool::getValueFromDicWithDic(dic, "missing").has_value());
    EXPECT_FALSE(KivoSDK_Tool::getValueFromDicWithDic(std::optional<Json>(), "a").has_value());
    EXPECT_FALSE(KivoSDK_Tool::getValueFromDicWithDic(Json("a"), "a").has_value());
}

TEST(IsEntiyWithKey, NothingBecomesTheEmptyText) {
    EXPECT_EQ(KivoSDK_Tool::isEntiyWithKey(std::optional<Json>()), Json(""));
    // Only a missing value is replaced. A JSON null passes through as null, so the result can
    // still be null.
    EXPECT_EQ(KivoSDK_Tool::isEntiyWithKey(std::optional<Json>(Json())), Json());
    EXPECT_EQ(KivoSDK_Tool::isEntiyWithKey(std::optional<Json>(Json{{"a", 1}})), Json({{"a", 1}}));
    EXPECT_EQ(KivoSDK_Tool::isEntiyWithKey(OptText()), "");
    EXPECT_EQ(KivoSDK_Tool::isEntiyWithKey(OptText("x")), "x");
}

TEST(IsEmpty, TextsAreEmptyWhenOnlySpacesAndTabs) {
    // Texts are judged by content: "0" and a line feed are not empty, spaces and tabs are.
    // Numbers, booleans, objects and arrays count as empty whatever they hold, even 5 and [1], and
    // write a console line. A missing value and a null are empty without one.
    struct Case {
        std::optional<Json> value;
        bool empty;
        bool logs;
    } cases[] = {
        {std::nullopt, true, false}, {Json(), true, false},        {Json(""), true, false},
        {Json(" \t "), true, false}, {Json("\n"), false, false},   {Json(" a "), false, false},
        {Json("0"), false, false},   {Json(0), true, true},        {Json(5), true, true},
        {Json(false), true, true},   {Json::object(), true, true}, {Json::array({1}), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(kivo::describe(c.value));
        // One capture for each case, so lines from earlier cases do not count.
        ConsoleCapture console;
        EXPECT_EQ(KivoSDK_Tool::isEmpty(c.value), c.empty);
        auto lines = console.lines();
        if (c.logs) {
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind("isEmpty error-->", 0), 0u) << lines[0];
        } else {
            EXPECT_TRUE(lines.empty());
        }
    }
}

TEST(IsEmpty, TextOverloadsAgree) {
    EXPECT_TRUE(KivoSDK_Tool::isEmpty(OptText()));
    // The cast passes a null C string, which must count as empty like a missing text.
    EXPECT_TRUE(KivoSDK_Tool::isEmpty(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(KivoSDK_Tool::isEmpty(" \t "));
    EXPECT_FALSE(KivoSDK_Tool::isEmpty(std::string("\r\n")));
    EXPECT_FALSE(KivoSDK_Tool::isEmpty(OptText(" x")));
}

TEST(GetMutDicWithDic, CopiesDictionariesAndOtherwiseGivesAnEmptyOne) {
    Json original = {{"a", 1}};
    Json copy = KivoSDK_Tool::getMutDicWithDic(original);
    // Changing the copy must not reach the original, which the next check confirms.
    copy["b"] = 2;
    EXPECT_EQ(original, Json({{"a", 1}}));
    EXPECT_EQ(copy, Json({{"a", 1}, {"b", 2}}));
    for (std::optional<Json> other :
         {std::optional<Json>(), std::optional<Json>(Json()), std::optional<Json>(Json::array({1})),
          std::optional<Json>(Json("x"))}) {
        EXPECT_EQ(KivoSDK_Tool::getMutDicWithDic(other), Json::object());
    }
}

TEST(UrlEncodedString, EncodesExactlyTheReservedCharacters) {
    // For example, in "a=b&c=d e" the = becomes %3D, the & becomes %26 and the space becomes %20,
    // not a plus sign. The percent sign is encoded as well, so a text that is already encoded gets
    // encoded again. Non-ASCII letters, line feeds and tabs are left as they are.
    struct Case {
        std::string text, want;
    } cases[] = {
        {" ", "%20"},
        {"&", "%26"},
        {"a=b&c=d e", "a%3Db%26c%3Dd%20e"},
        {"?!@#$^&%*+,:;='\"`<>()[]{}/\\| ",
         "%3F%21%40%23%24%5E%26%25%2A%2B%2C%3A%3B%3D%27%22%60%3C%3E%28%29%5B%5D%7B%7D%2F%5C%7C%20"},
        {"éAz09-_.~", "éAz09-_.~"},
        {"中文\n\t", "中文\n\t"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KivoSDK_Tool::urlEncodedString(c.text), c.want);
    }
}

TEST(GetPlistDicWithPlistName, ReadsDictionariesFromTheBundle) {
    // Files are written with their extension but asked for without it.
    kivo::test::writeBundleFile("ToolTestConfig.plist",
                                *kivo::writeXmlPropertyList(Json{{"Log_Enable", true}}));
    kivo::test::writeBundleFile("ToolTestList.plist", *kivo::writeXmlPropertyList(Json::array({1})));
    kivo::test::writeBundleFile("ToolTestBroken.plist", "not a property list");

    EXPECT_EQ(KivoSDK_Tool::getPlistDicWithPlistName("ToolTestConfig"), Json({{"Log_Enable", true}}));
    // A readable property list whose root is an array gives nothing, just like a broken or missing
    // one.
    EXPECT_FALSE(KivoSDK_Tool::getPlistDicWithPlistName("ToolTestList").has_value());
    EXPECT_FALSE(KivoSDK_Tool::getPlistDicWithPlistName("ToolTestBroken").has_value());
    EXPECT_FALSE(KivoSDK_Tool::getPlistDicWithPlistName("ToolTestMissing").has_value());
    // A name that climbs out through ".." gives nothing, although the plain name was found above.
    EXPECT_FALSE(KivoSDK_Tool::getPlistDicWithPlistName("../Demo.app/ToolTestConfig").has_value());
}

// The first-launch result is fixed per process; the shared test main forgets it between tests.
TEST(IsFirstLaunch, FirstRunIsTrueForEveryCallAndStoresTheFlag) {
    EXPECT_TRUE(KivoSDK_Tool::isFirstLaunch());
    // The first call has already stored the flag, yet the answer stays true for the rest of the
    // process.
    EXPECT_TRUE(KivoSDK_Tool::isFirstLaunch());
    // A second object on the same path reads what was stored, so the flag must have reached the
    // file and not just the shared object.
    kivo::UserDefaults stored(kivo::UserDefaults::standardUserDefaults().path());
    EXPECT_TRUE(stored.boolForKey("KivoSDKLaunchedBefore"));
}

TEST(IsFirstLaunch, LaterRunsAreFalse) {
    const std::string path = kivo::UserDefaults::standardUserDefaults().path();
    // Writes the flag as an earlier run would have left it. This must come before the first call,
    // which settles the answer.
    ASSERT_TRUE(
        kivo::writeFileAtomically(path, *kivo::writeXmlPropertyList(Json{{"KivoSDKLaunchedBefore", true}})));
    EXPECT_FALSE(KivoSDK_Tool::isFirstLaunch());
    EXPECT_FALSE(KivoSDK_Tool::isFirstLaunch());
}

}  // namespace
