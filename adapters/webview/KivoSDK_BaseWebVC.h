#pragma once

#include <functional>
#include <memory>
#include <string>

#include "adapters/webview/KivoSDK_BaseWebView.h"
#include "adapters/webview/KivoSDK_WebViewStyleInfo.h"
#include "platform/uikit/ViewHierarchy.h"

// The full-screen page that shows a web page; its view is the host view. Main thread.
class KivoSDK_BaseWebVC : public kivo::UIViewController {
public:
    using SucBlock = std::function<void(const std::string& text)>;
    using FailBlock = std::function<void(int32_t code, const std::string& text)>;

    static constexpr int kLoadFailCode = 80301;

    // Portrait for 0, landscape for any other value.
    static std::shared_ptr<KivoSDK_BaseWebVC> getWebVCWithWebViewType(int32_t orientation);

    // False when the style's orientation has no host view; nothing is set up then.
    bool initWebViewWithStyleinfo(const KivoSDK_WebViewStyleInfo& style, SucBlock sucBlock,
                                  FailBlock failBlock);
    void b_openOrCloseWebVC(bool open);
    void b_willOpenWebVC();
    void b_didOpenWebVC();
    void b_willCloseWebVC();
    void b_didCloseWebVC();

    void viewWillLayoutSubviews() override;

    virtual int supportedInterfaceOrientations() const = 0;
    bool prefersStatusBarHidden() const { return true; }
    int modalPresentationStyle = 0;
    int modalTransitionStyle = 0;
    bool whiteBackground = false;

    KivoSDK_WebViewStyleInfo& o_styleInfo() { return styleInfo_; }
    std::shared_ptr<KivoSDK_BaseWebView> o_baseWebView() const { return baseWebView_; }
    bool isOpeningWebVC() const { return isOpening_; }

private:
    KivoSDK_WebViewStyleInfo styleInfo_;
    std::shared_ptr<KivoSDK_BaseWebView> baseWebView_;
    bool isOpening_ = false;
    SucBlock sucBlock_;
    FailBlock failBlock_;
};

class KivoSDK_PRWebVC : public KivoSDK_BaseWebVC {
public:
    int supportedInterfaceOrientations() const override;
};

class KivoSDK_LSWebVC : public KivoSDK_BaseWebVC {
public:
    int supportedInterfaceOrientations() const override;
};
