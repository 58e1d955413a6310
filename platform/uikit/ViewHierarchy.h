#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/uikit/Geometry.h"

namespace kivo {

class UIView;
class UIViewController;
class UIWindow;

// Objects of the user interface live on the main thread; only ApplicationWindows is shared with
// other threads. Create every object with make(): the responder chain needs shared ownership.
class UIResponder : public std::enable_shared_from_this<UIResponder> {
public:
    virtual ~UIResponder() = default;
    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }
};

class UIView : public UIResponder {
public:
    static std::shared_ptr<UIView> make(CGRect frame = {});
    explicit UIView(CGRect frame = {}) : frame_(frame) {}

    CGRect frame() const { return frame_; }
    void setFrame(CGRect frame) { frame_ = frame; }
    UIEdgeInsets safeAreaInsets() const { return safeAreaInsets_; }
    void setSafeAreaInsets(UIEdgeInsets insets) { safeAreaInsets_ = insets; }

    // Back to front.
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    // Puts view in front of the others, taking it from its previous superview. The view itself or
    // one of its ancestors is refused.
    void addSubview(const std::shared_ptr<UIView>& view);
    void insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index);
    void removeFromSuperview();
    // The window the view is in, if any.
    std::shared_ptr<UIWindow> window() const;

    // The controller whose view this is.
    std::shared_ptr<UIViewController> viewController() const { return controller_.lock(); }
    // Its controller when it is a controller's view, otherwise its superview.
    std::shared_ptr<UIResponder> nextResponder() const override;

private:
    friend class UIViewController;
    bool isAncestorOrSelf(const UIView* view) const;

    CGRect frame_;
    UIEdgeInsets safeAreaInsets_;
    std::weak_ptr<UIView> superview_;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIViewController> controller_;
};

class UIViewController : public UIResponder {
public:
    static std::shared_ptr<UIViewController> make();

    // Created on first use when none was set.
    std::shared_ptr<UIView> view();
    void setView(const std::shared_ptr<UIView>& view);
    bool isViewLoaded() const { return view_ != nullptr; }

    // The controller this one presents, if any.
    virtual std::shared_ptr<UIViewController> presentedViewController() const { return presented_; }
    std::shared_ptr<UIViewController> presentingViewController() const { return presenting_.lock(); }
    // Presents controller over this one at once; completion runs afterwards on the main queue. A
    // controller already presenting, or one already presented elsewhere, is refused with a
    // console line and no completion.
    void presentViewController(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion = {});
    // Dismisses what this controller presents, or this controller when it presents nothing.
    void dismissViewControllerAnimated(bool animated, std::function<void()> completion = {});
    // Dismisses this controller alone, wherever it is in the chain of presentations: the controller
    // it presents, if any, stays on screen, now presented by this one's presenter. Nothing happens
    // (no completion) when this controller is not presented.
    void dismissOnlySelfAnimated(bool animated, std::function<void()> completion = {});
    // The layout pass of the controller's view; a presentation runs one on the presented
    // controller before its completion.
    virtual void viewWillLayoutSubviews() {}
    // The controller was dismissed.
    virtual void viewDidDisappear() {}

    // The superview of its view, or the controller presenting it.
    std::shared_ptr<UIResponder> nextResponder() const override;

private:
    std::shared_ptr<UIView> view_;
    std::shared_ptr<UIViewController> presented_;
    std::weak_ptr<UIViewController> presenting_;
};

using UIWindowLevel = double;
inline constexpr UIWindowLevel UIWindowLevelNormal = 0;
inline constexpr UIWindowLevel UIWindowLevelStatusBar = 1000;
inline constexpr UIWindowLevel UIWindowLevelAlert = 2000;

class UIWindow : public UIView {
public:
    static std::shared_ptr<UIWindow> make(CGRect frame = {});
    // A window of the main screen's bounds whose bottom safe-area inset is the device profile's.
    static std::shared_ptr<UIWindow> makeForMainScreen();
    using UIView::UIView;

    UIWindowLevel windowLevel() const { return level_; }
    void setWindowLevel(UIWindowLevel level) { level_ = level; }

    std::shared_ptr<UIViewController> rootViewController() const { return root_; }
    // Installs the controller's view in front of the window's subviews, replacing the view of the
    // previous root controller.
    void setRootViewController(const std::shared_ptr<UIViewController>& controller);

private:
    UIWindowLevel level_ = UIWindowLevelNormal;
    std::shared_ptr<UIViewController> root_;
};

// The application's windows in the platform's order, and the window the application delegate
// holds. Any thread.
class ApplicationWindows {
public:
    static ApplicationWindows& shared();

    std::vector<std::shared_ptr<UIWindow>> windows() const;
    // Appends window (once).
    void addWindow(const std::shared_ptr<UIWindow>& window);
    void removeWindow(const std::shared_ptr<UIWindow>& window);
    void removeAll();

    // The delegate keeps its window here as well as in its own field.
    std::shared_ptr<UIWindow> delegateWindow() const;
    void setDelegateWindow(std::shared_ptr<UIWindow> window);

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<UIWindow>> windows_;
    std::shared_ptr<UIWindow> delegateWindow_;
};

}  // namespace kivo
