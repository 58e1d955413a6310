#include "core/tools/TraceScrub.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <functional>
#include <string_view>

#include "core/tools/JsonWriter.h"
#include "core/tools/KivoSDK_Tool.h"

namespace kivo {
namespace {

constexpr std::string_view kReceiptKey = "receiptData";
// Key names that hold a secret, matched without regard to case as whole names or as suffixes
// ("account_token", "identityToken", "App_Secret", "userPassword").
constexpr std::array<std::string_view, 6> kSecretKeys = {"token",     "password", "secret",
                                                         "signature", "salt",     "authorizationCode"};
// The verification codes of the phone-code messages: the image code anywhere, and "code" beside
// the phone number it was sent to ("code" elsewhere is a result code and stays readable).
constexpr std::string_view kImageCodeKey = "img_code";
constexpr std::string_view kPhoneKey = "mobile";
constexpr std::string_view kPhoneCodeKey = "code";

// Messages whose whole argument text is a credential.
constexpr std::array<std::string_view, 1> kCredentialArgSubOrders = {"kivoServiceLogin"};

constexpr int kMaxDepth = 64;

bool takesCredentialArg(std::string_view subOrder) {
    for (auto s : kCredentialArgSubOrders) {
        if (s == subOrder) return true;
    }
    return false;
}

// Key names are ASCII; the user's locale must not change what matches.
constexpr char lowerChar(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (suffix.size() > text.size()) return false;
    const size_t at = text.size() - suffix.size();
    for (size_t i = 0; i < suffix.size(); ++i) {
        if (lowerChar(text[at + i]) != lowerChar(suffix[i])) return false;
    }
    return true;
}

bool isReceiptKey(std::string_view key) {
    return endsWithNoCase(key, kReceiptKey);
}

bool isSecretKey(std::string_view key) {
    if (endsWithNoCase(key, kImageCodeKey)) return true;
    for (auto k : kSecretKeys) {
        if (endsWithNoCase(key, k)) return true;
    }
    return false;
}

// Every word whose presence sends a text on to parsing, lower-cased once. A credential sub order
// matched without regard to case only costs a parse that changes nothing.
constexpr std::array<std::string_view, 10> kMentionWords = {
    "token",       "password", "secret", "signature",       "salt", "authorizationcode",
    "receiptdata", "img_code", "mobile", "kivoservicelogin"};

// Which first letters start a word of kMentionWords, and which letters follow each of them, so
// most places of a text cost one or two lookups.
constexpr std::array<bool, 256> kMentionStarts = [] {
    std::array<bool, 256> starts{};
    for (auto w : kMentionWords) starts[static_cast<unsigned char>(w[0])] = true;
    return starts;
}();
constexpr std::array<std::array<uint64_t, 4>, 256> kMentionSeconds = [] {
    std::array<std::array<uint64_t, 4>, 256> seconds{};
    for (auto w : kMentionWords) {
        const auto second = static_cast<unsigned char>(w[1]);
        seconds[static_cast<unsigned char>(w[0])][second >> 6] |= uint64_t(1) << (second & 63);
    }
    return seconds;
}();
static_assert(std::all_of(kMentionWords.begin(), kMentionWords.end(), [](auto w) { return w.size() >= 2; }));

bool matchesLoweredAt(std::string_view text, size_t at, std::string_view lowered) {
    if (lowered.size() > text.size() - at) return false;
    for (size_t i = 1; i < lowered.size(); ++i) {
        if (lowerChar(text[at + i]) != lowered[i]) return false;
    }
    return true;
}

// Cheap test before any parsing: most texts name no secret at all. One pass, nothing copied.
bool mentionsSecret(std::string_view text) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = lowerChar(text[i]);
        if (!kMentionStarts[static_cast<unsigned char>(c)]) continue;
        const auto next = static_cast<unsigned char>(lowerChar(text[i + 1]));
        if (!((kMentionSeconds[static_cast<unsigned char>(c)][next >> 6] >> (next & 63)) & 1)) continue;
        for (auto w : kMentionWords) {
            if (w[0] == c && matchesLoweredAt(text, i, w)) return true;
        }
    }
    return false;
}

// Secret-named query parameters of the addresses in a text ("…?access_token=…&a=1",
// "…#id_token=…"): their values are replaced. True when something changed.
bool scrubQueryParameters(std::string& s) {
    bool changed = false;
    auto isNameChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == '%' ||
               c == '[' || c == ']';
    };
    const std::string_view placeholder = kSecretPlaceholder;
    for (size_t i = s.find_first_of("?&#"); i != std::string::npos; i = s.find_first_of("?&#", i)) {
        const size_t nameStart = i + 1;
        size_t eq = nameStart;
        while (eq < s.size() && isNameChar(s[eq])) ++eq;
        if (eq == nameStart || eq >= s.size() || s[eq] != '=' ||
            !isSecretKey(std::string_view(s).substr(nameStart, eq - nameStart))) {
            i = nameStart;
            continue;
        }
        const size_t valueStart = eq + 1;
        const size_t valueEnd = std::min(s.find_first_of("&# \t\r\n\"'<>", valueStart), s.size());
        const std::string_view value = std::string_view(s).substr(valueStart, valueEnd - valueStart);
        if (!value.empty() && value != placeholder) {
            s.replace(valueStart, valueEnd - valueStart, placeholder);
            changed = true;
        }
        i = valueStart + (value.empty() ? 0 : placeholder.size());
    }
    return changed;
}

bool scrubValue(Json& value, int depth, bool& sawReceipt);

bool replaceWith(Json& value, const char* placeholder) {
    if (value.is_string() && value.get_ref<const std::string&>() == placeholder) return false;
    value = placeholder;
    return true;
}

std::optional<std::string> written(const Json& value) {
    return writeJson(value, JsonStyle::prettyOneLine);
}

// A text: JSON, JSON after a prefix ("【param】{…}"), or plain; the JSON is scrubbed and written
// back, addresses in the rest have their secret parameters replaced. plainReceipt is what a plain
// text mentioning a receipt becomes. True when something changed.
bool scrubText(std::string& s, int depth, bool& sawReceipt,
               const std::function<std::string()>& plainReceipt) {
    if (depth > kMaxDepth || !mentionsSecret(s)) return false;
    const size_t open = s.find_first_of("{[");
    std::optional<Json> parsed;
    if (open != std::string::npos) {
        parsed = KivoSDK_Tool::getJsonWithStr(s.substr(open));
        if (parsed && !parsed->is_structured()) parsed.reset();
    }
    std::string prefix = parsed ? s.substr(0, open) : s;
    bool changed = scrubQueryParameters(prefix);
    if (parsed) {
        bool receiptHere = false;
        const bool inner = scrubValue(*parsed, depth + 1, receiptHere);
        sawReceipt = sawReceipt || receiptHere;
        if (inner) {
            if (auto text = written(*parsed)) {
                s = prefix + *text;
                return true;
            }
        }
        if (changed) s = prefix + s.substr(open);
        return changed;
    }
    if (prefix.find(kReceiptKey) != std::string::npos) {
        // A receipt in a text that is not JSON: nothing of it may reach the trace.
        s = plainReceipt();
        sawReceipt = true;
        return true;
    }
    if (changed) s = std::move(prefix);
    return changed;
}

bool scrubValue(Json& value, int depth, bool& sawReceipt) {
    if (depth > kMaxDepth) return false;
    bool changed = false;
    if (value.is_object()) {
        // An engine request that carries a credential as its whole argument.
        if (auto sub = value.find("subOrder"); sub != value.end() && sub->is_string() &&
                                               takesCredentialArg(sub->get_ref<const std::string&>())) {
            auto args = value.find("args");
            if (args != value.end() && !args->is_null() && *args != "")
                changed |= replaceWith(*args, kSecretPlaceholder);
        }
        const bool phone = value.contains(kPhoneKey);
        for (auto it = value.begin(); it != value.end(); ++it) {
            const std::string& key = it.key();
            if (isReceiptKey(key)) {
                changed |= replaceWith(it.value(), kReceiptPlaceholder);
                sawReceipt = true;
            } else if (isSecretKey(key) || (phone && key == kPhoneCodeKey && !it.value().is_null())) {
                changed |= replaceWith(it.value(), kSecretPlaceholder);
            } else {
                changed |= scrubValue(it.value(), depth + 1, sawReceipt);
            }
        }
    } else if (value.is_array()) {
        for (auto& v : value) changed |= scrubValue(v, depth + 1, sawReceipt);
    } else if (value.is_string()) {
        std::string s = value.get<std::string>();
        if (scrubText(s, depth, sawReceipt, [] { return std::string(kReceiptPlaceholder); })) {
            value = std::move(s);
            changed = true;
        }
    }
    return changed;
}

}  // namespace

OptText scrubForTrace(const OptText& text) {
    if (!text || !mentionsSecret(*text)) return text;
    auto parsed = KivoSDK_Tool::getJsonWithStr(*text);
    if (parsed && parsed->is_structured()) {
        bool sawReceipt = false;
        bool changed = scrubValue(*parsed, 0, sawReceipt);
        // Where the receipt was mentioned but not held under its key, the key is still set.
        if (parsed->is_object() && !sawReceipt && text->find(kReceiptKey) != std::string::npos) {
            (*parsed)[std::string(kReceiptKey)] = kReceiptPlaceholder;
            changed = true;
        }
        if (!changed) return text;
        if (parsed->is_object()) return KivoSDK_Tool::getJsonStrWithDic(*parsed);
        return written(*parsed).value_or("");
    }
    std::string out = *text;
    bool sawReceipt = false;
    scrubText(out, 0, sawReceipt, [] {
        return KivoSDK_Tool::getJsonStrWithDic(Json{{std::string(kReceiptKey), kReceiptPlaceholder}});
    });
    return out;
}

bool isCredentialArgument(const OptText& arg, const OptText& subOrder) {
    return arg && !arg->empty() && subOrder && takesCredentialArg(*subOrder);
}

OptText scrubArgumentForTrace(const OptText& arg, const OptText& subOrder) {
    if (isCredentialArgument(arg, subOrder)) return std::string(kSecretPlaceholder);
    return scrubForTrace(arg);
}

Json scrubValueForTrace(Json value) {
    bool sawReceipt = false;
    scrubValue(value, 0, sawReceipt);
    return value;
}

namespace {

bool endsAddress(char c) {
    return std::string_view(" \t\r\n\"'<>()[]{},").find(c) != std::string_view::npos;
}

}  // namespace

namespace {

std::string plainWithoutQueries(const std::string& text);

std::optional<std::string> jsonWithoutQueries(const std::string& text, int depth);

// Strings of a JSON value cut in place; true when one changed.
bool cutStrings(Json& value, int depth) {
    if (depth > 32) return false;
    bool changed = false;
    if (value.is_object() || value.is_array()) {
        for (auto& v : value) changed = cutStrings(v, depth + 1) || changed;
    } else if (value.is_string()) {
        const auto& s = value.get_ref<const std::string&>();
        std::string cut = jsonWithoutQueries(s, depth + 1).value_or(plainWithoutQueries(s));
        if (cut != s) {
            value = std::move(cut);
            changed = true;
        }
    }
    return changed;
}

// Nothing when the text is no JSON object or array.
std::optional<std::string> jsonWithoutQueries(const std::string& text, int depth) {
    const size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos || (text[start] != '{' && text[start] != '[')) return std::nullopt;
    auto parsed = KivoSDK_Tool::getJsonWithStr(text);
    if (!parsed || !(parsed->is_object() || parsed->is_array())) return std::nullopt;
    if (!cutStrings(*parsed, depth)) return text;
    return writeJson(*parsed, JsonStyle::prettyOneLine);
}

}  // namespace

std::string withoutUrlQueries(const std::string& text) {
    if (text.find('?') == std::string::npos) return text;
    return jsonWithoutQueries(text, 0).value_or(plainWithoutQueries(text));
}

namespace {

std::string plainWithoutQueries(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        size_t mark = text.find("://", i);
        size_t escaped = text.find(":\\/\\/", i);
        size_t at = std::min(mark, escaped);
        if (at == std::string::npos) break;
        at += at == mark ? 3 : 5;
        out.append(text, i, at - i);
        // The address runs to a character that cannot be in it, or to an escaped quote.
        size_t end = at;
        while (end < text.size() && !endsAddress(text[end]) &&
               !(text[end] == '\\' && end + 1 < text.size() && text[end + 1] == '"'))
            ++end;
        const std::string_view address(text.data() + at, end - at);
        const size_t query = address.find('?');
        if (query == std::string_view::npos) {
            out.append(address);
        } else {
            out.append(address.substr(0, query));
            const size_t fragment = address.find('#', query);
            if (fragment != std::string_view::npos) out.append(address.substr(fragment));
        }
        i = end;
    }
    out.append(text, i, std::string::npos);
    return out;
}

}  // namespace

}  // namespace kivo
