/*
 * Puts a banner or MREC ad view on top of the current controller's view and takes it through load,
 * show and close. A request reaches b_initMaxAd, which retires the previous view, builds a new one
 * and loads it; the client's events then come back to the same handler as the view's delegate.
 * adView_ and isSucShowAd_ are shared under mutex_, which is held just for the read or write and
 * is released before a method of the view is called.
 */
#include "adapters/applovin/KivoSDK_AppLovin_Msg_MAXAd_Static.h"

#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/NumberText.h"
#include "platform/uikit/DeviceInfo.h"
#include "platform/uikit/Screen.h"

using kivo::Json;

KIVO_REGISTER_CLASS(KivoSDK_AppLovin_Msg_maxAd_banner)
KIVO_REGISTER_CLASS(KivoSDK_AppLovin_Msg_maxAd_mrec)

namespace {

// A number of points; a text counts when it is a plain decimal, anything else as 0.
double pointsParam(const Json& params, const std::string& key) {
    return kivo::doubleValue(KivoSDK_Tool::getValueFromDicWithDic(params, key));
}

}  // namespace

void KivoSDK_AppLovin_Msg_MAXAd_Static::b_initMaxAd(const std::string& adUnitId, const Json& paramDic) {
    if (auto old = o_adView()) {
        // Posted while adView_ still holds the old view, because b_closeAd looks the view up there
        // to hide it and stop its refresh. The close also clears isSucShowAd_; left set, it would
        // make b_toEngineFailMsg swallow the new view's load failures.
        kivo::NotificationCenter::defaultCenter().post(KivoNotification_Close_MAXAD, {},
                                                       kivo::UserInfo{{"maxAd_type", b_getSubOrderStr()}});
        // Late events of the old view must not be answered to the request that replaced it.
        old->setDelegate({});
        std::lock_guard lock(mutex_);
        // The old view stays, hidden, where it was added.
        if (adView_ == old) adView_.reset();
    }
    kivo::CGRect frame{{pointsParam(paramDic, "offx"), pointsParam(paramDic, "offy")},
                       {pointsParam(paramDic, "width"), pointsParam(paramDic, "height")}};
    createStaticAd(adUnitId, frame);
    b_loadAd();
}

void KivoSDK_AppLovin_Msg_MAXAd_Static::createStaticAd(const std::string& adUnitId, kivo::CGRect frame) {
    const auto format = b_getSubOrderStr() == "mrec" ? kivo::MAAdFormat::MREC : kivo::MAAdFormat::Banner;
    auto view = kivo::MAAdView::initWithAdUnitIdentifier(adUnitId, format);
    view->setDelegate(eventReceiver());
    // One missing side replaces the whole frame: offx 10, width 320, height 0 gives the default
    // frame, and the offset of 10 is dropped too.
    if (frame.size.width <= 0 || frame.size.height <= 0) frame = b_defaultAdViewFrame();
    view->setFrame(frame);
    view->setClearBackground(true);
    view->setExtraParameterForKey(kAutoRefreshParameter, "true");
    // With no current controller the view joins no hierarchy, but it is still stored and loaded.
    if (auto controller = KivoSDK_ViewTool::getCurrentVC()) controller->view()->addSubview(view);
    std::lock_guard lock(mutex_);
    adView_ = view;
}

void KivoSDK_AppLovin_Msg_MAXAd_Static::b_loadAd() {
    if (auto view = o_adView()) view->loadAd();
}

void KivoSDK_AppLovin_Msg_MAXAd_Static::b_showAd() {
    auto view = o_adView();
    if (!view) return;
    view->setHidden(false);
    {
        std::lock_guard lock(mutex_);
        isSucShowAd_ = true;
    }
    view->startAutoRefresh();
}

void KivoSDK_AppLovin_Msg_MAXAd_Static::b_closeAd() {
    auto view = o_adView();
    {
        std::lock_guard lock(mutex_);
        isSucShowAd_ = false;
    }
    if (!view) return;
    view->setHidden(true);
    view->stopAutoRefresh();
}

// A view that is showing an ad is left alone; one that is not is hidden and its refresh stopped.
void KivoSDK_AppLovin_Msg_MAXAd_Static::b_stopLoadAd() {
    if (!o_isSucShowAd()) b_closeAd();
}

void KivoSDK_AppLovin_Msg_MAXAd_Static::b_toEngineFailMsg(int code, const kivo::OptText& errorMsg) {
    if (o_isSucShowAd()) return;
    KivoSDK_AppLovin_Msg_MAXAd_Base::b_toEngineFailMsg(code, errorMsg);
}

std::shared_ptr<kivo::MAAdView> KivoSDK_AppLovin_Msg_MAXAd_Static::o_adView() const {
    std::lock_guard lock(mutex_);
    return adView_;
}

bool KivoSDK_AppLovin_Msg_MAXAd_Static::o_isSucShowAd() const {
    std::lock_guard lock(mutex_);
    return isSucShowAd_;
}

kivo::CGRect KivoSDK_AppLovin_Msg_maxAd_banner::b_defaultAdViewFrame() {
    const double width = kivo::UIScreen::mainScreen().bounds().size.width;
    const bool pad = kivo::DeviceInfo::profile().idiom == kivo::UIUserInterfaceIdiom::Pad;
    return {{0, 0}, {width, pad ? 90.0 : 50.0}};
}

kivo::CGRect KivoSDK_AppLovin_Msg_maxAd_mrec::b_defaultAdViewFrame() {
    kivo::CGSize area;
    // In a 390x844 view the origin is ((390-300)*0.5, (844-250)*0.5) = (45, 297).
    if (auto controller = KivoSDK_ViewTool::getCurrentVC()) area = controller->view()->frame().size;
    return {{(area.width - 300) * 0.5, (area.height - 250) * 0.5}, {300, 250}};
}
