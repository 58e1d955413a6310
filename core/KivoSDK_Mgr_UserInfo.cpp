#include "core/KivoSDK_Mgr_UserInfo.h"

using kivo::OptText;

KivoSDK_Mgr_UserInfo& KivoSDK_Mgr_UserInfo::ShareInstance() {
    static KivoSDK_Mgr_UserInfo* info = new KivoSDK_Mgr_UserInfo();
    return *info;
}

OptText KivoSDK_Mgr_UserInfo::getKivoUserId() {
    return ShareInstance().o_kivo_user_id();
}
OptText KivoSDK_Mgr_UserInfo::getNetEnvirNation() {
    return ShareInstance().o_kivo_nation();
}
OptText KivoSDK_Mgr_UserInfo::getKivoUserCreateTime() {
    return ShareInstance().o_kivo_create_time();
}

OptText KivoSDK_Mgr_UserInfo::o_kivo_user_id() const {
    std::lock_guard lock(mutex_);
    return userId_;
}

OptText KivoSDK_Mgr_UserInfo::o_kivo_create_time() const {
    std::lock_guard lock(mutex_);
    return createTime_;
}

OptText KivoSDK_Mgr_UserInfo::o_kivo_nation() const {
    std::lock_guard lock(mutex_);
    return nation_;
}

OptText KivoSDK_Mgr_UserInfo::o_kivo_token() const {
    std::lock_guard lock(mutex_);
    return token_;
}

void KivoSDK_Mgr_UserInfo::setO_kivo_user_id(OptText value) {
    std::lock_guard lock(mutex_);
    userId_ = std::move(value);
}

void KivoSDK_Mgr_UserInfo::setO_kivo_create_time(OptText value) {
    std::lock_guard lock(mutex_);
    createTime_ = std::move(value);
}

void KivoSDK_Mgr_UserInfo::setO_kivo_nation(OptText value) {
    std::lock_guard lock(mutex_);
    nation_ = std::move(value);
}

void KivoSDK_Mgr_UserInfo::setO_kivo_token(OptText value) {
    std::lock_guard lock(mutex_);
    token_ = std::move(value);
}
