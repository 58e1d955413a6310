#pragma once

#include <mutex>

#include "core/tools/Values.h"

// The logged-in user, in memory only: rebuilt in each process from the next login and IP reply.
class KivoSDK_Mgr_UserInfo {
public:
    static KivoSDK_Mgr_UserInfo& ShareInstance();

    // Class-level readers of the current values; absent before the first login or IP reply.
    static kivo::OptText getKivoUserId();
    static kivo::OptText getNetEnvirNation();
    static kivo::OptText getKivoUserCreateTime();

    kivo::OptText o_kivo_user_id() const;
    kivo::OptText o_kivo_create_time() const;
    kivo::OptText o_kivo_nation() const;
    kivo::OptText o_kivo_token() const;
    void setO_kivo_user_id(kivo::OptText value);
    void setO_kivo_create_time(kivo::OptText value);
    void setO_kivo_nation(kivo::OptText value);
    void setO_kivo_token(kivo::OptText value);

private:
    KivoSDK_Mgr_UserInfo() = default;

    mutable std::mutex mutex_;
    kivo::OptText userId_;
    kivo::OptText createTime_;
    kivo::OptText nation_;
    kivo::OptText token_;
};
