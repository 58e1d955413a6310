#include "server/KivoSDK_PhpApi_Reponse.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/ResetForTesting.h"
#include "server/KivoSDK_PhpApi_HttpTool_Listener.h"

using kivo::Json;

namespace {

// Written on the completion queue, read by the server clock's fall-back from any thread; never
// destroyed, since the completion thread may still write it while the process exits.
struct LastTimeStamp {
    std::mutex mutex;
    std::optional<Json> value;
};

LastTimeStamp& lastTimeStamp() {
    static auto* last = new LastTimeStamp();
    return *last;
}

int32_t clampToInt32(int64_t value) {
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return int32_t(value);
}

// A number or a numeric text; anything else counts as 0.
int32_t intValue(const Json* value) {
    if (!value) return 0;
    switch (value->type()) {
        case Json::value_t::number_integer:
            return clampToInt32(value->get<int64_t>());
        case Json::value_t::number_unsigned:
            return clampToInt32(int64_t(std::min<uint64_t>(value->get<uint64_t>(), INT64_MAX)));
        case Json::value_t::number_float: {
            double d = value->get<double>();
            if (!std::isfinite(d)) return 0;
            return clampToInt32(int64_t(std::clamp(d, -1e18, 1e18)));
        }
        case Json::value_t::boolean:
            return value->get<bool>() ? 1 : 0;
        case Json::value_t::string:
            return clampToInt32(kivo::longLongValue(value->get_ref<const std::string&>()));
        default:
            return 0;
    }
}

std::optional<Json> optionalMember(const Json& dict, std::string_view key) {
    if (const Json* v = kivo::member(dict, key)) return *v;
    return std::nullopt;
}

// Replies of the probes and of the trace service never raise the code notifications.
bool raisesCodeNotifications(const std::string& url) {
    return url.find("heartbeat") == std::string::npos && url.find("game_trace") == std::string::npos;
}

}  // namespace

KivoSDK_PhpApi_Reponse::KivoSDK_PhpApi_Reponse(const Json& phpReponse, const std::string& urlStr) {
    parsePhpReponse(phpReponse, urlStr);
}

std::shared_ptr<KivoSDK_PhpApi_Reponse> KivoSDK_PhpApi_Reponse::initWithPhpReponse(
    const Json& phpReponse, const std::string& urlStr) {
    return std::make_shared<KivoSDK_PhpApi_Reponse>(phpReponse, urlStr);
}

void KivoSDK_PhpApi_Reponse::parsePhpReponse(const Json& phpReponse, const std::string& urlStr) {
    o_reponse_data = phpReponse;
    o_urlStr = urlStr;
    o_code = intValue(kivo::member(phpReponse, "code"));
    o_msg = optionalMember(phpReponse, "msg");
    for (std::string_view key : {"_", "timestamp", "time"}) {
        if ((o_timeStamp = optionalMember(phpReponse, key))) break;
    }
    {
        LastTimeStamp& last = lastTimeStamp();
        std::lock_guard lock(last.mutex);
        last.value = o_timeStamp;
    }
    o_result_dic = optionalMember(phpReponse, "result");
    o_resultStr = KivoSDK_Tool::getJsonStrWithDic(o_result_dic);

    if (!raisesCodeNotifications(urlStr)) return;
    if (o_code == 0) {
        KivoSDK_PhpApi_HttpTool_Listener::sendResponseStatusCodeErrorNotification(urlStr);
    } else if (o_code == 10022) {
        KivoSDK_PhpApi_HttpTool_Listener::sendResponseSignTimeOutErrorNotification(urlStr, o_timeStamp);
    }
}

std::string KivoSDK_PhpApi_Reponse::getServiceStatusMsg(const kivo::OptText& prefix) const {
    Json status = Json::object();
    status["code"] = kivo::decimal(o_code);
    status["msg"] = KivoSDK_Tool::isEntiyWithKey(o_msg);
    status["sdk_msg"] = prefix.value_or("");
    return KivoSDK_Tool::getJsonStrWithDic(status);
}

void KivoSDK_PhpApi_Reponse::resetForTesting() {
    LastTimeStamp& last = lastTimeStamp();
    std::lock_guard lock(last.mutex);
    last.value.reset();
}

KIVO_RESET_FOR_TESTING(kivo::ResetStage::Server, [] { KivoSDK_PhpApi_Reponse::resetForTesting(); });

std::optional<Json> KivoSDK_PhpApi_Reponse::getKivoSDK_SeverTime() {
    LastTimeStamp& last = lastTimeStamp();
    std::lock_guard lock(last.mutex);
    return last.value;
}
