/*
 * Pins percent decoding and the splitting of an address around its query.
 */
#include <gtest/gtest.h>

#include "platform/foundation/PercentEncoding.h"

using kivo::percentDecoded;

namespace {

// An absent result means refusal, while the empty text decodes to itself. A plus stays a plus:
// "a%20b+c" gives "a b+c".
TEST(PercentEncoding, DecodesOnlyWellFormedUtf8) {
    struct Case {
        const char* text;
        std::optional<std::string> want;
    } cases[] = {
        {"a%20b+c", std::string("a b+c")},
        {"%7B%22k%22%3A1%7D", std::string(R"({"k":1})")},
        {"%E4%BD%A0%e5%a5%bd", std::string("你好")},
        {"", std::string()},
        {"100%", std::nullopt},
        {"%2", std::nullopt},
        {"%ZZ", std::nullopt},
        {"%FF", std::nullopt},     // not UTF-8
        {"%C0%AF", std::nullopt},  // overlong
        {"%E4%BD", std::nullopt},  // cut short
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(percentDecoded(c.text), c.want);
    }
}

TEST(PercentEncoding, QueryItemsAndTheAddressWithoutThem) {
    // Items end at the '#', so d=2 is not one. The empty piece in "&&" and the undecodable %ZZ are
    // dropped, but flag and c= stay with empty values.
    auto items = kivo::queryItems("app://open?a=1&b=x%20y&flag&&bad=%ZZ&c=#frag&d=2");
    EXPECT_EQ(items, (std::vector<std::pair<std::string, std::string>>{
                         {"a", "1"}, {"b", "x y"}, {"flag", ""}, {"c", ""}}));
    EXPECT_TRUE(kivo::queryItems("app://open").empty());
    EXPECT_EQ(kivo::withoutQuery("https://h/p?data=s3cr3t#f"), "https://h/p");
    EXPECT_EQ(kivo::withoutQuery("https://h/p#f?x"), "https://h/p");
    EXPECT_EQ(kivo::withoutQuery("https://h/p"), "https://h/p");
}

}  // namespace
