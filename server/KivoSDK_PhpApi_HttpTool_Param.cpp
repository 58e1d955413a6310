#include "server/KivoSDK_PhpApi_HttpTool_Param.h"

#include <algorithm>
#include <charconv>
#include <functional>
#include <iterator>
#include <vector>

#include "core/config/KivoSDK_Cofing.h"
#include "core/tools/JsonWriter.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Encrypt.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Utf8.h"
#include "server/KivoSDK_Server_IP.h"
#include "server/KivoSDK_Server_TimeStamp.h"

using kivo::Json;

namespace {

const std::string kClientType = "ios";
// The ad-source values the system messages also report.
const std::string kAdfrom = "ios";
std::string adfrom2() {
    return kAdfrom + "_" + kivo::orNull(KivoSDK_Tool_SysInfo::getBundleid());
}

// Decodes UTF-8 into UTF-16 code units; an invalid byte stands for itself.
std::u16string codeUnits(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        const size_t len = kivo::decodeUtf8(text, i, cp);
        if (len == 0) {
            out.push_back(char16_t(static_cast<unsigned char>(text[i])));
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
        i += len;
    }
    return out;
}

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// <0, 0 or >0 with digit runs compared by value; over UTF-16 code units, or over the bytes of
// ASCII texts, whose units they are.
template <class Text>
int numericCompare(const Text& a, const Text& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            size_t ei = i, ej = j;
            while (ei < a.size() && isDigit(a[ei])) ++ei;
            while (ej < b.size() && isDigit(b[ej])) ++ej;
            while (i < ei - 1 && a[i] == u'0') ++i;
            while (j < ej - 1 && b[j] == u'0') ++j;
            if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
            for (; i < ei; ++i, ++j) {
                if (a[i] != b[j]) return a[i] < b[j] ? -1 : 1;
            }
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

// The value as the backend signs it; nothing for a null or any kind the backend cannot receive.
std::optional<std::string> valueText(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::boolean:
            return std::string(value.get<bool>() ? "1" : "0");
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return kivo::writeJsonNumber(value);
        case Json::value_t::array:
            return KivoSDK_Tool::getJsonStrWithArray(value);
        case Json::value_t::object:
            return KivoSDK_Tool::getJsonStrWithDic(value);
        default:
            return std::nullopt;
    }
}

// Every byte but ASCII letters and digits as %XX, so the form writer never sees a raw "&".
std::string encodeAmpersandValue(const std::string& text) {
    return kivo::percentEncode(text, kivo::isAsciiAlphanumeric);
}

// The text sent for a value: one holding "&" percent-encoded, the signature still covering it plain.
std::string sentText(std::string text) {
    if (text.find('&') == std::string::npos) return text;
    return encodeAmpersandValue(text);
}

// One entry to sign: a caller's value, or a common text.
struct Entry {
    std::string_view key;
    const Json* value;
    std::string_view text;  // when there is no value
};

// Sorts pointers, so that the sort moves nothing larger.
std::vector<const Entry*> sortedEntries(const std::vector<Entry>& entries) {
    std::vector<const Entry*> order;
    order.reserve(entries.size());
    for (const Entry& e : entries) order.push_back(&e);
    bool allAscii =
        std::all_of(entries.begin(), entries.end(), [](const Entry& e) { return isAscii(e.key); });
    if (allAscii) {
        std::sort(order.begin(), order.end(), [](const Entry* a, const Entry* b) {
            int c = numericCompare(a->key, b->key);
            return c != 0 ? c < 0 : a->key < b->key;
        });
        return order;
    }
    std::vector<std::u16string> units;
    units.reserve(entries.size());
    for (const Entry& e : entries) units.push_back(codeUnits(e.key));
    auto unitsOf = [&](const Entry* e) -> const std::u16string& { return units[size_t(e - entries.data())]; };
    std::sort(order.begin(), order.end(), [&](const Entry* a, const Entry* b) {
        int c = numericCompare(unitsOf(a), unitsOf(b));
        return c != 0 ? c < 0 : unitsOf(a) < unitsOf(b);
    });
    return order;
}

std::string deviceSeconds() {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, kivo::Clock::current().now(), std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
}

// The client's address and city; "" while unknown (reading may start a fetch).
struct ClientPlace {
    std::string ip;
    std::string city;
};
ClientPlace clientPlace() {
    auto model = KivoSDK_Server_IP::shareInstance().getHttpIPObj();
    if (!model) return {};
    return {model->ip.value_or(""), model->city.value_or("")};
}

// Login/pay and tool: the prefix, then the MD5 of the signed text and the secret.
Json signWithPrefix(const Json& params, const std::string& secret) {
    auto sorted = KivoSDK_PhpApi_HttpTool_Param::paramSort(params, 0);
    std::string inner = KivoSDK_Tool_Encrypt::MD5Low32(sorted.sortSignValue + secret);
    sorted.sortParamDic["sign"] =
        KivoSDK_Tool_Encrypt::MD5Low32(KivoSDK_Cofing::ShareInstance().getSign_Prefix() + inner);
    return std::move(sorted.sortParamDic);
}

}  // namespace

bool KivoSDK_PhpApi_HttpTool_Param::keyLess(const std::string& a, const std::string& b) {
    auto ua = codeUnits(a);
    auto ub = codeUnits(b);
    int order = numericCompare(ua, ub);
    // Equal by value ("a01", "a1"): fall back to the literal order so the result is total.
    return order != 0 ? order < 0 : ua < ub;
}

KivoSDK_PhpApi_HttpTool_Param::SortResult KivoSDK_PhpApi_HttpTool_Param::paramSort(const Json& dic,
                                                                                   int sortType) {
    SortResult result;
    if (!dic.is_object()) return result;
    std::vector<Entry> entries;
    entries.reserve(dic.size());
    for (auto it = dic.begin(); it != dic.end(); ++it) entries.push_back({it.key(), &*it, {}});
    // The keys are those of one object, so each is added without looking for an earlier one.
    Json::object_t* sorted = nullptr;
    for (const Entry* entry : sortedEntries(entries)) {
        const Entry& e = *entry;
        auto text = valueText(*e.value);
        if (!text) continue;
        if (!sorted) {
            result.sortParamDic = Json::object();
            sorted = &result.sortParamDic.get_ref<Json::object_t&>();
            sorted->reserve(entries.size() + 1);  // and "sign"
        }
        if (sortType == 1) {
            result.sortSignValue += e.key;
            result.sortSignValue += '=';
        }
        result.sortSignValue += *text;
        sorted->Container::emplace_back(std::string(e.key), sentText(std::move(*text)));
    }
    return result;
}

Json KivoSDK_PhpApi_HttpTool_Param::resetHttpPostParam(const std::optional<Json>& dic, ESeviceType type) {
    Json params = KivoSDK_Tool::getMutDicWithDic(dic);
    switch (type) {
        case ESeviceType::loginUrl:
        case ESeviceType::payUrl:
            return resetSDKParam(std::move(params));
        case ESeviceType::toolUrl:
            return resetToolParam(std::move(params));
        case ESeviceType::traceUrl:
            return resetTraceParam(std::move(params));
    }
    return Json::object();
}

Json KivoSDK_PhpApi_HttpTool_Param::resetSDKParam(Json dic) {
    auto& config = KivoSDK_Cofing::ShareInstance();
    const std::string time = KivoSDK_Server_TimeStamp::shareInstance().getServerTime();
    Json params = dic.is_object() ? std::move(dic) : Json::object();
    params["app_id"] = config.getAppId();
    params["ip"] = clientPlace().ip;
    params["_client_type"] = kClientType;
    params["ext"] = "task:" + time;
    params["timestamp"] = time;
    params["adfrom"] = kAdfrom;
    params["adfrom2"] = adfrom2();
    return signWithPrefix(params, config.getAppSecret());
}

Json KivoSDK_PhpApi_HttpTool_Param::resetToolParam(Json dic) {
    auto& config = KivoSDK_Cofing::ShareInstance();
    Json params = dic.is_object() ? std::move(dic) : Json::object();
    params["app_id"] = config.getTool_AppId();
    params["_client_type"] = kClientType;
    params["timestamp"] = KivoSDK_Server_TimeStamp::shareInstance().getServerTime();
    return signWithPrefix(params, config.getTool_AppSecret());
}

Json KivoSDK_PhpApi_HttpTool_Param::resetTraceParam(Json dic) {
    Json out = Json::object();
    auto& sorted = out.get_ref<Json::object_t&>();
    signTraceParam(dic, Json::object(), [&sorted](std::string_view key, std::string text) {
        sorted.Container::emplace_back(std::string(key), std::move(text));
    });
    return out;
}

std::string KivoSDK_PhpApi_HttpTool_Param::traceForm(const Json& dic, const Json& more,
                                                     void (*append)(std::string& body, std::string_view key,
                                                                    const std::string& text)) {
    std::string body;
    body.reserve(1024);
    signTraceParam(dic, more, [&body, append](std::string_view key, std::string text) {
        if (!body.empty()) body += '&';
        append(body, key, text);
    });
    return body;
}

void KivoSDK_PhpApi_HttpTool_Param::signTraceParam(
    const Json& dic, const Json& more, const std::function<void(std::string_view, std::string)>& add) {
    auto& config = KivoSDK_Cofing::ShareInstance();
    const auto place = clientPlace();
    const std::string appId = config.getTrace_AppId();
    const std::string time = KivoSDK_Server_TimeStamp::shareInstance().getServerTime();
    const std::string from2 = adfrom2();
    const std::string opTime = deviceSeconds();
    // The trace service's own entries; each replaces the caller's entry of the same name.
    const std::pair<std::string_view, std::string_view> common[] = {
        {"app_id", appId},   {"ip", place.ip},   {"timestamp", time}, {"nation", place.city},
        {"adfrom", kAdfrom}, {"adfrom2", from2}, {"op_time", opTime},
    };
    auto isCommon = [&common](const std::string& key) {
        return std::any_of(std::begin(common), std::end(common),
                           [&key](const auto& c) { return c.first == key; });
    };
    std::vector<Entry> entries;
    entries.reserve(dic.size() + more.size() + std::size(common));
    if (dic.is_object()) {
        for (auto it = dic.begin(); it != dic.end(); ++it) {
            const std::string& key = it.key();
            if (!isCommon(key) && !(more.is_object() && more.contains(key)))
                entries.push_back({key, &*it, {}});
        }
    }
    if (more.is_object()) {
        for (auto it = more.begin(); it != more.end(); ++it) {
            if (!isCommon(it.key())) entries.push_back({it.key(), &*it, {}});
        }
    }
    for (const auto& [key, text] : common) entries.push_back({key, nullptr, text});
    // One MD5 over "key=value" pairs and the secret; the trace service takes no prefix.
    std::string signed_;
    signed_.reserve(1024);
    for (const Entry* entry : sortedEntries(entries)) {
        const Entry& e = *entry;
        std::optional<std::string> text = e.value ? valueText(*e.value) : std::string(e.text);
        if (!text) continue;
        signed_ += e.key;
        signed_ += '=';
        signed_ += *text;
        add(e.key, sentText(std::move(*text)));
    }
    signed_ += config.getTrace_AppSecret();
    add("sign", KivoSDK_Tool_Encrypt::MD5Low32(signed_));
}
