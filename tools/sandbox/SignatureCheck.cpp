#include "tools/sandbox/SignatureCheck.h"

#include <openssl/evp.h>

#include <algorithm>
#include <vector>

namespace kivo::sandbox {
namespace {

// UTF-8 to UTF-16 code units; a malformed byte stands for itself, so every key still has an order.
std::u16string utf16(std::string_view s) {
    std::u16string out;
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = s[i];
        uint32_t cp = c;
        size_t len = 1;
        if (c >= 0xF0 && c <= 0xF4 && i + 3 < s.size()) {
            cp = ((c & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) |
                 (s[i + 3] & 0x3Fu);
            len = 4;
        } else if (c >= 0xE0 && c < 0xF0 && i + 2 < s.size()) {
            cp = ((c & 0x0Fu) << 12) | ((s[i + 1] & 0x3Fu) << 6) | (s[i + 2] & 0x3Fu);
            len = 3;
        } else if (c >= 0xC2 && c < 0xE0 && i + 1 < s.size()) {
            cp = ((c & 0x1Fu) << 6) | (s[i + 1] & 0x3Fu);
            len = 2;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += char16_t(0xD800 + (cp >> 10));
            out += char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            out += char16_t(cp);
        }
        i += len;
    }
    return out;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// <0, 0, >0 under the numeric-aware order.
int numericCompare(const std::u16string& a, const std::u16string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ai = i, bj = j;
            while (i < a.size() && isDigit(a[i])) ++i;
            while (j < b.size() && isDigit(b[j])) ++j;
            while (ai < i - 1 && a[ai] == u'0') ++ai;  // leading zeros carry no value
            while (bj < j - 1 && b[bj] == u'0') ++bj;
            size_t alen = i - ai, blen = j - bj;
            if (alen != blen) return alen < blen ? -1 : 1;
            int c = a.compare(ai, alen, b, bj, blen);
            if (c != 0) return c;
            continue;
        }
        if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size()) return 1;
    if (j < b.size()) return -1;
    return 0;
}

}  // namespace

bool signKeyLess(std::string_view a, std::string_view b) {
    int c = numericCompare(utf16(a), utf16(b));
    if (c != 0) return c < 0;
    return a < b;
}

std::string signedText(const Json& fields, SignKind kind) {
    std::vector<std::string> keys;
    for (auto it = fields.begin(); it != fields.end(); ++it) {
        if (it.key() != "sign") keys.push_back(it.key());
    }
    std::sort(keys.begin(), keys.end(),
              [](const std::string& a, const std::string& b) { return signKeyLess(a, b); });
    std::string out;
    for (const std::string& key : keys) {
        const Json& value = fields[key];
        std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        if (kind == SignKind::Trace) out += key + "=";
        out += text;
    }
    return out;
}

std::string expectedSign(const Json& fields, SignKind kind, const std::string& secret,
                         const std::string& prefix) {
    std::string text = signedText(fields, kind);
    if (kind == SignKind::Trace) return md5Hex(text + secret);
    return md5Hex(prefix + md5Hex(text + secret));
}

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 0x0F];
    }
    return out;
}

}  // namespace kivo::sandbox
