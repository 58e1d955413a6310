/*
 * Pins how a text's leading decimal and a Json value turn into a double. Texts run through one
 * table, Json values through single checks, and whatever holds no usable number is expected as 0,
 * not as an error.
 */
#include <gtest/gtest.h>

#include "platform/foundation/NumberText.h"

using kivo::Json;

namespace {

TEST(NumberText, ReadsTheDecimalATextStartsWith) {
    struct Case {
        const char* text;
        double want;
    } cases[] = {
        {"4.99", 4.99}, {"  +6", 6}, {"\t-0.5kg", -0.5}, {".25", 0.25}, {"1e3", 1000},
        {"12abc", 12},  {"", 0},     {"abc", 0},         {"+-5", 0},    {"- 5", 0},
        {"inf", 0},     {"-nan", 0}, {"1e999", 0},       {"0x10", 0},   {"3,5", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(kivo::leadingDouble(c.text), c.want);
    }
}

TEST(NumberText, AValueIsReadAsTheNumberItHolds) {
    EXPECT_EQ(kivo::doubleValue(Json(2.5)), 2.5);
    EXPECT_EQ(kivo::doubleValue(Json(-7)), -7);
    EXPECT_EQ(kivo::doubleValue(Json(true)), 1);
    EXPECT_EQ(kivo::doubleValue(Json(false)), 0);
    EXPECT_EQ(kivo::doubleValue(Json(" 9.5")), 9.5);
    // The array's own item is not looked at, so [1] gives 0.
    EXPECT_EQ(kivo::doubleValue(Json::array({1})), 0);
    EXPECT_EQ(kivo::doubleValue(Json(nullptr)), 0);
    EXPECT_EQ(kivo::doubleValue(std::nullopt), 0);
}

}  // namespace
