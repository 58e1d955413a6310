#include "server/trace/KivoSDK_Event_internal_processor.h"

#include <any>

#include "core/config/KivoSDK_Cofing.h"
#include "core/system/KivoSDK_BasicLib_Msgs.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/foundation/UserDefaults.h"
#include "server/KivoSDK_PhpApi_Network_Monitor.h"
#include "server/KivoSDK_User_Msgs.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_Expand.h"
#include "server/trace/TraceTransport.h"

using kivo::Json;
using kivo::OptText;

namespace {

std::string textOrEmpty(const OptText& text) {
    return text.value_or("");
}

// The most of one event's text a report carries: a page may post megabytes in one message.
constexpr size_t kExtendLimit = 16 * 1024;

// The text cut to the limit, never inside a UTF-8 sequence, and marked with its whole length.
std::string cutForReport(std::string_view text) {
    if (text.size() <= kExtendLimit) return std::string(text);
    size_t end = kExtendLimit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end)) + "…[cut, " + std::to_string(text.size()) + " bytes]";
}

// The last logged-in user id as text; a number stored by an older login is written in decimal.
std::string lastUserId() {
    auto value = kivo::UserDefaults::standardUserDefaults().objectForKey(kivo::kUserDefaultUserIdKey);
    if (!value || value->is_null() || value->is_structured()) return "";
    return kivo::describe(*value);
}

}  // namespace

KivoSDK_Event_internal_processor& KivoSDK_Event_internal_processor::shareInstance() {
    static auto* processor =
        kivo::withResetForTesting(kivo::ResetStage::Server, new KivoSDK_Event_internal_processor());
    return *processor;
}

void KivoSDK_Event_internal_processor::initData() {
    if (isInit_.exchange(true)) return;
    KivoSDK_Event_Analytic_Listener::registerKivoSDKEventAnalyticListener(this);
    KivoSDK_Event_Msg_game_trace_Expand::shareInstance().initData();
}

void KivoSDK_Event_internal_processor::resetForTesting() {
    KivoSDK_Event_Analytic_Listener::unregisterKivoSDKEventAnalyticListener(this);
    isInit_ = false;
    std::lock_guard lock(mutex_);
    o_sysInfoDic.reset();
}

Json KivoSDK_Event_internal_processor::buildSysInfoDic() {
    Json info = Json::object();
    info["game_id"] = KivoSDK_Cofing::ShareInstance().getTrace_AppId();
    info["mac"] = "";
    info["udid"] = KivoSDK_Tool_SysInfo::getUUID();
    info["system"] = "ios";
    info["devres"] = KivoSDK_Tool_SysInfo::getScreenResolution();
    info["cpunum"] = "";
    info["cpumaxf"] = "";
    info["cpuminf"] = "";
    info["os"] = KivoSDK_Tool_SysInfo::getSysVersion();
    info["device"] = KivoSDK_Tool_SysInfo::getMachineModel();
    info["language"] = textOrEmpty(KivoSDK_Tool_SysInfo::getSysDefaultLanguageCode());
    info["runm"] = kivo::formatFixed(KivoSDK_Tool_SysInfo::getRamMemory());
    info["client_build_tag"] = textOrEmpty(KivoSDK_Tool_SysInfo::getAppBuildVersion());
    info["client_name"] = textOrEmpty(KivoSDK_Tool_SysInfo::getAppName());
    info["version"] = textOrEmpty(KivoSDK_Tool_SysInfo::getAppVersion());
    info["adfrom2"] = KivoSDK_BasicLib_Msg_sys_kivoAdfrom::getAdfrom2();
    if (auto bundleId = KivoSDK_Tool_SysInfo::getBundleid()) info["bundleId"] = *bundleId;
    info["nettype"] = KivoSDK_PhpApi_Network_Monitor::shareInstance().currentNetworkType();
    return info;
}

Json KivoSDK_Event_internal_processor::getSysInfoDic() {
    return *sysInfo();
}

std::shared_ptr<const Json> KivoSDK_Event_internal_processor::sysInfo() {
    {
        std::lock_guard lock(mutex_);
        if (o_sysInfoDic) return o_sysInfoDic;
    }
    // Gathered outside the lock; when two threads race, the first one stored stays.
    auto built = std::make_shared<const Json>(buildSysInfoDic());
    std::lock_guard lock(mutex_);
    if (!o_sysInfoDic) o_sysInfoDic = std::move(built);
    return o_sysInfoDic;
}

std::optional<Json> KivoSDK_Event_internal_processor::stepReportEntries(
    const kivo::Notification& notification) {
    if (!notification.userInfo) return std::nullopt;
    static const std::string kNodeKey = "KivoSDK_Event_Node";
    static const std::string kExtendKey = "KivoSDK_Event_Extend";
    const auto step = notification.textView(kNodeKey);
    const auto extend = notification.textView(kExtendKey);
    const std::string_view text = extend.value_or(std::string_view());
    // The answers of trace/gameStep are the game's own step reports already.
    if (text.find("trace") != std::string_view::npos && text.find("gameStep") != std::string_view::npos) {
        return std::nullopt;
    }

    Json entries = Json::object();
    // Each key once, so added without looking for an earlier one.
    auto& added = entries.get_ref<Json::object_t&>();
    added.reserve(5);
    added.Container::emplace_back("step", std::string(step.value_or(std::string_view())));
    added.Container::emplace_back("uid", lastUserId());
    added.Container::emplace_back("login_tag", textOrEmpty(KivoSDK_Tool_SysInfo::getAppVersion()));
    if (extend) added.Container::emplace_back("extend", cutForReport(*extend));

    if (text.find("protocol") != std::string_view::npos) {
        // The answer traces say their protocol; any other text is read.
        if (const std::string* known = KivoSDK_Event_Analytic_Listener::postedProtocol(notification)) {
            added.Container::emplace_back("protocol", *known);
        } else if (auto parsed = KivoSDK_Tool::getJsonWithStr(std::string(text));
                   parsed && parsed->is_object()) {
            if (const Json* protocol = kivo::member(*parsed, "protocol")) {
                added.Container::emplace_back("protocol", *protocol);
            }
        }
    }
    return entries;
}

std::optional<Json> KivoSDK_Event_internal_processor::stepReportParams(
    const kivo::Notification& notification) {
    auto entries = stepReportEntries(notification);
    if (!entries) return std::nullopt;
    Json params = getSysInfoDic();
    for (auto& [key, value] : entries->items()) params[key] = std::move(value);
    return params;
}

void KivoSDK_Event_internal_processor::kivosdkEventAnalytic(const kivo::Notification& notification) {
    auto entries = stepReportEntries(notification);
    if (!entries) return;
    // Its texts are the event's, scrubbed when the event was posted. The device information is
    // sent as it is kept, not copied.
    kivo::TraceTransport::postScrubbed(kStepReportApi, *sysInfo(), *entries, nullptr, nullptr);
}
