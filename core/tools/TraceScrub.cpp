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

}  // namespace kivo
