#include "core/config/KivoSDK_Cofing.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <string_view>

#include "core/tools/KivoSDK_LoggerTool.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::OptText;

struct KivoSDK_Cofing::Loaded {
    OptText error;
    int32_t httpUrlType = 0;
    std::string appId, appSecret;
    std::string toolAppId, toolAppSecret;
    std::string traceAppId, traceAppSecret;
    std::string signPrefix;
    Json configDic = Json::object();
    // Set only when the file has "Log_Enable"; otherwise the switch is left alone.
    std::optional<bool> logEnable;
    // The missing base-URL table is reported on every call but written to the console once.
    mutable std::atomic<bool> httpUrlErrorWritten{false};
};

namespace {

constexpr std::string_view kPlaceholder = "KivoSDK_P_";
const std::string kFileMissing = "KivoError-->KivoSDKConfig为空 请确认是否有加入至应用";
const std::string kAppInfoMissing = "KivoError-->AppInfo为空 请确认是否有配置";
const std::string kHttpUrlMissing = "KivoError-->HttpUrl为空 请确认是否有配置";

// Whether this process has read the file; set once, cleared only by a test reset.
std::atomic<bool> g_loaded{false};

std::mutex& loadMutex() {
    static auto* m = new std::mutex();
    return *m;
}

// A setting's integer value: a number (booleans 1 or 0, reals truncated) or a text's leading decimal
// digits; anything else is 0.
int64_t integerValue(const std::optional<Json>& value) {
    if (!value) return 0;
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_number_unsigned()) {
        uint64_t u = value->get<uint64_t>();
        return u > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                 : int64_t(u);
    }
    if (value->is_number_integer()) return value->get<int64_t>();
    if (value->is_number_float()) {
        double d = value->get<double>();
        if (std::isnan(d)) return 0;
        if (d >= 9.2e18) return std::numeric_limits<int64_t>::max();
        if (d <= -9.2e18) return std::numeric_limits<int64_t>::min();
        return int64_t(std::trunc(d));
    }
    if (value->is_string()) return kivo::longLongValue(value->get_ref<const std::string&>());
    return 0;
}

int32_t clampToInt32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(v);
}

int32_t effectiveType(int32_t type) {
    return type >= 1 && type <= 3 ? type : 3;
}

// The backend mixes exactly two ASCII characters into the signature; anything else could never match.
bool isSignPrefix(const std::string& text) {
    if (text.size() != 2) return false;
    for (unsigned char c : text) {
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    return true;
}

}  // namespace

std::shared_ptr<const KivoSDK_Cofing::Loaded> KivoSDK_Cofing::load() {
    // A failed load keeps nothing but its error, so no getter can hand out half a configuration.
    auto failed = [](const std::string& message) {
        auto out = std::make_shared<Loaded>();
        out->error = message;
        return out;
    };

    auto file = KivoSDK_Tool::getPlistDicWithPlistName(KivoSDK_ConfigPlistName);
    if (!file) return failed(kFileMissing);
    const Json* appInfo = kivo::member(*file, KivoSDK_Config_AppInfo);
    if (!appInfo || !appInfo->is_object()) return failed(kAppInfoMissing);

    auto out = std::make_shared<Loaded>();
    struct Required {
        const char* key;
        std::string Loaded::*field;
        const char* error;
        bool (*valid)(const std::string&);
    };
    static const Required kRequired[] = {
        {"App_Id", &Loaded::appId, "KivoError-->sdk_AppId为空 请确认是否有配置", nullptr},
        {"App_Secret", &Loaded::appSecret, "KivoError-->sdk_AppSecret为空 请确认是否有配置", nullptr},
        {"Tool_App_Id", &Loaded::toolAppId, "KivoError-->tool_AppId为空 请确认是否有配置", nullptr},
        {"Tool_App_Secret", &Loaded::toolAppSecret, "KivoError-->tool_AppSecret为空 请确认是否有配置",
         nullptr},
        {"Trace_App_Id", &Loaded::traceAppId, "KivoError-->o_trace_appId为空 请确认是否有配置", nullptr},
        {"Sign_Prefix", &Loaded::signPrefix, "KivoError-->Sign_Prefix为空 请确认是否有配置", &isSignPrefix},
    };
    for (const Required& r : kRequired) {
        auto value = getValueFromConfig(*appInfo, r.key);
        // isEmpty is true for every non-text value, so past it the value is a text.
        if (KivoSDK_Tool::isEmpty(value)) return failed(r.error);
        const std::string& text = value->get_ref<const std::string&>();
        if (r.valid && !r.valid(text)) return failed(r.error);
        (*out).*r.field = text;
    }
    if (auto secret = getValueFromConfig(*appInfo, "Trace_App_Secret"); secret && secret->is_string()) {
        out->traceAppSecret = secret->get<std::string>();
    }

    if (kivo::member(*appInfo, "HttpUrl_Type")) {
        out->httpUrlType = clampToInt32(integerValue(getValueFromConfig(*appInfo, "HttpUrl_Type")));
    }
    if (kivo::member(*appInfo, "Log_Enable")) {
        out->logEnable = integerValue(getValueFromConfig(*appInfo, "Log_Enable")) > 0;
    }
    out->configDic = std::move(*file);
    return out;
}

KivoSDK_Cofing& KivoSDK_Cofing::instance() {
    static KivoSDK_Cofing shared;
    return shared;
}

// The console line and the log switch are applied after loading, outside the once-lock, so a console
// sink that reads the configuration cannot deadlock.
void KivoSDK_Cofing::announce(const Loaded& loaded) {
    if (loaded.error) kivo::Console::log(*loaded.error);
    if (loaded.logEnable) KivoSDK_LoggerTool::setLogEnable(*loaded.logEnable);
}

KivoSDK_Cofing& KivoSDK_Cofing::ShareInstance() {
    std::shared_ptr<const Loaded> fresh;
    if (!g_loaded.load(std::memory_order_acquire)) {
        // Concurrent first calls load once; the others wait for that load.
        std::lock_guard lock(loadMutex());
        if (!g_loaded.load(std::memory_order_relaxed)) {
            fresh = load();
            instance().install(fresh);
            g_loaded.store(true, std::memory_order_release);
        }
    }
    if (fresh) announce(*fresh);
    return instance();
}

void KivoSDK_Cofing::reloadForTesting() {
    KivoSDK_LoggerTool::setLogEnable(false);
    std::shared_ptr<const Loaded> fresh;
    {
        std::lock_guard lock(loadMutex());
        fresh = load();
        instance().install(fresh);
        g_loaded.store(true, std::memory_order_release);
    }
    announce(*fresh);
}

void KivoSDK_Cofing::resetForTesting() {
    std::lock_guard lock(loadMutex());
    g_loaded.store(false, std::memory_order_release);
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Core, [] { KivoSDK_Cofing::resetForTesting(); });

void KivoSDK_Cofing::install(std::shared_ptr<const Loaded> loaded) {
    std::lock_guard lock(mutex_);
    loaded_ = std::move(loaded);
}

std::shared_ptr<const KivoSDK_Cofing::Loaded> KivoSDK_Cofing::loaded() const {
    std::lock_guard lock(mutex_);
    return loaded_;
}

OptText KivoSDK_Cofing::getConfigError() const {
    return loaded()->error;
}

std::string KivoSDK_Cofing::getAppId() const {
    return loaded()->appId;
}
std::string KivoSDK_Cofing::getAppSecret() const {
    return loaded()->appSecret;
}
std::string KivoSDK_Cofing::getTool_AppId() const {
    return loaded()->toolAppId;
}
std::string KivoSDK_Cofing::getTool_AppSecret() const {
    return loaded()->toolAppSecret;
}
std::string KivoSDK_Cofing::getTrace_AppId() const {
    return loaded()->traceAppId;
}
std::string KivoSDK_Cofing::getTrace_AppSecret() const {
    return loaded()->traceAppSecret;
}
std::string KivoSDK_Cofing::getSign_Prefix() const {
    return loaded()->signPrefix;
}

int32_t KivoSDK_Cofing::o_httpUrl_type() const {
    return loaded()->httpUrlType;
}
int32_t KivoSDK_Cofing::getHttpUrlType() const {
    return effectiveType(loaded()->httpUrlType);
}

Json KivoSDK_Cofing::getHttpUrlDicFromSDKPlist(OptText* error) const {
    auto state = loaded();
    if (error) *error = state->error;
    if (state->error) return Json::object();

    std::string key = KivoSDK_Config_HttpUrl;
    switch (effectiveType(state->httpUrlType)) {
        case 1:
            key += "_CompanyTest";
            break;
        case 2:
            key += "_OutsideTest";
            break;
        default:
            break;
    }
    const Json* sets = kivo::member(state->configDic, key);
    if (sets && sets->is_object() && !sets->empty()) return *sets;
    if (!state->httpUrlErrorWritten.exchange(true)) kivo::Console::log(kHttpUrlMissing);
    if (error) *error = kHttpUrlMissing;
    return Json::object();
}

std::vector<std::string> KivoSDK_Cofing::getHttpTraceUrlArrFromSDKPlist() const {
    auto state = loaded();
    std::string key = KivoSDK_Config_HttpTraceUrl;
    if (effectiveType(state->httpUrlType) != 3) key += "_CompanyTest";
    std::vector<std::string> urls;
    const Json* list = kivo::member(state->configDic, key);
    if (!list || !list->is_array()) return urls;
    for (const Json& url : *list) {
        if (url.is_string()) urls.push_back(url.get<std::string>());
    }
    return urls;
}

Json KivoSDK_Cofing::getValueForInfoPlistWithKey(const std::string& key) const {
    auto state = loaded();
    const Json* value = kivo::member(state->configDic, key);
    return value ? *value : Json("");
}

std::optional<Json> KivoSDK_Cofing::getValueFromConfig(const Json& dic, const std::string& key) {
    auto value = KivoSDK_Tool::getValueFromDicWithDic(dic, key);
    if (value && value->is_string() &&
        value->get_ref<const std::string&>().find(kPlaceholder) != std::string::npos) {
        return Json("");
    }
    return value;
}

std::optional<Json> KivoSDK_Cofing::getValueFromConfig(const std::optional<Json>& dic,
                                                       const std::string& key) {
    return dic ? getValueFromConfig(*dic, key) : std::nullopt;
}
