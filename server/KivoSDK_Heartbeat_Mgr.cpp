#include "server/KivoSDK_Heartbeat_Mgr.h"

namespace {

bool isService(ESeviceType type) {
    auto index = static_cast<int32_t>(type);
    return index >= 0 && index < 4;
}

}  // namespace

KivoSDK_Heartbeat_Mgr& KivoSDK_Heartbeat_Mgr::shareInstance() {
    static KivoSDK_Heartbeat_Mgr* instance = new KivoSDK_Heartbeat_Mgr;
    return *instance;
}

std::string KivoSDK_Heartbeat_Mgr::getServerHeaderUrl(ESeviceType type) const {
    if (!isService(type)) return "";
    std::lock_guard lock(mutex_);
    return urls_[static_cast<size_t>(type)];
}

void KivoSDK_Heartbeat_Mgr::setServerHeaderUrl(ESeviceType type, std::string url) {
    if (!isService(type)) return;
    std::lock_guard lock(mutex_);
    urls_[static_cast<size_t>(type)] = std::move(url);
}
