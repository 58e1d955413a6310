#include "server/KivoSDK_Server_TimeStamp.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/listeners/KivoSDK_AppLifeCycle_Listener.h"
#include "core/tools/Values.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ResetForTesting.h"
#include "server/KivoSDK_Heartbeat_Mgr.h"
#include "server/KivoSDK_PhpApi_Api.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"
#include "server/KivoSDK_PhpApi_HttpTool_Listener.h"
#include "server/KivoSDK_PhpApi_Reponse.h"

namespace {

constexpr double kTickSeconds = 1.0;
constexpr int32_t kHeartbeatApi = 0;
// 2001-01-01 and 2100-01-01: a server time outside is no clock's, and one near the end of the
// 64-bit range would wrap as it ticks.
constexpr int64_t kEarliestTime = 978307200;
constexpr int64_t kLatestTime = 4102444800;

// Whole seconds of a reply's time stamp (a number or a decimal text); 0 when it has none.
int64_t secondsOf(const std::optional<kivo::Json>& stamp) {
    if (!stamp) return 0;
    if (stamp->is_number_unsigned()) return int64_t(std::min<uint64_t>(stamp->get<uint64_t>(), INT64_MAX));
    if (stamp->is_number_integer()) return stamp->get<int64_t>();
    if (stamp->is_number_float()) {
        double value = stamp->get<double>();
        if (std::isnan(value)) return 0;
        return std::abs(value) < 9.0e18 ? static_cast<int64_t>(value) : value > 0 ? INT64_MAX : INT64_MIN;
    }
    if (stamp->is_string()) return kivo::longLongValue(stamp->get_ref<const std::string&>());
    return 0;
}

// False, with a console line, for a time no clock shows; 0 (no time at all) says nothing.
bool isPlausibleTime(int64_t seconds) {
    if (seconds >= kEarliestTime && seconds <= kLatestTime) return true;
    if (seconds != 0)
        kivo::Console::log("Server time " + kivo::decimal(seconds) + " is out of range; ignored");
    return false;
}

}  // namespace

KivoSDK_Server_TimeStamp& KivoSDK_Server_TimeStamp::shareInstance() {
    static KivoSDK_Server_TimeStamp* instance =
        kivo::withResetForTesting(kivo::ResetStage::Server, new KivoSDK_Server_TimeStamp);
    return *instance;
}

void KivoSDK_Server_TimeStamp::initData() {
    if (isInit_.exchange(true)) return;
    loading_.store(false);
    KivoSDK_AppLifeCycle_Listener::registerAppLifeCycleListener(this);
    KivoSDK_PhpApi_HttpTool_Listener::registerKivoHttpToolListener(this);
}

void KivoSDK_Server_TimeStamp::didBecomeActive(const kivo::Notification&) {
    getTimeStampForServer();
}

void KivoSDK_Server_TimeStamp::getTimeStampForServer() {
    if (loading_.exchange(true)) return;
    std::string url = KivoSDK_Heartbeat_Mgr::shareInstance().getServerHeaderUrl(ESeviceType::loginUrl) +
                      KivoSDK_PhpApi_Api::getHttpApi(kHeartbeatApi);
    KivoSDK_PhpApi_HttpTool::getReqWithUrlStr(
        url,
        [this](const KivoSDK_PhpApi_ReponsePtr& reponse) {
            if (reponse->o_code == 200) set_ServerTime(secondsOf(reponse->o_timeStamp));
            loading_.store(false);
        },
        [this](const std::string&) { loading_.store(false); });
}

void KivoSDK_Server_TimeStamp::set_ServerTime(int64_t seconds) {
    if (!isPlausibleTime(seconds)) return;
    std::lock_guard lock(mutex_);
    serverTime.store(seconds);
    restartTimerLocked();
}

void KivoSDK_Server_TimeStamp::startAutoServerTime() {
    std::lock_guard lock(mutex_);
    restartTimerLocked();
}

void KivoSDK_Server_TimeStamp::restartTimerLocked() {
    if (o_timer) o_timer->invalidate();
    uint64_t generation = ++timerGeneration_;
    o_timer =
        kivo::MainQueue::shared().scheduleRepeating(kTickSeconds, [this, generation] { beat(generation); });
}

void KivoSDK_Server_TimeStamp::autoPlusTime() {
    serverTime.fetch_add(1);
}

void KivoSDK_Server_TimeStamp::beat(uint64_t generation) {
    std::lock_guard lock(mutex_);
    // A beat that was already under way when its timer was replaced must not count.
    if (generation != timerGeneration_ || !o_timer || !o_timer->isValid()) return;
    autoPlusTime();
}

void KivoSDK_Server_TimeStamp::closeTimer() {
    std::lock_guard lock(mutex_);
    if (o_timer) o_timer->invalidate();
    o_timer.reset();
}

void KivoSDK_Server_TimeStamp::resetForTesting() {
    // Otherwise a sign time-out in a later test asks the backend for its time.
    if (isInit_.exchange(false))
        kivo::NotificationCenter::defaultCenter().removeObserver(static_cast<const kivo::Object*>(this));
    std::lock_guard lock(mutex_);
    if (o_timer) o_timer->invalidate();
    o_timer.reset();
    ++timerGeneration_;
    serverTime = 0;
    loading_ = false;
}

bool KivoSDK_Server_TimeStamp::isTicking() const {
    std::lock_guard lock(mutex_);
    return o_timer && o_timer->isValid();
}

void KivoSDK_Server_TimeStamp::responseSignTimeOutError(const kivo::Notification& notification) {
    int64_t stamp = kivo::longLongValue(notification.text("timeStamp").value_or(""));
    if (isPlausibleTime(stamp)) {
        bool ticking = false;
        {
            std::lock_guard lock(mutex_);
            ticking = o_timer && o_timer->isValid();
            if (ticking) serverTime.store(stamp);
        }
        // Before any successful fetch nothing ticks yet: start from this time rather than freeze it.
        if (!ticking) set_ServerTime(stamp);
    }
    getTimeStampForServer();
}

std::string KivoSDK_Server_TimeStamp::getServerTime() const {
    if (int64_t known = serverTime.load(); known != 0) return kivo::decimal(known);
    if (auto last = KivoSDK_PhpApi_Reponse::getKivoSDK_SeverTime(); last && !last->is_null()) {
        std::string text = kivo::describe(*last);
        if (!text.empty()) return text;
    }
    // Whole seconds of the device's clock, rounded as "%.0f" rounds.
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, kivo::Clock::current().now(), std::chars_format::fixed, 0);
    return std::string(buf, r.ptr);
}
