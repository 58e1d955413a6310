#pragma once

#include "adapters/applovin/KivoSDK_AppLovin_Msg_MAXAd_Base.h"

// maxAd/rewarded: the client's shared rewarded object of the unit; a show request for the unit
// whose ad is ready shows it at once, a preload request loads again. Answers status 21 when the
// player earned the reward.
class KivoSDK_AppLovin_Msg_maxAd_rewarded : public KivoSDK_AppLovin_Msg_MAXAd_Base,
                                            public kivo::MARewardedAdDelegate {
    KIVO_DECLARE_CLASS(KivoSDK_AppLovin_Msg_maxAd_rewarded, KivoSDK_AppLovin_Msg_MAXAd_Base)

    std::string b_getSubOrderStr() override { return "rewarded"; }
    void b_initMaxAd(const std::string& adUnitId, const kivo::Json& paramDic) override;
    void b_loadAd() override;
    void b_showAd() override;

    void didRewardUserForAd(const kivo::MAAd& ad, const kivo::MAReward& reward) override;

    std::shared_ptr<kivo::MARewardedAd> o_rewardedAd() const;
    std::string o_adUnitID() const;

private:
    std::shared_ptr<kivo::MARewardedAd> rewardedAd_;
    std::string adUnitID_;
};
