/*
 * Compares the MD5 and Base64 helpers with known results, including empty, non-ASCII and binary
 * input. Long inputs check that the Base64 text has no line breaks and is padded only at its end.
 */
#include "core/tools/KivoSDK_Tool_Encrypt.h"

#include <gtest/gtest.h>

namespace {

TEST(MD5Low32, MatchesKnownDigests) {
    // The explicit length of 3 keeps the zero byte in the last text. The digest must cover all
    // three bytes and not stop after the a.
    struct Case {
        std::string text, want;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {"中文", "a7bac2239fcdcb3a067903d8077c4a07"},
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KivoSDK_Tool_Encrypt::MD5Low32(c.text), c.want);
    }
}

TEST(Base64Encode, MatchesRfc4648) {
    // One byte left over after groups of three gives two padding signs, two bytes give one, and
    // none gives no padding.
    struct Case {
        std::string text, want;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/"},  // the standard alphabet, not the URL-safe one
        {"中文", "5Lit5paH"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(KivoSDK_Tool_Encrypt::Base64Encode(c.text), c.want);
    }
}

TEST(Base64Encode, LongTextsStayOnOneLine) {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "中文/";
    const std::string encoded = KivoSDK_Tool_Encrypt::Base64Encode(text);
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    // Twenty times 7 bytes is 140, and (140 + 2) / 3 * 4 = 188 characters. Two bytes are left
    // over, hence the single padding sign at the end.
    EXPECT_EQ(encoded.size(), (text.size() + 2) / 3 * 4);
    EXPECT_EQ(encoded.substr(0, 12), "5Lit5paHL+S4");
    EXPECT_EQ(encoded.substr(encoded.size() - 8), "reaWhy8=");

    // Several encoder passes must join without padding in between.
    const std::string big(3 * 1024 * 1024 + 1, 'A');
    const std::string bigEncoded = KivoSDK_Tool_Encrypt::Base64Encode(big);
    EXPECT_EQ(bigEncoded.size(), (big.size() + 2) / 3 * 4);
    // The input is one byte more than a multiple of three, so the first padding sign must be the
    // second to last character. An earlier one would mean that a piece was padded on its own.
    EXPECT_EQ(bigEncoded.find('='), bigEncoded.size() - 2);
    EXPECT_EQ(bigEncoded.substr(bigEncoded.size() - 8), "QUFBQQ==");
}

}  // namespace
