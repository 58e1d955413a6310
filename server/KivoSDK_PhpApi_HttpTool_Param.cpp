#include "server/KivoSDK_PhpApi_HttpTool_Param.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

#include "core/config/KivoSDK_Cofing.h"
#include "core/tools/JsonWriter.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Encrypt.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/Utf8.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"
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
std::string encodeAmpersandValue(std::string_view text) {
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

// An object's entries by position.
using Pairs = Json::object_t::Container;

// Where each sent entry of a trace request comes from, in signing order, for one pair of key
// lists: a caller's object, the entries replacing its own, or the service's common texts.
struct TracePlan {
    enum From : uint8_t { kDic, kMore, kCommon };
    struct Ref {
        From from;
        uint32_t index;
        // "&key=", as the form body writes the field.
        std::string field;
        bool encodeAlways;
    };
    std::vector<std::string> dicKeys;
    std::vector<std::string> moreKeys;
    std::vector<Ref> order;
};

constexpr std::string_view kTraceCommonKeys[] = {"app_id", "ip",      "timestamp", "nation",
                                                 "adfrom", "adfrom2", "op_time"};

const Pairs* objectOf(const Json& value) {
    if (!value.is_object()) return nullptr;
    return &static_cast<const Pairs&>(value.get_ref<const Json::object_t&>());
}

bool hasKeys(const std::vector<std::string>& keys, const Pairs* object) {
    if (!object) return keys.empty();
    if (object->size() != keys.size()) return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        if ((*object)[i].first != keys[i]) return false;
    }
    return true;
}

std::string formField(std::string_view key) {
    std::string field = "&";
    field += key;
    field += '=';
    return field;
}

TracePlan makeTracePlan(const Pairs* dic, const Pairs* more) {
    TracePlan plan;
    auto isCommon = [](std::string_view key) {
        return std::find(std::begin(kTraceCommonKeys), std::end(kTraceCommonKeys), key) !=
               std::end(kTraceCommonKeys);
    };
    auto inMore = [more](const std::string& key) {
        return more &&
               std::any_of(more->begin(), more->end(), [&key](const auto& e) { return e.first == key; });
    };
    std::vector<Entry> entries;
    std::vector<TracePlan::Ref> refs;
    const size_t count = (dic ? dic->size() : 0) + (more ? more->size() : 0) + std::size(kTraceCommonKeys);
    entries.reserve(count);
    refs.reserve(count);
    // Each common entry replaces the caller's of the same name, and more's entries dic's.
    if (dic) {
        for (size_t i = 0; i < dic->size(); ++i) {
            const std::string& key = (*dic)[i].first;
            plan.dicKeys.push_back(key);
            if (isCommon(key) || inMore(key)) continue;
            entries.push_back({key, nullptr, {}});
            refs.push_back({TracePlan::kDic, uint32_t(i), {}, false});
        }
    }
    if (more) {
        for (size_t i = 0; i < more->size(); ++i) {
            const std::string& key = (*more)[i].first;
            plan.moreKeys.push_back(key);
            if (isCommon(key)) continue;
            entries.push_back({key, nullptr, {}});
            refs.push_back({TracePlan::kMore, uint32_t(i), {}, false});
        }
    }
    for (size_t i = 0; i < std::size(kTraceCommonKeys); ++i) {
        entries.push_back({kTraceCommonKeys[i], nullptr, {}});
        refs.push_back({TracePlan::kCommon, uint32_t(i), {}, false});
    }
    for (const Entry* e : sortedEntries(entries)) {
        TracePlan::Ref& ref = plan.order.emplace_back(std::move(refs[size_t(e - entries.data())]));
        ref.field = formField(e->key);
        ref.encodeAlways = KivoSDK_PhpApi_HttpTool::encodesEveryValue(e->key);
    }
    return plan;
}

// The signing order depends on the keys alone, and the step reports repeat the same keys: the
// last few orders sorted are kept. Never destroyed: traces may be signed while the process exits.
std::shared_ptr<const TracePlan> tracePlan(const Pairs* dic, const Pairs* more) {
    constexpr size_t kKept = 4;
    struct Kept {
        std::mutex mutex;
        std::vector<std::shared_ptr<const TracePlan>> plans;
        size_t next = 0;
    };
    static auto* kept = new Kept();
    {
        std::lock_guard lock(kept->mutex);
        for (const auto& plan : kept->plans) {
            if (hasKeys(plan->dicKeys, dic) && hasKeys(plan->moreKeys, more)) return plan;
        }
    }
    auto plan = std::make_shared<const TracePlan>(makeTracePlan(dic, more));
    std::lock_guard lock(kept->mutex);
    if (kept->plans.size() < kKept) {
        kept->plans.push_back(plan);
    } else {
        kept->plans[kept->next] = plan;
        kept->next = (kept->next + 1) % kKept;
    }
    return plan;
}

// Hands each sent entry of a trace request to add as its field ("&key="), whether its key has
// every value encoded, and its text, in signing order, "sign" last; a value holding "&" goes
// percent-encoded, the signature covering it plain. One MD5 over "key=value" pairs and the secret;
// the trace service takes no prefix.
template <class Add>
void signTrace(const Json& dic, const Json& more, Add&& add) {
    auto& config = KivoSDK_Cofing::ShareInstance();
    const auto place = clientPlace();
    const std::string appId = config.getTrace_AppId();
    const std::string time = KivoSDK_Server_TimeStamp::shareInstance().getServerTime();
    const std::string from2 = adfrom2();
    const std::string opTime = deviceSeconds();
    // In the order of kTraceCommonKeys.
    const std::string_view common[] = {appId, place.ip, time, place.city, kAdfrom, from2, opTime};
    static_assert(std::size(common) == std::size(kTraceCommonKeys));

    const Pairs* dicObject = objectOf(dic);
    const Pairs* moreObject = objectOf(more);
    const auto planned = tracePlan(dicObject, moreObject);
    const TracePlan& plan = *planned;
    std::string signed_;
    signed_.reserve(2048);
    std::string scratch;
    for (const TracePlan::Ref& ref : plan.order) {
        std::string_view text;
        if (ref.from == TracePlan::kCommon) {
            text = common[ref.index];
        } else {
            const Json& value = (ref.from == TracePlan::kDic ? *dicObject : *moreObject)[ref.index].second;
            if (value.is_string()) {
                text = value.get_ref<const std::string&>();
            } else if (auto other = valueText(value)) {
                scratch = std::move(*other);
                text = scratch;
            } else {
                continue;
            }
        }
        signed_.append(ref.field, 1);
        signed_ += text;
        if (text.find('&') == std::string_view::npos) {
            add(ref.field, ref.encodeAlways, text);
        } else {
            add(ref.field, ref.encodeAlways, encodeAmpersandValue(text));
        }
    }
    signed_ += config.getTrace_AppSecret();
    add("&sign=", false, KivoSDK_Tool_Encrypt::MD5Low32(signed_));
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
    signTrace(dic, Json::object(), [&sorted](std::string_view field, bool, std::string_view text) {
        sorted.Container::emplace_back(std::string(field.substr(1, field.size() - 2)), std::string(text));
    });
    return out;
}

std::string KivoSDK_PhpApi_HttpTool_Param::traceForm(const Json& dic, const Json& more) {
    std::string body;
    body.reserve(2048);
    signTrace(dic, more, [&body](std::string_view field, bool encodeAlways, std::string_view text) {
        body += body.empty() ? field.substr(1) : field;
        KivoSDK_PhpApi_HttpTool::appendFormValue(body, text, encodeAlways);
    });
    return body;
}
