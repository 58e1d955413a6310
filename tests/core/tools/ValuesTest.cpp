/*
 * Checks the small helpers that build, read and print loosely typed values. Throughout, a missing
 * value (nullopt) is kept apart from a JSON null, which is a value like others. Bad input is
 * expected to give a defined result, such as nothing, 0 or a clamped number, instead of an
 * exception.
 */
#include "core/tools/Values.h"

#include <gtest/gtest.h>

#include <limits>

#include "tests/support/Recorders.h"

using kivo::Json;
using kivo::OptText;

namespace {

TEST(DictOf, SkipsPairsWithAMissingValueAndKeepsTheOrder) {
    // The pair "gone" has no value and drops out, while "n" holds a JSON null and stays.
    Json dict = kivo::dictOf({{"b", Json(1)}, {"gone", std::nullopt}, {"a", Json("x")}, {"n", Json()}});
    EXPECT_EQ(dict.dump(), R"({"b":1,"a":"x","n":null})");
    EXPECT_EQ(kivo::dictOf({}), Json::object());
    EXPECT_EQ(kivo::dictOf({{"only", std::nullopt}}), Json::object());
}

TEST(SetIfPresent, AMissingValueLeavesTheOldOneInPlace) {
    Json dict = {{"a", 1}};
    kivo::setIfPresent(dict, "a", std::nullopt);
    EXPECT_EQ(dict, Json({{"a", 1}}));
    kivo::setIfPresent(dict, "a", Json(2));
    kivo::setIfPresent(dict, "b", Json());  // the null value is a value
    EXPECT_EQ(dict, Json({{"a", 2}, {"b", nullptr}}));
}

TEST(ElementAt, PastTheEndGivesNothingAndALine) {
    const Json array = {10, 20};
    EXPECT_EQ(kivo::elementAt(array, 1), Json(20));
    for (const Json& a : {array, Json::array(), Json("x")}) {
        // A fresh capture for each input, so the count below is of that one call. Index 2 is the
        // first past the end of the two elements; the empty array and the text have no such
        // element either.
        kivo::test::ConsoleCapture console;
        EXPECT_FALSE(kivo::elementAt(a, 2).has_value());
        EXPECT_EQ(console.lines().size(), 1u);
    }
}

TEST(Describe, WritesValuesAsTheConsoleShowsThem) {
    struct Case {
        std::optional<Json> value;
        std::string want;
    } cases[] = {
        {std::nullopt, "(null)"}, {Json(), "<null>"},   {Json(true), "1"},
        {Json(1.5), "1.5"},       {Json("a/b"), "a/b"}, {Json{{"k", "/"}}, R"({"k":"\/"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        // A slash is escaped inside an object but not in a bare string, and true prints as 1.
        EXPECT_EQ(kivo::describe(c.value), c.want);
    }
    EXPECT_EQ(kivo::orNull(OptText()), "(null)");
    EXPECT_EQ(kivo::orNull(OptText("")), "");
}

TEST(LongLongValue, ReadsLeadingDigitsAndSaturatesInsteadOfWrapping) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        std::string text;
        int64_t want;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {" \t\r\n-42x", -42},
        {"+7", 7},
        {"\v5", 0},  // only blanks, tabs and line ends are skipped
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"-9223372036854775808", kMin},
        {"-9223372036854775809", kMin},
        {"18446744073709551616", kMax},  // 2^64 once read as 0
        {"18446744073709552000", kMax},  // once read as 384
        {"99999999999999999999999999", kMax},
        {"-18446744073709552000", kMin},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Blanks, then a sign, then digits up to the first other character: " \t\r\n-42x" gives
        // -42. One above kMax clamps to kMax, and one below kMin clamps to kMin.
        EXPECT_EQ(kivo::longLongValue(c.text), c.want);
    }
}

}  // namespace
