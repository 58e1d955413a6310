#include "core/tools/KivoSDK_Tool.h"

#include <mutex>

#include "core/tools/JsonText.h"
#include "core/tools/JsonWriter.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/PercentEncoding.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/foundation/UserDefaults.h"

using kivo::Json;
using kivo::OptText;

namespace {

struct FirstLaunch {
    std::mutex mutex;
    std::optional<bool> first;
};

FirstLaunch& firstLaunch() {
    static auto* state = new FirstLaunch();
    return *state;
}

}  // namespace

std::optional<Json> KivoSDK_Tool::getJsonWithStr(const OptText& text) {
    if (!text) return Json::object();
    return kivo::parseJsonContainer(*text);
}

std::string KivoSDK_Tool::getJsonStrWithDic(const Json& dic) {
    if (!dic.is_object()) return "";
    std::string error;
    auto text = kivo::writeJson(dic, kivo::JsonStyle::prettyOneLine, &error);
    if (!text) {
        kivo::Console::log(error);
        return "";
    }
    return std::move(*text);
}

std::string KivoSDK_Tool::getJsonStrWithDic(const std::optional<Json>& dic) {
    return dic ? getJsonStrWithDic(*dic) : std::string();
}

OptText KivoSDK_Tool::getJsonStrWithDicNoOptions(const Json& dic) {
    if (!dic.is_object()) return std::string();
    std::string error;
    auto text = kivo::writeJson(dic, kivo::JsonStyle::compact, &error);
    if (!text) {
        kivo::Console::log("JSON 序列化错误: " + error);
        return std::nullopt;
    }
    return text;
}

OptText KivoSDK_Tool::getJsonStrWithDicNoOptions(const std::optional<Json>& dic) {
    return dic ? getJsonStrWithDicNoOptions(*dic) : OptText(std::string());
}

std::string KivoSDK_Tool::getJsonStrWithArray(const Json& array) {
    if (!array.is_array()) return "";
    return kivo::writeJson(array, kivo::JsonStyle::compact).value_or("");
}

std::string KivoSDK_Tool::getJsonStrWithArray(const std::optional<Json>& array) {
    return array ? getJsonStrWithArray(*array) : std::string();
}

std::optional<Json> KivoSDK_Tool::getValueFromDicWithDic(const Json& dic, const std::string& key) {
    if (!dic.is_object()) return std::nullopt;
    auto it = dic.find(key);
    if (it == dic.end()) return std::nullopt;
    return *it;
}

std::optional<Json> KivoSDK_Tool::getValueFromDicWithDic(const std::optional<Json>& dic,
                                                         const std::string& key) {
    return dic ? getValueFromDicWithDic(*dic, key) : std::nullopt;
}

Json KivoSDK_Tool::isEntiyWithKey(const std::optional<Json>& value) {
    return value ? *value : Json("");
}

std::string KivoSDK_Tool::isEntiyWithKey(const OptText& value) {
    return value.value_or("");
}

bool KivoSDK_Tool::isEmpty(const std::string& value) {
    return kivo::isBlankText(value);
}

bool KivoSDK_Tool::isEmpty(const char* value) {
    return value ? kivo::isBlankText(value) : true;
}

bool KivoSDK_Tool::isEmpty(const OptText& value) {
    return value ? kivo::isBlankText(*value) : true;
}

bool KivoSDK_Tool::isEmpty(const Json& value) {
    if (value.is_null()) return true;
    if (value.is_string()) return kivo::isBlankText(value.get_ref<const std::string&>());
    kivo::Console::log("isEmpty error-->-[" + std::string(value.type_name()) +
                       " stringByTrimmingCharactersInSet:]: unrecognized selector");
    return true;
}

bool KivoSDK_Tool::isEmpty(const std::optional<Json>& value) {
    return value ? isEmpty(*value) : true;
}

Json KivoSDK_Tool::getMutDicWithDic(const std::optional<Json>& value) {
    if (value && value->is_object()) return *value;
    return Json::object();
}

std::string KivoSDK_Tool::urlEncodedString(const std::string& text) {
    return kivo::percentEncode(text, [](unsigned char c) {
        return std::string_view("?!@#$^&%*+,:;='\"`<>()[]{}/\\| ").find(char(c)) == std::string_view::npos;
    });
}

bool KivoSDK_Tool::isFirstLaunch() {
    FirstLaunch& state = firstLaunch();
    // Held while the flag is read and stored, so that two first calls give one answer.
    std::lock_guard lock(state.mutex);
    if (!state.first) {
        auto& defaults = kivo::UserDefaults::standardUserDefaults();
        state.first = !defaults.boolForKey("KivoSDKLaunchedBefore");
        if (*state.first) defaults.setBool(true, "KivoSDKLaunchedBefore");
    }
    return *state.first;
}

void KivoSDK_Tool::resetFirstLaunchForTesting() {
    FirstLaunch& state = firstLaunch();
    std::lock_guard lock(state.mutex);
    state.first.reset();
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Core, [] { KivoSDK_Tool::resetFirstLaunchForTesting(); });

std::optional<Json> KivoSDK_Tool::getPlistDicWithPlistName(const std::string& name) {
    auto dict = kivo::Bundle::propertyList(name);
    if (!dict || !dict->is_object()) return std::nullopt;
    return dict;
}
