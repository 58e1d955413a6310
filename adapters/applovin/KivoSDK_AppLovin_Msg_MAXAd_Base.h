#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "core/tools/ClassRegistry.h"
#include "platform/applovin/AppLovinSdk.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"

// Closes the banner or MREC view: userInfo {"maxAd_type": "banner" or "mrec"}, no object.
inline const std::string& KivoNotification_Close_MAXAD = *new std::string("KivoNotification_Close_MAXAD");

// Common base of the four "maxAd" ad handlers. One object of each type lives for the process and
// answers every event of its ad through the reply object of the latest request of its type, so
// a request is answered several times over.
class KivoSDK_AppLovin_Msg_MAXAd_Base : public KivoSDK_MsgSubDealer_Protocol,
                                        public kivo::MAAdDelegate,
                                        public std::enable_shared_from_this<KivoSDK_AppLovin_Msg_MAXAd_Base> {
    KIVO_DECLARE_CLASS(KivoSDK_AppLovin_Msg_MAXAd_Base, KivoSDK_MsgSubDealer_Protocol)

    // Ad event statuses.
    static constexpr int kStatusLoaded = 0;
    static constexpr int kStatusDisplayed = 1;
    static constexpr int kStatusClicked = 2;
    static constexpr int kStatusHidden = 3;
    static constexpr int kStatusRewarded = 21;

    static constexpr int kCodeNotInitialised = 70102;
    static constexpr int kCodeLoadFailed = 70103;
    static constexpr int kCodeDisplayFailed = 70104;
    static constexpr int kCodePreloadFailed = 70106;

    KivoSDK_AppLovin_Msg_MAXAd_Base();
    ~KivoSDK_AppLovin_Msg_MAXAd_Base() override;

    std::string p_getMainOrderStr() override { return "maxAd"; }
    std::string p_getSubOrderStr() override { return b_getSubOrderStr(); }
    // {"adUnitId", "preLoad", "retryNum", ...}: checks, stores the request, then b_initMaxAd.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;

    virtual std::string b_getSubOrderStr() { return "none"; }
    virtual void b_initMaxAd(const std::string& adUnitId, const kivo::Json& paramDic);
    virtual void b_loadAd() {}
    // Marks the handler as preloading and loads.
    virtual void b_preLoadAd();
    virtual void b_stopLoadAd() {}
    virtual void b_showAd() {}
    virtual void b_closeAd() {}
    virtual void b_toEngineFailMsg(int code, const kivo::OptText& errorMsg);

    // Answers {"status", "networkName", "revenue", "msg"} to the latest request.
    void toEngineSucMsg(int status, const std::optional<kivo::MAAd>& ad, const std::string& msg);
    // The networks tried for the current load; always an empty list.
    static kivo::Json getCurrentLoadMediated(const std::string& adUnitId);
    // Closes this handler's ad when the notification names its type.
    void receiveCloseMaxAdNoti(const kivo::Notification& notification);

    // The client's events, from whatever thread it delivers them on; each is handled on the main
    // thread, where the views live and requests arrive.
    void didLoadAd(const kivo::MAAd& ad) override;
    void didFailToLoadAdForAdUnitIdentifier(const std::string& adUnitIdentifier,
                                            const kivo::MAError& error) override;
    void didDisplayAd(const kivo::MAAd& ad) override;
    void didHideAd(const kivo::MAAd& ad) override;
    void didClickAd(const kivo::MAAd& ad) override;
    void didFailToDisplayAd(const kivo::MAAd& ad, const kivo::MAError& error) override;

    // The state of the latest request, as read now.
    bool o_preLoad() const;
    std::string o_maxAdTypeStr() const;
    int64_t o_retryAttempt() const;
    int32_t o_retryLoad_max_Num() const;

    // The load-failure answer: {"ad_info", "code", "errorMsg", "meditated"}.
    static std::string loadFailureText(const std::string& typeStr, const std::string& adUnitId,
                                       const kivo::MAError& error);
    // Seconds before retry number attempt (1, 2, ...): 2^min(attempt, 6).
    static int64_t retryDelaySeconds(int64_t attempt);

protected:
    std::weak_ptr<kivo::MAAdDelegate> eventReceiver() { return weak_from_this(); }
    // Runs event now when on the main thread, otherwise queued there while this handler lives.
    void onMainThread(std::function<void()> event);
    void setPreLoad(bool preLoad);

    // Guards the request's state and the subclasses' ad objects. Events may come from the
    // client's thread while a request arrives, so nothing is called out while it is held.
    mutable std::mutex mutex_;

private:
    int64_t retryAttempt_ = 0;
    int32_t retryLoadMaxNum_ = 0;
    kivo::CommiterPtr commiter_;
    bool preLoad_ = false;
    std::string maxAdTypeStr_;
};
