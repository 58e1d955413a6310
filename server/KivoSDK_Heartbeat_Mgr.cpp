#include "server/KivoSDK_Heartbeat_Mgr.h"

#include <vector>

#include "core/config/KivoSDK_Cofing.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetForTesting.h"
#include "server/KivoSDK_PhpApi_HttpTool_Listener.h"

using kivo::Json;

namespace {

const std::array<std::string, 4> kServiceNames = {"loginUrl", "payUrl", "toolUrl", "traceUrl"};

std::optional<size_t> indexOf(ESeviceType type) {
    auto index = static_cast<int32_t>(type);
    if (index < 0 || index >= 4) return std::nullopt;
    return static_cast<size_t>(index);
}

bool contains(const std::string& text, const char* part) {
    return text.find(part) != std::string::npos;
}

}  // namespace

KivoSDK_Heartbeat_Mgr& KivoSDK_Heartbeat_Mgr::shareInstance() {
    static KivoSDK_Heartbeat_Mgr* instance =
        kivo::withResetForTesting(kivo::ResetStage::Server, new KivoSDK_Heartbeat_Mgr);
    return *instance;
}

KivoSDK_Heartbeat_Mgr::KivoSDK_Heartbeat_Mgr() {
    for (auto& probe : probes_) probe = KivoSDK_Heartbeat::create();
}

void KivoSDK_Heartbeat_Mgr::initData() {
    if (o_isInit_.exchange(true)) return;
    setServerHeaderUrlData();
    KivoSDK_PhpApi_HttpTool_Listener::registerKivoHttpToolListener(this);
}

void KivoSDK_Heartbeat_Mgr::resetForTesting() {
    kivo::NotificationCenter::defaultCenter().removeObserver(static_cast<kivo::Object*>(this));
    for (auto& probe : probes_) probe = KivoSDK_Heartbeat::create();
    o_isInit_ = false;
}

void KivoSDK_Heartbeat_Mgr::setServerHeaderUrlData() {
    auto& config = KivoSDK_Cofing::ShareInstance();
    // Every set holds the three services' URLs; a set that lacks one (or holds something other
    // than a text) gives that service no candidate.
    Json sets = config.getHttpUrlDicFromSDKPlist();
    for (size_t i = 0; i < 3; ++i) {
        std::vector<std::string> candidates;
        if (sets.is_object()) {
            for (const Json& set : sets) {
                if (!set.is_object()) continue;
                auto url = set.find(kServiceNames[i]);
                if (url != set.end() && url->is_string()) candidates.push_back(url->get<std::string>());
            }
        }
        probes_[i]->initData(candidates, static_cast<ESeviceType>(i));
    }
    probes_[3]->initData(config.getHttpTraceUrlArrFromSDKPlist(), ESeviceType::traceUrl);
}

std::string KivoSDK_Heartbeat_Mgr::getServerHeaderUrl(ESeviceType type) const {
    auto index = indexOf(type);
    return index ? probes_[*index]->getHttpUrl() : "";
}

void KivoSDK_Heartbeat_Mgr::setServerHeaderUrl(ESeviceType type, std::string url) {
    if (auto index = indexOf(type)) probes_[*index]->setHttpUrl(std::move(url));
}

std::shared_ptr<KivoSDK_Heartbeat> KivoSDK_Heartbeat_Mgr::heartbeat(ESeviceType type) const {
    auto index = indexOf(type);
    return index ? probes_[*index] : nullptr;
}

std::optional<ESeviceType> KivoSDK_Heartbeat_Mgr::seviceTypeForFailedUrl(const std::string& reqUrl) {
    if (reqUrl.empty() || contains(reqUrl, "heartbeat") || contains(reqUrl, "sdk_step_report") ||
        contains(reqUrl, "/api/Ip")) {
        return std::nullopt;
    }
    if (contains(reqUrl, "/api/translation/google")) return ESeviceType::toolUrl;
    if (contains(reqUrl, "recharge")) return ESeviceType::payUrl;
    if (contains(reqUrl, "game_trace")) return ESeviceType::traceUrl;
    return ESeviceType::loginUrl;
}

void KivoSDK_Heartbeat_Mgr::requestSeviceUnusual(const kivo::Notification& notification) {
    auto type = seviceTypeForFailedUrl(notification.text("reqUrl").value_or(""));
    if (!type) return;
    probes_[static_cast<size_t>(*type)]->startHeartBeat();
}

void KivoSDK_Heartbeat_Mgr::parseResponseDataError(const kivo::Notification& notification) {
    requestSeviceUnusual(notification);
}

void KivoSDK_Heartbeat_Mgr::responseStatusCodeError(const kivo::Notification& notification) {
    requestSeviceUnusual(notification);
}

void KivoSDK_Heartbeat_Mgr::requestAbnormalError(const kivo::Notification& notification) {
    requestSeviceUnusual(notification);
}

std::string KivoSDK_Heartbeat_Mgr::ESeviceTypeToString(ESeviceType type) {
    auto index = indexOf(type);
    return index ? kServiceNames[*index] : "";
}

ESeviceType KivoSDK_Heartbeat_Mgr::StringToESeviceType(const std::string& name) {
    for (size_t i = 0; i < kServiceNames.size(); ++i) {
        if (kServiceNames[i] == name) return static_cast<ESeviceType>(i);
    }
    return ESeviceType::loginUrl;
}
