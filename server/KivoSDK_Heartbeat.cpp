#include "server/KivoSDK_Heartbeat.h"

#include <charconv>

#include "core/KivoSDK.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "core/tools/Values.h"
#include "platform/dispatch/Clock.h"
#include "server/KivoSDK_PhpApi_Api.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"
#include "server/KivoSDK_PhpApi_HttpTool_Param.h"
#include "server/ProbeCycle.h"

using kivo::Json;

namespace {

constexpr int kEventSuc = 10231;
constexpr int kEventFail = 10232;
constexpr int32_t kCommonHeartbeatApi = 0;
constexpr int32_t kTraceHeartbeatApi = 22;

std::string deviceSeconds() {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, kivo::Clock::current().now(), std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
}

std::string serviceText(ESeviceType type) {
    return kivo::decimal(static_cast<int32_t>(type));
}

void sendEvent(int code, std::string text) {
    KivoSDK::ShareInstance().sendKivoSDKEventAnalytic(code, std::move(text));
}

}  // namespace

std::shared_ptr<KivoSDK_Heartbeat> KivoSDK_Heartbeat::create() {
    return std::shared_ptr<KivoSDK_Heartbeat>(new KivoSDK_Heartbeat);
}

void KivoSDK_Heartbeat::initData(const std::vector<std::string>& httpUrlArr, ESeviceType seviceType) {
    if (httpUrlArr.empty()) return;
    {
        std::lock_guard lock(mutex_);
        if (o_isInit_.load()) return;
        heartbeatType_ = seviceType == ESeviceType::traceUrl ? kTraceHeartbeatApi : kCommonHeartbeatApi;
        seviceType_ = seviceType;
        httpUrlArr_ = httpUrlArr;
        httpUrl_ = httpUrlArr.front();
        o_isInit_.store(true);
    }
    startHeartBeat();
}

void KivoSDK_Heartbeat::startHeartBeat() {
    std::vector<std::string> candidates;
    ESeviceType type;
    int32_t api;
    {
        std::lock_guard lock(mutex_);
        if (httpUrlArr_.empty() || o_isHeartbeat_.exchange(true)) return;
        candidates = httpUrlArr_;
        type = seviceType_;
        api = heartbeatType_;
    }
    auto cycle = std::make_shared<kivo::ProbeCycle>(candidates.size());
    std::weak_ptr<KivoSDK_Heartbeat> weak = weak_from_this();
    auto finish = [weak, type](const kivo::ProbeCycle::Outcome& outcome) {
        auto self = weak.lock();
        if (!self || !outcome.winner) return;
        {
            std::lock_guard lock(self->mutex_);
            self->httpUrl_ = *outcome.winner;
        }
        sendEvent(kEventSuc, "【SDK Heartbeat】【Suc】ESeviceType:->" + serviceText(type) + ",reqUrlStr:->" +
                                 *outcome.winner);
    };

    const std::string path = KivoSDK_PhpApi_Api::getHttpApi(api);
    const std::string gameId = KivoSDK_Cofing::ShareInstance().getTrace_AppId();
    for (const std::string& candidate : candidates) {
        const std::string url = candidate + path;
        // The probe's own time stamp is replaced by the server time when signed.
        Json param = {{"game_id", gameId}, {"timestamp", deviceSeconds()}};
        Json signedParam = KivoSDK_PhpApi_HttpTool_Param::resetHttpPostParam(param, type);
        KivoSDK_PhpApi_HttpTool::postReqWithUrlStr(
            url, signedParam,
            [cycle, finish, candidate, url, type](const KivoSDK_PhpApi_ReponsePtr& reponse) {
                bool success = reponse->o_code == 1 || reponse->o_code == 200;
                if (!success) {
                    sendEvent(kEventFail, "【SDK Heartbeat】【Fail】ESeviceType:->" + serviceText(type) +
                                              ",reqUrlStr:->" + url + ",error_msg:->" +
                                              kivo::decimal(reponse->o_code) + "-" +
                                              (reponse->o_msg ? kivo::describe(*reponse->o_msg) : "(null)"));
                }
                if (auto outcome = cycle->answer(candidate, success)) finish(*outcome);
            },
            [cycle, finish, candidate, url, type](const std::string& failMsg) {
                sendEvent(kEventFail, "【SDK Heartbeat】【Fail】ESeviceType:->" + serviceText(type) +
                                          ",reqUrlStr:->" + url + ",error_msg:->" + failMsg);
                if (auto outcome = cycle->answer(candidate, false)) finish(*outcome);
            });
    }

    // Only the time-out ends the busy time, so a round always lasts the full 15 seconds.
    KivoSDK_Tool_GCD::addDelayTask(cycleSeconds, [weak, cycle, finish] {
        if (auto outcome = cycle->timeOut()) finish(*outcome);
        if (auto self = weak.lock()) self->o_isHeartbeat_.store(false);
    });
}

std::string KivoSDK_Heartbeat::getHttpUrl() const {
    std::lock_guard lock(mutex_);
    return httpUrl_;
}

void KivoSDK_Heartbeat::setHttpUrl(std::string url) {
    std::lock_guard lock(mutex_);
    httpUrl_ = std::move(url);
}

ESeviceType KivoSDK_Heartbeat::o_seviceType() const {
    std::lock_guard lock(mutex_);
    return seviceType_;
}

int32_t KivoSDK_Heartbeat::o_heartbeatType() const {
    std::lock_guard lock(mutex_);
    return heartbeatType_;
}

std::vector<std::string> KivoSDK_Heartbeat::o_httpUrlArr() const {
    std::lock_guard lock(mutex_);
    return httpUrlArr_;
}
