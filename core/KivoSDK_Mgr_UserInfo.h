#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

// The logged-in user, in memory only: rebuilt in each process from the next login and IP reply.
// Setters run on the backend's completion queue, readers on any thread, hence the lock.
class KivoSDK_Mgr_UserInfo {
public:
    // The first call creates the record and reads the device id (creating it when there is none).
    static KivoSDK_Mgr_UserInfo& ShareInstance();

    // Class-level readers of the current values; absent before the first login or IP reply.
    static kivo::OptText getKivoUserId();
    static kivo::OptText getNetEnvirNation();
    static kivo::OptText getKivoUserCreateTime();

    // From the result dictionary of a successful login: "user_id", "token" and the creation day
    // ("yyyyMMdd", device time zone) of "user"/"create_time" (seconds since 1970, a number or a
    // numeric text). Each missing value leaves its field absent; the three change together.
    void setKivoUserInfo(const std::optional<kivo::Json>& result);
    // The city of a client-IP reply; netEnvir is not used.
    void setKivoSDKNetEnvir(const std::optional<kivo::Json>& netEnvir, const kivo::OptText& city);

    kivo::OptText o_kivo_user_id() const;
    std::string o_kivo_uuid() const;
    kivo::OptText o_kivo_create_time() const;
    kivo::OptText o_kivo_nation() const;
    kivo::OptText o_kivo_token() const;
    void setO_kivo_user_id(kivo::OptText value);
    void setO_kivo_create_time(kivo::OptText value);
    void setO_kivo_nation(kivo::OptText value);
    void setO_kivo_token(kivo::OptText value);

    // No user, and the device id read again at its next use, as in a new process; nothing when
    // the record was never created. Only between tests.
    static void resetForTesting();

private:
    KivoSDK_Mgr_UserInfo();

    mutable std::mutex mutex_;
    kivo::OptText userId_;
    // Read at creation; absent only after a test reset, until the next read.
    mutable std::optional<std::string> uuid_;
    kivo::OptText createTime_;
    kivo::OptText nation_;
    kivo::OptText token_;
};
