/*
 * Writes and reads "%XX" escapes and takes URLs apart. Decoding is all or nothing: one bad escape,
 * or a result that is not UTF-8, rejects the whole text, which queryItems uses to drop a single
 * pair and keep the others. It splits at "&" and "=" before decoding, so an escaped separator
 * stays part of its name or value.
 */
#include "platform/foundation/PercentEncoding.h"

#include "platform/foundation/Utf8.h"

namespace kivo {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

bool isAsciiAlphanumeric(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string percentEncode(std::string_view text, bool (*keep)(unsigned char c)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, so that bytes from 0x80 up still index kHex with 0 to 15: 0xE9 becomes "%E9".
    for (unsigned char c : text) {
        if (keep(c)) {
            out.push_back(char(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // Both digits must lie inside the text: in "a%4" the "%" is at 1, and 1 + 2 reaches the
        // size 3.
        if (i + 2 >= text.size()) return std::nullopt;
        const int hi = hexValue(text[i + 1]);
        const int lo = hexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    if (!isValidUtf8(out)) return std::nullopt;
    return out;
}

std::vector<std::pair<std::string, std::string>> queryItems(std::string_view url) {
    std::vector<std::pair<std::string, std::string>> items;
    const size_t q = url.find('?');
    if (q == std::string_view::npos) return items;
    std::string_view query = url.substr(q + 1);
    if (const size_t hash = query.find('#'); hash != std::string_view::npos) query = query.substr(0, hash);
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view part = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
        if (part.empty()) continue;
        // Only the first "=" splits, so "a=b=c" gives "a" and "b=c".
        const size_t eq = part.find('=');
        auto name = percentDecoded(part.substr(0, eq));
        auto value = eq == std::string_view::npos ? std::optional<std::string>("")
                                                  : percentDecoded(part.substr(eq + 1));
        if (name && value) items.emplace_back(std::move(*name), std::move(*value));
    }
    return items;
}

std::string withoutQuery(std::string_view url) {
    // Whichever mark comes first cuts; with neither, npos keeps the whole URL.
    return std::string(url.substr(0, url.find_first_of("?#")));
}

}  // namespace kivo
