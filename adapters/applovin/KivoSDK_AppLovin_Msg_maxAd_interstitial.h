#pragma once

#include "adapters/applovin/KivoSDK_AppLovin_Msg_MAXAd_Base.h"

// maxAd/interstitial: one interstitial object per unit; a request for the unit whose ad is ready
// shows it at once, whatever "preLoad" says.
class KivoSDK_AppLovin_Msg_maxAd_interstitial : public KivoSDK_AppLovin_Msg_MAXAd_Base {
    KIVO_DECLARE_CLASS(KivoSDK_AppLovin_Msg_maxAd_interstitial, KivoSDK_AppLovin_Msg_MAXAd_Base)

    std::string b_getSubOrderStr() override { return "interstitial"; }
    void b_initMaxAd(const std::string& adUnitId, const kivo::Json& paramDic) override;
    void b_loadAd() override;
    void b_showAd() override;

    std::shared_ptr<kivo::MAInterstitialAd> interstitialAd() const;
    std::string o_adUnitID() const;

private:
    std::shared_ptr<kivo::MAInterstitialAd> interstitialAd_;
    std::string adUnitID_;
};
