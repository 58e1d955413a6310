/*
 * Keeps one interstitial object for the latest ad unit and on each request either shows it or
 * starts a load. interstitialAd_ and adUnitID_ change together under mutex_; showing and loading
 * happen after the lock is released, since b_showAd and b_loadAd take it again.
 */
#include "adapters/applovin/KivoSDK_AppLovin_Msg_maxAd_interstitial.h"

KIVO_REGISTER_CLASS(KivoSDK_AppLovin_Msg_maxAd_interstitial)

void KivoSDK_AppLovin_Msg_maxAd_interstitial::b_initMaxAd(const std::string& adUnitId, const kivo::Json&) {
    std::shared_ptr<kivo::MAInterstitialAd> previous;
    std::shared_ptr<kivo::MAInterstitialAd> current;
    {
        std::lock_guard lock(mutex_);
        if (adUnitId != adUnitID_ || !interstitialAd_) {
            adUnitID_ = adUnitId;
            previous = std::move(interstitialAd_);
            interstitialAd_ = kivo::MAInterstitialAd::initWithAdUnitIdentifier(adUnitId);
        }
        current = interstitialAd_;
    }
    // previous is set only when another unit's object was replaced, and its late events must not
    // answer the new request. Otherwise a ready ad is shown with the delegate it already has.
    if (previous) {
        previous->setDelegate({});
    } else if (current->isReady()) {
        b_showAd();
        return;
    }
    current->setDelegate(eventReceiver());
    b_loadAd();
}

void KivoSDK_AppLovin_Msg_maxAd_interstitial::b_loadAd() {
    if (auto ad = interstitialAd()) ad->loadAd();
}

void KivoSDK_AppLovin_Msg_maxAd_interstitial::b_showAd() {
    auto ad = interstitialAd();
    if (ad && ad->isReady()) ad->showAd();
}

std::shared_ptr<kivo::MAInterstitialAd> KivoSDK_AppLovin_Msg_maxAd_interstitial::interstitialAd() const {
    std::lock_guard lock(mutex_);
    return interstitialAd_;
}

std::string KivoSDK_AppLovin_Msg_maxAd_interstitial::o_adUnitID() const {
    std::lock_guard lock(mutex_);
    return adUnitID_;
}
