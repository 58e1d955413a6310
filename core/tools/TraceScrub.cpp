#include "core/tools/TraceScrub.h"

#include <array>
#include <string_view>

#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/JsonWriter.h"

namespace kivo {
namespace {

constexpr std::string_view kReceiptKey = "receiptData";
constexpr std::array<std::string_view, 11> kSecretKeys = {
    "token", "account_token", "identityToken", "accessToken", "access_token", "authenticationToken",
    "id_token", "refresh_token", "signature", "salt", "secret"};

// Messages whose whole argument text is a credential.
constexpr std::array<std::string_view, 1> kCredentialArgSubOrders = {"kivoServiceLogin"};

bool takesCredentialArg(std::string_view subOrder) {
    for (auto s : kCredentialArgSubOrders) {
        if (s == subOrder) return true;
    }
    return false;
}

bool mentionsSecret(std::string_view text) {
    if (text.find(kReceiptKey) != std::string_view::npos) return true;
    for (auto s : kCredentialArgSubOrders) {
        if (text.find(s) != std::string_view::npos) return true;
    }
    // Every credential key but the three below contains one of these.
    return text.find("oken") != std::string_view::npos || text.find("signature") != std::string_view::npos ||
           text.find("salt") != std::string_view::npos || text.find("secret") != std::string_view::npos;
}

bool isSecretKey(std::string_view key) {
    for (auto k : kSecretKeys) {
        if (k == key) return true;
    }
    return false;
}

void scrubValue(Json& value, int depth, bool& sawReceipt);

// A string value that is itself a JSON object or array is scrubbed and written back.
void scrubEmbedded(Json& value, int depth, bool& sawReceipt) {
    const auto& s = value.get_ref<const std::string&>();
    if (s.size() < 2 || !mentionsSecret(s)) return;
    const size_t start = s.find_first_not_of(" \t\r\n");
    std::optional<Json> parsed;
    if (start != std::string::npos && (s[start] == '{' || s[start] == '[')) parsed = KivoSDK_Tool::getJsonWithStr(s);
    if (!parsed) {
        if (s.find(kReceiptKey) != std::string::npos) {
            value = kReceiptPlaceholder;
            sawReceipt = true;
        }
        return;
    }
    scrubValue(*parsed, depth + 1, sawReceipt);
    if (auto text = writeJson(*parsed, JsonStyle::prettyOneLine)) value = std::move(*text);
}

void scrubValue(Json& value, int depth, bool& sawReceipt) {
    if (depth > 64) return;
    if (value.is_object()) {
        // An engine request that carries a credential as its whole argument.
        if (auto sub = value.find("subOrder"); sub != value.end() && sub->is_string() &&
                                               takesCredentialArg(sub->get_ref<const std::string&>())) {
            auto args = value.find("args");
            if (args != value.end() && !args->is_null() && *args != "") *args = kSecretPlaceholder;
        }
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (it.key() == kReceiptKey) {
                it.value() = kReceiptPlaceholder;
                sawReceipt = true;
            } else if (isSecretKey(it.key())) {
                it.value() = kSecretPlaceholder;
            } else {
                scrubValue(it.value(), depth + 1, sawReceipt);
            }
        }
    } else if (value.is_array()) {
        for (auto& v : value) scrubValue(v, depth + 1, sawReceipt);
    } else if (value.is_string()) {
        scrubEmbedded(value, depth, sawReceipt);
    }
}

}  // namespace

OptText scrubForTrace(const OptText& text) {
    if (!text || !mentionsSecret(*text)) return text;
    auto parsed = KivoSDK_Tool::getJsonWithStr(*text);
    if (!parsed || !(parsed->is_object() || parsed->is_array())) {
        // A receipt in a text that is not JSON: nothing of it may reach the trace.
        if (text->find(kReceiptKey) != std::string::npos) {
            return KivoSDK_Tool::getJsonStrWithDic(Json{{std::string(kReceiptKey), kReceiptPlaceholder}});
        }
        return text;
    }
    bool sawReceipt = false;
    scrubValue(*parsed, 0, sawReceipt);
    if (parsed->is_object()) {
        // Where the receipt was mentioned but not held under its key, the key is still set.
        if (!sawReceipt && text->find(kReceiptKey) != std::string::npos) {
            (*parsed)[std::string(kReceiptKey)] = kReceiptPlaceholder;
        }
        return KivoSDK_Tool::getJsonStrWithDic(*parsed);
    }
    return writeJson(*parsed, JsonStyle::prettyOneLine).value_or("");
}

OptText scrubArgumentForTrace(const OptText& arg, const OptText& subOrder) {
    if (arg && !arg->empty() && subOrder && takesCredentialArg(*subOrder)) {
        return std::string(kSecretPlaceholder);
    }
    return scrubForTrace(arg);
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
