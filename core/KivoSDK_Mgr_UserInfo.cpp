/*
 * Keeps one process-wide user record behind a mutex. A login result is turned into an id, a token
 * and a creation day before the lock is taken, and the three are then stored together; an IP reply
 * stores the city alone. The getters return copies made under the lock, so a caller holds no
 * reference into the record. The device id is read when the record is created and again after a
 * test reset, at its next use.
 */
#include "core/KivoSDK_Mgr_UserInfo.h"

#include <atomic>
#include <charconv>
#include <cmath>

#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Date.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::Json;
using kivo::OptText;

namespace {

// An id or token arrives as a text, sometimes as a number.
OptText textValue(const std::optional<Json>& value) {
    // A JSON null, boolean, array or object counts as missing, just like no value at all.
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_number()) return kivo::describe(*value);
    return std::nullopt;
}

// Seconds since 1970 from a number or a text that is a number as a whole (blanks around allowed).
std::optional<double> secondsValue(const std::optional<Json>& value) {
    if (!value) return std::nullopt;
    if (value->is_number()) return value->get<double>();
    if (!value->is_string()) return std::nullopt;
    const std::string& text = value->get_ref<const std::string&>();
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const size_t last = text.find_last_not_of(" \t");
    const char* begin = text.data() + first;
    // One past the last character that is not blank, so " 1700000000 " is parsed from its 1 to its
    // final 0.
    const char* end = text.data() + last + 1;
    // std::from_chars accepts a minus sign but no plus sign, so "+5" would be refused without this
    // step.
    if (*begin == '+') ++begin;
    double seconds = 0;
    auto r = std::from_chars(begin, end, seconds);
    // The number must use up the whole text: "12abc" stops at the a and is refused. "inf" does
    // parse, so it needs the finite check.
    if (r.ec != std::errc() || r.ptr != end || !std::isfinite(seconds)) return std::nullopt;
    return seconds;
}

OptText creationDay(const std::optional<Json>& result) {
    auto user = KivoSDK_Tool::getValueFromDicWithDic(result, "user");
    auto seconds = secondsValue(KivoSDK_Tool::getValueFromDicWithDic(user, "create_time"));
    if (!seconds) return std::nullopt;
    // For example, 1700000000 is 22:13 on 14 November 2023 in UTC: "20231114" on a device set to
    // UTC, "20231115" on one eight hours ahead.
    std::string day = KivoSDK_Tool_Date::gs_formatTimestamp(*seconds, std::string("yyyyMMdd"));
    if (day.empty()) return std::nullopt;
    return day;
}

// The record once created; a test reset leaves a record never created alone.
std::atomic<KivoSDK_Mgr_UserInfo*> g_created{nullptr};

}  // namespace

KivoSDK_Mgr_UserInfo::KivoSDK_Mgr_UserInfo() : uuid_(KivoSDK_Tool_SysInfo::getUUID()) {}

KivoSDK_Mgr_UserInfo& KivoSDK_Mgr_UserInfo::ShareInstance() {
    // The record is not deleted, so references to it stay valid until the process ends. g_created
    // is set inside the one-time initialiser, which lets a reset find the record without creating
    // it.
    static KivoSDK_Mgr_UserInfo* info = [] {
        auto* created = kivo::withResetForTesting(kivo::ResetStage::Core, new KivoSDK_Mgr_UserInfo());
        g_created = created;
        return created;
    }();
    return *info;
}

std::string KivoSDK_Mgr_UserInfo::o_kivo_uuid() const {
    {
        std::lock_guard lock(mutex_);
        if (uuid_) return *uuid_;
    }
    // The id is read with the lock released, so other readers need not wait for it. Two threads
    // may both get here; the first to store wins, and both return the stored value.
    std::string uuid = KivoSDK_Tool_SysInfo::getUUID();
    std::lock_guard lock(mutex_);
    if (!uuid_) uuid_ = std::move(uuid);
    return *uuid_;
}

void KivoSDK_Mgr_UserInfo::resetForTesting() {
    // ShareInstance() would create the record and read a device id, so the reset goes by the
    // pointer instead.
    KivoSDK_Mgr_UserInfo* info = g_created.load();
    if (!info) return;
    std::lock_guard lock(info->mutex_);
    info->userId_.reset();
    info->createTime_.reset();
    info->nation_.reset();
    info->token_.reset();
    info->uuid_.reset();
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

void KivoSDK_Mgr_UserInfo::setKivoUserInfo(const std::optional<Json>& result) {
    OptText userId = textValue(KivoSDK_Tool::getValueFromDicWithDic(result, "user_id"));
    OptText token = textValue(KivoSDK_Tool::getValueFromDicWithDic(result, "token"));
    OptText createTime = creationDay(result);
    std::lock_guard lock(mutex_);
    // A value missing from this result clears the one left by the login before it, so the fields
    // do not mix two users.
    userId_ = std::move(userId);
    token_ = std::move(token);
    createTime_ = std::move(createTime);
}

void KivoSDK_Mgr_UserInfo::setKivoSDKNetEnvir(const std::optional<Json>&, const OptText& city) {
    std::lock_guard lock(mutex_);
    // The city is what o_kivo_nation() and getNetEnvirNation() return; an absent city clears the
    // earlier one.
    nation_ = city;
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
