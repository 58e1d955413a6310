#include "core/tools/JsonWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

using kivo::Json;
using kivo::JsonStyle;

namespace {

TEST(JsonWriter, WritesScalarsInTheCLocaleAndShortestForm) {
    struct Case {
        Json value;
        std::string want;
    } cases[] = {
        {Json(1.0), "1"},
        {Json(-3), "-3"},
        {Json(0.1), "0.1"},
        {Json(1.5e300), "1.5e+300"},
        {Json(std::numeric_limits<uint64_t>::max()), "18446744073709551615"},
        {Json(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
        {Json(false), "false"},
        {Json(), "null"},
        {Json("\x01\x1f"), R"("\u0001\u001f")"},
        {Json("\t\r\b\f"), R"("\t\r\b\f")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.want);
        EXPECT_EQ(kivo::writeJson(c.value, JsonStyle::compact), c.want);
    }
}

TEST(JsonWriter, InvalidUtf8BecomesTheReplacementCharacter) {
    EXPECT_EQ(kivo::writeJson(Json("a\xff"
                                   "b\xc3"),
                              JsonStyle::compact),
              "\"a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\"");
    // An over-long encoding of "/" must not slip through unescaped.
    EXPECT_EQ(kivo::writeJson(Json("\xc0\xaf"), JsonStyle::compact), "\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
}

TEST(JsonWriter, ValuesJsonCannotHoldGiveNothingAndWhy) {
    for (const Json& bad : {Json(std::nan("")), Json(-std::numeric_limits<double>::infinity()),
                            Json::binary({1, 2}), Json::array({Json::object({{"a", std::nan("")}})})}) {
        std::string error;
        EXPECT_FALSE(kivo::writeJson(bad, JsonStyle::prettyOneLine, &error).has_value());
        EXPECT_FALSE(error.empty());
    }
}

TEST(JsonWriter, TopLevelArraysUseTheSameOneLineForm) {
    EXPECT_EQ(kivo::writeJson(Json::array({1, Json::array()}), JsonStyle::prettyOneLine), "[  1,  [  ]]");
    EXPECT_EQ(kivo::writeJson(Json::array(), JsonStyle::prettyOneLine), "[]");
}

TEST(JsonWriter, AnObjectOfTextsWrittenEntryByEntryIsTheOneLineForm) {
    const std::vector<std::vector<std::pair<std::string, std::string>>> objects = {
        {},
        {{"tag", ""}},
        {{"tag", "t"}, {"msg", "{\"a\":\"b/c\"}\n"}, {"arg", "a\xff\xc3"}, {"protocol", "user_login"}},
        {{"k\"/\\", "é\x01"}},
    };
    for (const auto& entries : objects) {
        Json object = Json::object();
        kivo::OneLineTextObject written;
        for (const auto& [key, text] : entries) {
            object[key] = text;
            written.add(key, text);
        }
        SCOPED_TRACE(object.dump(-1, ' ', false, Json::error_handler_t::replace));
        EXPECT_EQ(std::move(written).finish(), kivo::writeJson(object, JsonStyle::prettyOneLine));
    }
}

}  // namespace
