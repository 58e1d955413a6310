/*
 * Checks that readJson takes strict JSON nested up to a fixed depth, and that deeper or malformed
 * text gives no value but a reason.
 */
#include "platform/foundation/JsonReader.h"

#include <gtest/gtest.h>

using kivo::Json;
using kivo::readJson;

namespace {

// The innermost empty array counts as a level: nested(2) is "[[]]".
std::string nested(size_t depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonReader, ReadsStrictJsonNestedUpToTheLimit) {
    struct Case {
        const char* name;
        std::string text;
        bool reads;
        std::string reason;  // a fragment of it, when the text is refused
    };
    // The reasons spell out 512, so changing kMaxJsonDepth means changing them too. The 100000
    // brackets inside a text must read, which a plain count of brackets would refuse.
    const Case cases[] = {
        {"at the limit", nested(kivo::kMaxJsonDepth), true, ""},
        {"one past it", nested(kivo::kMaxJsonDepth + 1), false, "nested deeper than 512 levels"},
        {"far past it, in an object", R"({"result":)" + nested(100000) + "}", false,
         "nested deeper than 512"},
        {"brackets inside a text do not nest", R"({"a":")" + std::string(100000, '[') + R"("})", true, ""},
        {"a scalar", "42", true, ""},
        {"not JSON", "<html>", false, "parse error"},
        {"empty", "", false, "parse error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reason;
        std::optional<Json> read = readJson(c.text, &reason);
        EXPECT_EQ(read.has_value(), c.reads);
        if (!c.reads) {
            EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        }
    }
}

}  // namespace
