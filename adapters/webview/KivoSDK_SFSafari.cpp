#include "adapters/webview/KivoSDK_SFSafari.h"

#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/ResetForTesting.h"

KivoSDK_SFSafari& KivoSDK_SFSafari::ShareInstance() {
    // Held by a shared pointer so that the browser view can hold it as its delegate weakly.
    static std::shared_ptr<KivoSDK_SFSafari>* instance = [] {
        auto* made = new std::shared_ptr<KivoSDK_SFSafari>(std::make_shared<KivoSDK_SFSafari>());
        kivo::addResetForTesting(kivo::ResetStage::Partner, [made] { (*made)->resetForTesting(); });
        return made;
    }();
    return **instance;
}

void KivoSDK_SFSafari::resetForTesting() {
    closeKivoSDK_SFSafari();
    styleInfo_ = KivoSDK_WebViewStyleInfo{};
    setO_handleWebViewblock(nullptr);
}

void KivoSDK_SFSafari::setO_handleWebViewblock(HandleBlock block) {
    std::lock_guard lock(mutex_);
    handleBlock_ = std::move(block);
}

KivoSDK_SFSafari::HandleBlock KivoSDK_SFSafari::o_handleWebViewblock() const {
    std::lock_guard lock(mutex_);
    return handleBlock_;
}

void KivoSDK_SFSafari::report(int32_t state, const std::string& text) {
    if (auto block = o_handleWebViewblock()) block(state, text);
}

void KivoSDK_SFSafari::openSafariVC(const KivoSDK_WebViewStyleInfo& style) {
    styleInfo_ = style.copy();
    const std::string url = style.o_webUrlStr.value_or("");
    std::shared_ptr<kivo::SFSafariViewController> safari;
    if (style.o_orientationType == 1) {
        safari = std::make_shared<KivoSDK_LSSafariVC>(url);
    } else {
        safari = std::make_shared<KivoSDK_PRSafariVC>(url);
    }
    safari->setDelegate(std::weak_ptr<kivo::SFSafariViewControllerDelegate>(shared_from_this()));
    safari->dismissButtonStyle = kivo::SFSafariViewControllerDismissButtonStyleClose;
    safari_ = safari;
    auto top = KivoSDK_ViewTool::getPresentedViewController();
    if (!top) return;
    const bool navBar = styleInfo_.o_isNavBar;
    top->presentViewController(safari, true, [safari, navBar] {
        // Taller than the screen, so that the browser's own bars are out of sight.
        auto view = safari->view();
        kivo::CGRect f = view->frame();
        if (navBar) {
            f.size.height += kBarHeight;
        } else {
            f.origin.y -= kBarHeight;
            f.size.height += 2 * kBarHeight;
        }
        view->setFrame(f);
    });
}

void KivoSDK_SFSafari::closeSafariVC() {
    auto finish = [] {
        auto& safari = KivoSDK_SFSafari::ShareInstance();
        safari.report(kClosedState, "Safir界面关闭成功");
        safari.closeKivoSDK_SFSafari();
    };
    // Only the browser view opened here is dismissed, never another view, not even one presented
    // over it; with none open the request is answered all the same.
    if (!safari_ || !safari_->presentingViewController()) return finish();
    safari_->dismissOnlySelfAnimated(true, finish);
}

void KivoSDK_SFSafari::closeKivoSDK_SFSafari() {
    if (safari_) safari_->setDelegate({});
    safari_.reset();
}

void KivoSDK_SFSafari::safariViewControllerDidFinish(const std::shared_ptr<kivo::SFSafariViewController>&) {
    report(kClosedState, "Safir界面点击完成");
    closeKivoSDK_SFSafari();
}
