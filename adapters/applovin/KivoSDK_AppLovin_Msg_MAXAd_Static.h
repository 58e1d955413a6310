#pragma once

#include "adapters/applovin/KivoSDK_AppLovin_Msg_MAXAd_Base.h"
#include "platform/uikit/Geometry.h"

// Banner and MREC: an ad view over the game's view that shows each ad it loads and refreshes
// itself. Every request replaces the view; a close hides it. Main thread.
class KivoSDK_AppLovin_Msg_MAXAd_Static : public KivoSDK_AppLovin_Msg_MAXAd_Base,
                                          public kivo::MAAdViewAdDelegate {
    KIVO_DECLARE_CLASS(KivoSDK_AppLovin_Msg_MAXAd_Static, KivoSDK_AppLovin_Msg_MAXAd_Base)

    // "offx", "offy", "width", "height" (points); without a positive size the type's default frame.
    void b_initMaxAd(const std::string& adUnitId, const kivo::Json& paramDic) override;
    void b_loadAd() override;
    void b_showAd() override;
    void b_closeAd() override;
    void b_stopLoadAd() override;
    // Failures of a view that is showing an ad (a refresh that did not fill) are not passed on.
    void b_toEngineFailMsg(int code, const kivo::OptText& errorMsg) override;

    void createStaticAd(const std::string& adUnitId, kivo::CGRect frame);
    virtual kivo::CGRect b_defaultAdViewFrame() { return {}; }

    void didExpandAd(const kivo::MAAd&) override {}
    void didCollapseAd(const kivo::MAAd&) override {}

    std::shared_ptr<kivo::MAAdView> o_adView() const;
    bool o_isSucShowAd() const;

    static constexpr const char* kAutoRefreshParameter = "allow_pause_auto_refresh_immediately";

private:
    std::shared_ptr<kivo::MAAdView> adView_;
    bool isSucShowAd_ = false;
};

// maxAd/banner: by default across the top of the screen, 50 points high (90 on iPad).
class KivoSDK_AppLovin_Msg_maxAd_banner : public KivoSDK_AppLovin_Msg_MAXAd_Static {
    KIVO_DECLARE_CLASS(KivoSDK_AppLovin_Msg_maxAd_banner, KivoSDK_AppLovin_Msg_MAXAd_Static)

    std::string b_getSubOrderStr() override { return "banner"; }
    kivo::CGRect b_defaultAdViewFrame() override;
};

// maxAd/mrec: by default 300x250 in the middle of the current view.
class KivoSDK_AppLovin_Msg_maxAd_mrec : public KivoSDK_AppLovin_Msg_MAXAd_Static {
    KIVO_DECLARE_CLASS(KivoSDK_AppLovin_Msg_maxAd_mrec, KivoSDK_AppLovin_Msg_MAXAd_Static)

    std::string b_getSubOrderStr() override { return "mrec"; }
    kivo::CGRect b_defaultAdViewFrame() override;
};
