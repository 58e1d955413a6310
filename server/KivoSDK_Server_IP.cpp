#include "server/KivoSDK_Server_IP.h"

KivoSDK_Server_IP& KivoSDK_Server_IP::shareInstance() {
    static KivoSDK_Server_IP* instance = new KivoSDK_Server_IP;
    return *instance;
}

std::optional<KivoSDK_HttpIp_Model> KivoSDK_Server_IP::getHttpIPObj() {
    std::lock_guard lock(mutex_);
    return o_httpIpModel;
}

void KivoSDK_Server_IP::setHttpIPObj(std::optional<KivoSDK_HttpIp_Model> model) {
    std::lock_guard lock(mutex_);
    o_httpIpModel = std::move(model);
}
