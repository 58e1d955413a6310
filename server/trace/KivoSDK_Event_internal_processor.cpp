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
    {
        std::lock_guard lock(mutex_);
        if (o_sysInfoDic) return *o_sysInfoDic;
    }
    // Gathered outside the lock; when two threads race, the first one stored stays.
    Json built = buildSysInfoDic();
    std::lock_guard lock(mutex_);
    if (!o_sysInfoDic) o_sysInfoDic = std::move(built);
    return *o_sysInfoDic;
}

std::optional<Json> KivoSDK_Event_internal_processor::stepReportParams(
    const kivo::Notification& notification) {
    if (!notification.userInfo) return std::nullopt;
    const OptText step = notification.text("KivoSDK_Event_Node");
    const OptText extend = notification.text("KivoSDK_Event_Extend");
    const std::string text = extend.value_or("");
    // The answers of trace/gameStep are the game's own step reports already.
    if (text.find("trace") != std::string::npos && text.find("gameStep") != std::string::npos) {
        return std::nullopt;
    }

    Json params = getSysInfoDic();
    params["step"] = textOrEmpty(step);
    params["uid"] = lastUserId();
    params["login_tag"] = textOrEmpty(KivoSDK_Tool_SysInfo::getAppVersion());
    if (extend) params["extend"] = *extend;

    if (text.find("protocol") != std::string::npos) {
        auto parsed = KivoSDK_Tool::getJsonWithStr(text);
        if (parsed && parsed->is_object()) {
            if (const Json* protocol = kivo::member(*parsed, "protocol")) params["protocol"] = *protocol;
        }
    }
    return params;
}

void KivoSDK_Event_internal_processor::kivosdkEventAnalytic(const kivo::Notification& notification) {
    auto params = stepReportParams(notification);
    if (!params) return;
    kivo::TraceTransport::post(kStepReportApi, *params, nullptr, nullptr);
}
