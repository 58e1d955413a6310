/*
 * Holds the request flow shared by the MAX ad types, while subclasses supply the loading, showing
 * and closing. A message stores its reply object and options and calls b_initMaxAd; the client's
 * events then come back through the did... methods, are moved to the main thread and are reported
 * to the stored reply object, which can therefore answer many times for one request. A loaded ad
 * is shown at once unless preLoad_ is set, and a failed load is retried with growing delays.
 * mutex_ guards the request state.
 */
#include "adapters/applovin/KivoSDK_AppLovin_Msg_MAXAd_Base.h"

#include <algorithm>
#include <any>
#include <limits>

#include "adapters/applovin/KivoSDK_AppLovin_Processor.h"
#include "core/routing/KivoSDK_ResultCodes.h"
#include "core/tools/BoolValue.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "platform/dispatch/MainQueue.h"

using kivo::Json;
using kivo::OptText;

namespace {

// "retryNum" as a whole number; a text counts by its leading digits, anything else as 0.
int32_t intParam(const Json& params, const std::string& key) {
    auto value = KivoSDK_Tool::getValueFromDicWithDic(params, key);
    int64_t n = 0;
    if (!value) return 0;
    // An unsigned value is capped before the cast, as a huge one would otherwise turn negative:
    // 18446744073709551615 ends up as 2147483647, not -1.
    if (value->is_number_integer()) {
        n = value->is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(
                                              value->get<uint64_t>(), std::numeric_limits<int64_t>::max()))
                                        : value->get<int64_t>();
    } else if (value->is_number_float()) {
        const double d = value->get<double>();
        // Only NaN differs from itself. It would pass through clamp unchanged, and converting it
        // to an integer is undefined.
        if (d != d) return 0;
        n = static_cast<int64_t>(std::clamp(d, -2147483648.0, 2147483647.0));
    } else if (value->is_string()) {
        n = kivo::longLongValue(value->get_ref<const std::string&>());
    } else if (value->is_boolean()) {
        n = value->get<bool>() ? 1 : 0;
    }
    return static_cast<int32_t>(
        std::clamp<int64_t>(n, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

}  // namespace

KivoSDK_AppLovin_Msg_MAXAd_Base::KivoSDK_AppLovin_Msg_MAXAd_Base() {
    // The callback holds a plain this, so the destructor must remove the observer before the
    // object is gone.
    kivo::NotificationCenter::defaultCenter().addObserver(
        this, KivoNotification_Close_MAXAD,
        [this](const kivo::Notification& n) { receiveCloseMaxAdNoti(n); });
}

KivoSDK_AppLovin_Msg_MAXAd_Base::~KivoSDK_AppLovin_Msg_MAXAd_Base() {
    kivo::NotificationCenter::defaultCenter().removeObserver(this);
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::p_dealMsgWithSubOrder(const OptText&, const OptText& msg,
                                                            const kivo::CommiterPtr& commiter) {
    // Checked before the arguments, so a request made too early fails with kCodeNotInitialised
    // whatever it contains.
    if (!KivoSDK_AppLovin_Processor::getInitStatus()) {
        commiter->commitFail(kCodeNotInitialised,
                             std::string(KivoSDK_AppLovin_Processor::kNotInitialisedText));
        return;
    }
    std::optional<Json> params = kivo::argumentObject(msg, commiter);
    if (!params) return;
    auto unitValue = KivoSDK_Tool::getValueFromDicWithDic(*params, "adUnitId");
    if (KivoSDK_Tool::isEmpty(unitValue)) {
        commiter->commitFail(kivo::kResultMissingArg, std::string("mrec_adUnitID参数为空"));
        return;
    }
    const std::string adUnitId = unitValue->get<std::string>();
    {
        // The options change together under the lock, so an event on another thread cannot see a
        // mix of two requests. The retry count starts again with the new request.
        std::lock_guard lock(mutex_);
        // The previous request of this type hears nothing more.
        commiter_ = commiter;
        preLoad_ = kivo::boolValue(KivoSDK_Tool::getValueFromDicWithDic(*params, "preLoad"));
        maxAdTypeStr_ = b_getSubOrderStr();
        retryAttempt_ = 0;
        retryLoadMaxNum_ = intParam(*params, "retryNum");
    }
    // Called after the lock is released, because the o_ getters a subclass may use take the same
    // mutex.
    b_initMaxAd(adUnitId, *params);
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::b_initMaxAd(const std::string&, const Json&) {}

void KivoSDK_AppLovin_Msg_MAXAd_Base::b_preLoadAd() {
    // Set before loading, so that didLoadAd reports the ad and does not show it.
    setPreLoad(true);
    b_loadAd();
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::b_toEngineFailMsg(int code, const OptText& errorMsg) {
    kivo::CommiterPtr commiter;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock and used outside it, so that code run by the reply can call back
        // into this object without a deadlock.
        commiter = commiter_;
    }
    if (commiter) commiter->commitFail(code, errorMsg);
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::toEngineSucMsg(int status, const std::optional<kivo::MAAd>& ad,
                                                     const std::string& msg) {
    kivo::CommiterPtr commiter;
    {
        std::lock_guard lock(mutex_);
        commiter = commiter_;
    }
    if (!commiter) return;
    // Without an ad the network name is empty and the revenue is a formatted zero, so the engine
    // gets the same members every time.
    Json answer = {{"status", std::to_string(status)},
                   {"networkName", ad ? ad->networkName : std::string()},
                   {"revenue", kivo::formatFixed(ad ? ad->revenue : 0.0)},
                   {"msg", msg}};
    commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(answer));
}

Json KivoSDK_AppLovin_Msg_MAXAd_Base::getCurrentLoadMediated(const std::string&) {
    // Default for ad types without mediation details; loadFailureText then sends an empty
    // "meditated" list.
    return Json::array();
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::receiveCloseMaxAdNoti(const kivo::Notification& notification) {
    const auto type = notification.text("maxAd_type");
    // The close notification reaches the handlers of all ad types, so one without a type, or for
    // another type, is ignored.
    if (!type || *type != o_maxAdTypeStr()) return;
    b_closeAd();
}

std::string KivoSDK_AppLovin_Msg_MAXAd_Base::loadFailureText(const std::string& typeStr,
                                                             const std::string& adUnitId,
                                                             const kivo::MAError& error) {
    Json failure = {{"ad_info", "【MAXAd】【" + typeStr + "】inter_adUnitID:" + adUnitId + " "},
                    {"code", kivo::decimal(error.code)},
                    {"errorMsg", error.message},
                    {"meditated", getCurrentLoadMediated(adUnitId)}};
    return KivoSDK_Tool::getJsonStrWithDic(failure);
}

int64_t KivoSDK_AppLovin_Msg_MAXAd_Base::retryDelaySeconds(int64_t attempt) {
    // Doubles with each attempt and stops growing at 64 seconds: attempt 1 gives 2, attempt 3
    // gives 8, and 6 or more gives 64. The clamp also keeps the shift in range.
    return int64_t{1} << std::clamp<int64_t>(attempt, 0, 6);
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::onMainThread(std::function<void()> event) {
    // On the main thread the event runs before this method returns; from other threads it is
    // queued and runs later.
    if (kivo::MainQueue::isMainThread()) {
        event();
        return;
    }
    std::weak_ptr<KivoSDK_AppLovin_Msg_MAXAd_Base> weak = weak_from_this();
    kivo::MainQueue::shared().async([weak, event = std::move(event)] {
        // The events capture a plain this. The locked pointer keeps the object alive while the
        // event runs, and an event whose object is gone is dropped.
        if (auto self = weak.lock()) event();
    });
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::didLoadAd(const kivo::MAAd& ad) {
    onMainThread([this, ad] {
        // Read when the event runs, so a preload set in the meantime by b_preLoadAd counts.
        if (o_preLoad()) {
            toEngineSucMsg(kStatusLoaded, ad, "预加载模式-广告源加载成功");
            return;
        }
        toEngineSucMsg(kStatusLoaded, ad, "准备开始播放");
        b_showAd();
    });
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::didFailToLoadAdForAdUnitIdentifier(const std::string& adUnitIdentifier,
                                                                         const kivo::MAError& error) {
    onMainThread([this, adUnitIdentifier, error] {
        std::optional<int64_t> retryIn;
        bool preLoad;
        std::string typeStr;
        {
            std::lock_guard lock(mutex_);
            // With retryNum 3 the first three failures wait 2, 4 and 8 seconds and the fourth is
            // reported. With 0 or less the first failure is reported at once.
            if (retryAttempt_ < retryLoadMaxNum_) {
                ++retryAttempt_;
                retryIn = retryDelaySeconds(retryAttempt_);
            }
            preLoad = preLoad_;
            typeStr = maxAdTypeStr_;
        }
        if (retryIn) {
            // The delay can outlast the handler, so the task holds it weakly and does nothing once
            // it is gone.
            std::weak_ptr<KivoSDK_AppLovin_Msg_MAXAd_Base> weak = weak_from_this();
            KivoSDK_Tool_GCD::addDelayTask(static_cast<float>(*retryIn), [weak] {
                if (auto self = weak.lock()) self->b_loadAd();
            });
            return;
        }
        // Reached only when no retries are left; failures that lead to a retry are not reported to
        // the engine. The code tells a failed preload from a failed load that was meant to be
        // shown.
        b_toEngineFailMsg(preLoad ? kCodePreloadFailed : kCodeLoadFailed,
                          loadFailureText(typeStr, adUnitIdentifier, error));
        b_stopLoadAd();
    });
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::didDisplayAd(const kivo::MAAd& ad) {
    onMainThread([this, ad] { toEngineSucMsg(kStatusDisplayed, ad, "播放中"); });
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::didClickAd(const kivo::MAAd& ad) {
    onMainThread([this, ad] { toEngineSucMsg(kStatusClicked, ad, "用户点击广告"); });
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::didHideAd(const kivo::MAAd& ad) {
    onMainThread([this, ad] {
        // The engine hears of the closing first; then the next ad is loaded ahead without being
        // shown.
        toEngineSucMsg(kStatusHidden, ad, "广告隐藏");
        b_preLoadAd();
    });
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::didFailToDisplayAd(const kivo::MAAd&, const kivo::MAError&) {
    onMainThread([this] {
        // A display failure is not retried: it is reported, and a fresh ad is preloaded for a
        // later request.
        b_toEngineFailMsg(kCodeDisplayFailed, std::string("展示失败"));
        b_preLoadAd();
    });
}

bool KivoSDK_AppLovin_Msg_MAXAd_Base::o_preLoad() const {
    // Returns a copy taken under the lock. Code that already holds mutex_ reads the field
    // directly, as didFailToLoadAdForAdUnitIdentifier does.
    std::lock_guard lock(mutex_);
    return preLoad_;
}

std::string KivoSDK_AppLovin_Msg_MAXAd_Base::o_maxAdTypeStr() const {
    std::lock_guard lock(mutex_);
    return maxAdTypeStr_;
}

int64_t KivoSDK_AppLovin_Msg_MAXAd_Base::o_retryAttempt() const {
    std::lock_guard lock(mutex_);
    return retryAttempt_;
}

int32_t KivoSDK_AppLovin_Msg_MAXAd_Base::o_retryLoad_max_Num() const {
    std::lock_guard lock(mutex_);
    return retryLoadMaxNum_;
}

void KivoSDK_AppLovin_Msg_MAXAd_Base::setPreLoad(bool preLoad) {
    std::lock_guard lock(mutex_);
    preLoad_ = preLoad;
}
