#include "core/tools/BoolValue.h"

#include <gtest/gtest.h>

#include <limits>

using kivo::Json;

namespace {

TEST(BoolValue, ReadsFlagsOfEveryKind) {
    struct Case {
        std::optional<Json> value;
        bool want;
    } cases[] = {
        {std::nullopt, false},
        {Json(), false},
        {Json(true), true},
        {Json(false), false},
        {Json(1), true},
        {Json(-1), true},
        {Json(0), false},
        {Json(0.0), false},
        {Json(0.5), true},
        {Json(std::numeric_limits<uint64_t>::max()), true},
        {Json("1"), true},
        {Json("01"), true},
        {Json("+1"), true},
        {Json("-1"), true},
        {Json("-0"), false},
        {Json("0"), false},
        {Json("000"), false},
        {Json(""), false},
        {Json("   "), false},
        {Json("  \t 9"), true},
        {Json("Y"), true},
        {Json("yes"), true},
        {Json("True"), true},
        {Json("true"), true},
        {Json("false"), false},
        {Json("NO"), false},
        {Json("00t"), true},
        {Json("+-1"), false},
        {Json("0.5"), false},
        {Json("\n1"), false},
        {Json("1abc"), true},
        {Json::array({1}), false},
        {Json::object({{"a", 1}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value->dump() : "nothing");
        EXPECT_EQ(kivo::boolValue(c.value), c.want);
    }
}

}  // namespace
