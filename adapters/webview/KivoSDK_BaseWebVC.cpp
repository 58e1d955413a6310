/*
 * Shows a web page full screen and passes its load reports to the caller's two blocks. The calls
 * go in order: getWebVCWithWebViewType, initWebViewWithStyleinfo, then b_openOrCloseWebVC(true),
 * which presents the controller and loads the address once it is on screen. The host view reports
 * back through one handler, and its closed state brings the page down by the same open-or-close
 * method.
 */
#include "adapters/webview/KivoSDK_BaseWebVC.h"

#include "core/tools/KivoSDK_MBProgressHUD.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/safariservices/SafariServices.h"
#include "platform/uikit/Screen.h"

std::shared_ptr<KivoSDK_BaseWebVC> KivoSDK_BaseWebVC::getWebVCWithWebViewType(int32_t orientation) {
    std::shared_ptr<KivoSDK_BaseWebVC> vc;
    // Orientation 2 gives a landscape controller here, yet initWebViewWithStyleinfo then returns
    // false for it, as host views exist for 0 and 1 alone.
    if (orientation == 0) {
        vc = std::make_shared<KivoSDK_PRWebVC>();
    } else {
        vc = std::make_shared<KivoSDK_LSWebVC>();
    }
    vc->modalTransitionStyle = kivo::UIModalTransitionStyleCrossDissolve;
    return vc;
}

int KivoSDK_PRWebVC::supportedInterfaceOrientations() const {
    return kivo::UIInterfaceOrientationMaskPortrait;
}

int KivoSDK_LSWebVC::supportedInterfaceOrientations() const {
    return kivo::UIInterfaceOrientationMaskLandscape;
}

bool KivoSDK_BaseWebVC::initWebViewWithStyleinfo(const KivoSDK_WebViewStyleInfo& style, SucBlock sucBlock,
                                                 FailBlock failBlock) {
    auto host =
        KivoSDK_BaseWebView::makeWithType(style.o_orientationType, kivo::UIScreen::mainScreen().bounds());
    // Checked before any member is touched, so a refused style leaves the controller as it was.
    if (!host) return false;
    styleInfo_ = style;
    baseWebView_ = host;
    host->o_styleInfo = style.copy();
    sucBlock_ = std::move(sucBlock);
    failBlock_ = std::move(failBlock);
    // The controller owns the host and the host owns the handler, so a strong pointer here would
    // keep both alive for good. shared_from_this needs a controller already held by a shared_ptr.
    std::weak_ptr<KivoSDK_BaseWebVC> weak = std::static_pointer_cast<KivoSDK_BaseWebVC>(shared_from_this());
    host->o_handleWebViewblock = [weak](int32_t state, const std::string& text) {
        auto vc = weak.lock();
        if (!vc) return;
        // Failure and timeout go to failBlock_; the other states go to sucBlock_, which can
        // therefore run several times for one page, for example at prepare, start, connect and
        // load.
        if (state == KivoSDK_WebLoad_Failed || state == KivoSDK_WebLoad_TimedOut) {
            if (vc->failBlock_) vc->failBlock_(kLoadFailCode, text);
        } else if (vc->sucBlock_) {
            vc->sucBlock_(text);
        }
        KivoSDK_MBProgressHUD::shareInstance().hideReqProgress();
        if (state == KivoSDK_WebLoad_Closed) vc->b_openOrCloseWebVC(false);
    };
    setView(host);
    return true;
}

void KivoSDK_BaseWebVC::viewWillLayoutSubviews() {
    if (baseWebView_) baseWebView_->b_AddSubView();
}

void KivoSDK_BaseWebVC::b_openOrCloseWebVC(bool open) {
    if (open) {
        // A second open is ignored until a close has cleared the flag.
        if (isOpening_) return;
        b_willOpenWebVC();
        b_didOpenWebVC();
    } else {
        b_willCloseWebVC();
        b_didCloseWebVC();
    }
}

void KivoSDK_BaseWebVC::b_willOpenWebVC() {
    isOpening_ = true;
    // Must be set before presentation, which is when the style takes effect.
    modalPresentationStyle = kivo::UIModalPresentationFullScreen;
    whiteBackground = true;
}

void KivoSDK_BaseWebVC::b_didOpenWebVC() {
    auto top = KivoSDK_ViewTool::getPresentedViewController();
    if (!top) return;
    auto self = std::static_pointer_cast<KivoSDK_BaseWebVC>(shared_from_this());
    // Loading waits for the presentation to end, so the load's time limit does not count the
    // transition. The captured self keeps the controller alive until then.
    top->presentViewController(self, true, [self] {
        if (!self->baseWebView_) return;
        self->baseWebView_->b_LoadWeb(self->styleInfo_.o_webUrlStr, self->styleInfo_.o_isEncoding, true);
        KivoSDK_MBProgressHUD::shareInstance().showReqProgress();
    });
}

void KivoSDK_BaseWebVC::b_willCloseWebVC() {
    isOpening_ = false;
}

// Only this page leaves: views presented over it stay, with their bridges.
void KivoSDK_BaseWebVC::b_didCloseWebVC() {
    dismissOnlySelfAnimated(true);
}
