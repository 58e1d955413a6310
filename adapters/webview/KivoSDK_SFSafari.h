#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "adapters/webview/KivoSDK_WebViewStyleInfo.h"
#include "platform/safariservices/SafariServices.h"

class KivoSDK_LSSafariVC : public kivo::SFSafariViewController {
public:
    using SFSafariViewController::SFSafariViewController;
    int supportedInterfaceOrientations() const override { return kivo::UIInterfaceOrientationMaskLandscape; }
    bool prefersStatusBarHidden() const override { return true; }
};

class KivoSDK_PRSafariVC : public kivo::SFSafariViewController {
public:
    using SFSafariViewController::SFSafariViewController;
    int supportedInterfaceOrientations() const override { return kivo::UIInterfaceOrientationMaskPortrait; }
    bool prefersStatusBarHidden() const override { return true; }
};

// The one browser view, which reports its closing through the last result callback set. The
// callback may be replaced from any thread; everything else runs on the main thread.
class KivoSDK_SFSafari : public kivo::SFSafariViewControllerDelegate,
                         public std::enable_shared_from_this<KivoSDK_SFSafari> {
public:
    using HandleBlock = std::function<void(int32_t state, const std::string& text)>;

    static constexpr int32_t kClosedState = 7;
    static constexpr double kBarHeight = 44;

    static KivoSDK_SFSafari& ShareInstance();

    void setO_handleWebViewblock(HandleBlock block);
    HandleBlock o_handleWebViewblock() const;
    std::shared_ptr<kivo::SFSafariViewController> o_safariViewController() const { return safari_; }
    const KivoSDK_WebViewStyleInfo& o_styleInfo() const { return styleInfo_; }

    void openSafariVC(const KivoSDK_WebViewStyleInfo& style);
    void closeSafariVC();
    void closeKivoSDK_SFSafari();

    void safariViewControllerDidFinish(
        const std::shared_ptr<kivo::SFSafariViewController>& controller) override;
    void safariViewControllerWillOpenInBrowser(
        const std::shared_ptr<kivo::SFSafariViewController>&) override {}

    void resetForTesting();

private:
    void report(int32_t state, const std::string& text);

    mutable std::mutex mutex_;
    HandleBlock handleBlock_;
    std::shared_ptr<kivo::SFSafariViewController> safari_;
    KivoSDK_WebViewStyleInfo styleInfo_;
};
