#pragma once

#include <mutex>
#include <optional>

#include "server/KivoSDK_HttpIp_Model.h"

// The client-IP record. Any thread.
class KivoSDK_Server_IP {
public:
    static KivoSDK_Server_IP& shareInstance();

    // A copy of the record; nothing before the service is initialised.
    std::optional<KivoSDK_HttpIp_Model> getHttpIPObj();
    void setHttpIPObj(std::optional<KivoSDK_HttpIp_Model> model);

    KivoSDK_Server_IP(const KivoSDK_Server_IP&) = delete;
    KivoSDK_Server_IP& operator=(const KivoSDK_Server_IP&) = delete;

private:
    KivoSDK_Server_IP() = default;

    std::mutex mutex_;
    std::optional<KivoSDK_HttpIp_Model> o_httpIpModel;
};
