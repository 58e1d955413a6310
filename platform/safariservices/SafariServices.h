#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/uikit/UIApplication.h"
#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

class SFSafariViewController;

// What shows a browser view on screen: a real web engine that palisk installs where a display is
// present; none keeps the view simulated. It lives from the view's presentation to its dismissal,
// and reports the user's close through the view's tapCloseButton() on the main thread.
class SFSafariViewControllerEngine {
public:
    virtual ~SFSafariViewControllerEngine() = default;
};

using SFSafariViewControllerEngineFactory = std::function<std::unique_ptr<SFSafariViewControllerEngine>(
    const std::shared_ptr<SFSafariViewController>&)>;

class SFSafariViewControllerDelegate {
public:
    virtual ~SFSafariViewControllerDelegate() = default;
    virtual void safariViewControllerDidFinish(const std::shared_ptr<SFSafariViewController>&) {}
    virtual void safariViewControllerWillOpenInBrowser(const std::shared_ptr<SFSafariViewController>&) {}
};

inline constexpr int SFSafariViewControllerDismissButtonStyleDone = 0;
inline constexpr int SFSafariViewControllerDismissButtonStyleClose = 1;

// Presentation and orientation values of the platform.
inline constexpr int UIModalPresentationFullScreen = 0;
inline constexpr int UIModalPresentationPageSheet = 1;
inline constexpr int UIModalTransitionStyleCrossDissolve = 2;
// The portrait and all-orientation masks are the application's.
inline constexpr unsigned UIInterfaceOrientationMaskLandscape =
    UIInterfaceOrientationMaskLandscapeLeft | UIInterfaceOrientationMaskLandscapeRight;

// A browser view on one address, which the app cannot script. The simulated one shows nothing;
// its driver taps the view's own close button. Main thread.
class SFSafariViewController : public UIViewController {
public:
    explicit SFSafariViewController(std::string url) : url_(std::move(url)) {}
    static std::shared_ptr<SFSafariViewController> make(std::string url) {
        return std::make_shared<SFSafariViewController>(std::move(url));
    }

    const std::string& url() const { return url_; }
    void setDelegate(std::weak_ptr<SFSafariViewControllerDelegate> delegate) {
        delegate_ = std::move(delegate);
    }
    std::shared_ptr<SFSafariViewControllerDelegate> delegate() const { return delegate_.lock(); }

    int dismissButtonStyle = SFSafariViewControllerDismissButtonStyleDone;
    int modalPresentationStyle = UIModalPresentationFullScreen;
    virtual int supportedInterfaceOrientations() const { return UIInterfaceOrientationMaskAll; }
    virtual bool prefersStatusBarHidden() const { return false; }

    // The engine of browser views presented from now on; an empty factory keeps them simulated.
    static void setEngineFactory(SFSafariViewControllerEngineFactory factory);
    bool isShownByEngine() const { return engine_ != nullptr; }

    void viewWillLayoutSubviews() override;
    void viewDidDisappear() override;

    // ---- driver ----
    // The user closes the view with its own button: it is dismissed, then the delegate is told.
    void tapCloseButton();

private:
    std::string url_;
    std::unique_ptr<SFSafariViewControllerEngine> engine_;
    std::weak_ptr<SFSafariViewControllerDelegate> delegate_;
};

}  // namespace kivo
