/*
 * Serves rewarded ads from the client's shared object for the latest unit: a request shows a ready
 * ad or starts a load, and the reward event is answered as a status of its own.
 */
#include "adapters/applovin/KivoSDK_AppLovin_Msg_maxAd_rewarded.h"

KIVO_REGISTER_CLASS(KivoSDK_AppLovin_Msg_maxAd_rewarded)

void KivoSDK_AppLovin_Msg_maxAd_rewarded::b_initMaxAd(const std::string& adUnitId, const kivo::Json&) {
    std::shared_ptr<kivo::MARewardedAd> previous;
    std::shared_ptr<kivo::MARewardedAd> current;
    bool sameUnit;
    {
        std::lock_guard lock(mutex_);
        sameUnit = adUnitId == adUnitID_ && rewardedAd_;
        if (!sameUnit) {
            adUnitID_ = adUnitId;
            previous = std::move(rewardedAd_);
            rewardedAd_ = kivo::MARewardedAd::sharedWithAdUnitIdentifier(adUnitId);
        }
        current = rewardedAd_;
    }
    // Stays outside the locked block: b_showAd locks mutex_ again through o_rewardedAd, and
    // std::mutex is not recursive.
    if (sameUnit && current->isReady() && !o_preLoad()) {
        b_showAd();
        return;
    }
    // Set only after a change of unit; the old unit's late events must not answer the new request.
    if (previous && previous != current) previous->setDelegate({});
    current->setDelegate(eventReceiver());
    b_loadAd();
}

void KivoSDK_AppLovin_Msg_maxAd_rewarded::b_loadAd() {
    if (auto ad = o_rewardedAd()) ad->loadAd();
}

void KivoSDK_AppLovin_Msg_maxAd_rewarded::b_showAd() {
    auto ad = o_rewardedAd();
    if (ad && ad->isReady()) ad->showAd();
}

void KivoSDK_AppLovin_Msg_maxAd_rewarded::didRewardUserForAd(const kivo::MAAd& ad, const kivo::MAReward&) {
    // ad is captured by value because the event may run later from the main queue.
    onMainThread([this, ad] { toEngineSucMsg(kStatusRewarded, ad, "激励广告播放成功_用户领取奖励"); });
}

std::shared_ptr<kivo::MARewardedAd> KivoSDK_AppLovin_Msg_maxAd_rewarded::o_rewardedAd() const {
    std::lock_guard lock(mutex_);
    return rewardedAd_;
}

std::string KivoSDK_AppLovin_Msg_maxAd_rewarded::o_adUnitID() const {
    std::lock_guard lock(mutex_);
    return adUnitID_;
}
