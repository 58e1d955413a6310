#include "server/KivoSDK_Server_IP.h"

#include "core/KivoSDK_Mgr_UserInfo.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetForTesting.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"
#include "server/KivoSDK_PhpApi_HttpTool_Listener.h"

namespace {

constexpr int32_t kIpApi = 1;

}  // namespace

KivoSDK_Server_IP& KivoSDK_Server_IP::shareInstance() {
    static KivoSDK_Server_IP* instance =
        kivo::withResetForTesting(kivo::ResetStage::Server, new KivoSDK_Server_IP);
    return *instance;
}

void KivoSDK_Server_IP::initData() {
    if (registered_.exchange(true)) return;
    o_loading_.store(false);
    getIpFromSevice();
    KivoSDK_PhpApi_HttpTool_Listener::registerKivoHttpToolListener(this);
    o_isInit_.store(true);
}

std::optional<KivoSDK_HttpIp_Model> KivoSDK_Server_IP::getHttpIPObj() {
    if (!o_isInit_.load()) return std::nullopt;
    KivoSDK_HttpIp_Model model;
    {
        std::lock_guard lock(mutex_);
        model = o_httpIpModel;
    }
    if (model.ip.value_or("").empty()) getIpFromSevice();
    return model;
}

void KivoSDK_Server_IP::getIpFromSevice() {
    if (o_loading_.exchange(true)) return;
    KivoSDK_PhpApi_HttpTool::postReqWithSeviceType(
        ESeviceType::toolUrl, kIpApi, kivo::Json::object(),
        [this](const KivoSDK_PhpApi_ReponsePtr& reponse) {
            if (reponse->o_code == 200) {
                const kivo::Json result = reponse->o_result_dic.value_or(kivo::Json());
                KivoSDK_HttpIp_Model model{kivo::scalarText(result, "ip"), kivo::scalarText(result, "city"),
                                           kivo::scalarText(result, "region")};
                {
                    std::lock_guard lock(mutex_);
                    o_httpIpModel = model;
                }
                std::optional<kivo::Json> ip;
                if (model.ip) ip = kivo::Json(*model.ip);
                KivoSDK_Mgr_UserInfo::ShareInstance().setKivoSDKNetEnvir(ip, model.city);
            }
            o_loading_.store(false);
        },
        [this](const std::string&) { o_loading_.store(false); });
}

void KivoSDK_Server_IP::networkChange(const kivo::Notification&) {
    getIpFromSevice();
}

void KivoSDK_Server_IP::setHttpIPObj(std::optional<KivoSDK_HttpIp_Model> model) {
    {
        std::lock_guard lock(mutex_);
        o_httpIpModel = model.value_or(KivoSDK_HttpIp_Model{});
    }
    o_isInit_.store(model.has_value());
}

void KivoSDK_Server_IP::resetForTesting() {
    kivo::NotificationCenter::defaultCenter().removeObserver(static_cast<kivo::Object*>(this));
    registered_ = false;
    o_isInit_ = false;
    o_loading_ = false;
    std::lock_guard lock(mutex_);
    o_httpIpModel = KivoSDK_HttpIp_Model{};
}
