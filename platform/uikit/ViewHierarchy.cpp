/*
 * Maintains the tree of views, the chain of presented controllers and the list of application
 * windows. Owning links point downwards (superview to subview, controller to view, presenter to
 * presented) and the links back are weak, so both ends must be updated together and no ownership
 * cycle forms. Views and controllers have no lock, while ApplicationWindows guards its state with
 * a mutex. Presentation changes take effect at once, and only their completions wait for the main
 * queue.
 */
#include "platform/uikit/ViewHierarchy.h"

#include <algorithm>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/Console.h"
#include "platform/uikit/DeviceInfo.h"
#include "platform/uikit/Screen.h"

namespace kivo {

std::shared_ptr<UIView> UIView::make(CGRect frame) {
    return std::make_shared<UIView>(frame);
}

bool UIView::isAncestorOrSelf(const UIView* view) const {
    // shared_from_this() throws std::bad_weak_ptr if no shared_ptr owns the view, hence the need
    // for make().
    for (auto v = std::static_pointer_cast<const UIView>(shared_from_this()); v; v = v->superview()) {
        if (v.get() == view) return true;
    }
    return false;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    // SIZE_MAX is clamped to the end of the list, which is the front of the stack.
    insertSubviewAtIndex(view, SIZE_MAX);
}

void UIView::insertSubviewAtIndex(const std::shared_ptr<UIView>& view, size_t index) {
    // Inserting an ancestor would make a loop of owning references, and the walks up through
    // superview() would never end.
    if (!view || isAncestorOrSelf(view.get())) return;
    // Detach before clamping, because the view may already be in this list. With A, B, C, adding A
    // again leaves two entries, so the index becomes 2 and the order B, C, A; clamping first would
    // give 3, past the end.
    view->removeFromSuperview();
    index = std::min(index, subviews_.size());
    subviews_.insert(subviews_.begin() + static_cast<std::ptrdiff_t>(index), view);
    view->superview_ = std::static_pointer_cast<UIView>(shared_from_this());
}

void UIView::removeFromSuperview() {
    auto parent = superview_.lock();
    // Cleared before the erase below, since the parent's list may hold the last reference to this
    // view.
    superview_.reset();
    if (!parent) return;
    auto& list = parent->subviews_;
    list.erase(std::remove_if(list.begin(), list.end(), [this](const auto& v) { return v.get() == this; }),
               list.end());
}

std::shared_ptr<UIWindow> UIView::window() const {
    for (auto v = std::static_pointer_cast<const UIView>(shared_from_this()); v; v = v->superview()) {
        if (auto w = std::dynamic_pointer_cast<const UIWindow>(v))
            return std::const_pointer_cast<UIWindow>(w);
    }
    return nullptr;
}

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    // The controller comes between its view and that view's superview: the controller's own
    // nextResponder() carries on from the superview.
    if (auto controller = controller_.lock()) return controller;
    return superview();
}

std::shared_ptr<UIViewController> UIViewController::make() {
    return std::make_shared<UIViewController>();
}

std::shared_ptr<UIView> UIViewController::view() {
    // Goes through setView so that the new view also gets its link back to this controller.
    if (!view_) setView(UIView::make(UIScreen::mainScreen().bounds()));
    return view_;
}

void UIViewController::setView(const std::shared_ptr<UIView>& view) {
    // The old view must stop naming this controller as its next responder. Clearing before
    // assigning also lets the same view be set again.
    if (view_) view_->controller_.reset();
    view_ = view;
    if (view_) view_->controller_ = std::static_pointer_cast<UIViewController>(shared_from_this());
}

void UIViewController::presentViewController(const std::shared_ptr<UIViewController>& controller,
                                             bool /*animated*/, std::function<void()> completion) {
    if (!controller) return;
    // Each controller has at most one presenter and presents at most one other, so a second link
    // in either direction is refused.
    if (presented_ || controller->presentingViewController() || controller.get() == this) {
        Console::log(
            "Attempt to present a view controller on a view controller which is already presenting, or "
            "that is already presented");
        return;
    }
    presented_ = controller;
    controller->presenting_ = std::static_pointer_cast<UIViewController>(shared_from_this());
    // Runs after both links are set, so an override can already see its presenter.
    controller->viewWillLayoutSubviews();
    if (completion) MainQueue::shared().async(std::move(completion));
}

void UIViewController::dismissViewControllerAnimated(bool /*animated*/, std::function<void()> completion) {
    std::shared_ptr<UIViewController> dismissed;
    // What this controller presents goes first. If A presents B and B presents C, calling this on
    // B dismisses C; calling it on C, which presents nothing, dismisses C itself.
    if (presented_) {
        dismissed = std::move(presented_);
        dismissed->presenting_.reset();
        presented_.reset();
    } else if (auto presenting = presenting_.lock()) {
        dismissed = std::static_pointer_cast<UIViewController>(shared_from_this());
        presenting->presented_.reset();
        presenting_.reset();
    }
    // The local reference keeps the controller alive through this call even if the presenter held
    // the last one.
    if (dismissed) dismissed->viewDidDisappear();
    // Queued even when there was nothing to dismiss, unlike in dismissOnlySelfAnimated.
    if (completion) MainQueue::shared().async(std::move(completion));
}

void UIViewController::dismissOnlySelfAnimated(bool /*animated*/, std::function<void()> completion) {
    auto presenting = presenting_.lock();
    if (!presenting) return;
    // Keeps this controller alive once the presenter drops its reference below.
    auto self = std::static_pointer_cast<UIViewController>(shared_from_this());
    auto above = std::move(presented_);
    presented_.reset();
    presenting_.reset();
    // Closes the gap: when A presents B and B presents C, dismissing B leaves A presenting C, and
    // C's presenter becomes A.
    presenting->presented_ = above;
    if (above) above->presenting_ = presenting;
    viewDidDisappear();
    if (completion) MainQueue::shared().async(std::move(completion));
}

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    // Reads view_ directly, because view() would create a view just to answer this.
    if (view_) {
        if (auto parent = view_->superview()) return parent;
    }
    return presenting_.lock();
}

std::shared_ptr<UIWindow> UIWindow::make(CGRect frame) {
    return std::make_shared<UIWindow>(frame);
}

std::shared_ptr<UIWindow> UIWindow::makeForMainScreen() {
    auto window = make(UIScreen::mainScreen().bounds());
    window->setSafeAreaInsets(UIEdgeInsets{0, 0, DeviceInfo::profile().safeAreaBottomInset, 0});
    return window;
}

void UIWindow::setRootViewController(const std::shared_ptr<UIViewController>& controller) {
    // An unloaded view can't be in the window, and asking for it would create it. The superview
    // test spares a view that has since moved elsewhere.
    if (root_ && root_->isViewLoaded()) {
        auto old = root_->view();
        if (old->superview().get() == this) old->removeFromSuperview();
    }
    root_ = controller;
    if (root_) addSubview(root_->view());
}

ApplicationWindows& ApplicationWindows::shared() {
    static ApplicationWindows* s = new ApplicationWindows();
    return *s;
}

std::vector<std::shared_ptr<UIWindow>> ApplicationWindows::windows() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, so callers can iterate without the lock while other threads add or remove
    // windows.
    return windows_;
}

void ApplicationWindows::addWindow(const std::shared_ptr<UIWindow>& window) {
    if (!window) return;
    std::lock_guard lock(mutex_);
    // A window already listed keeps its position.
    if (std::find(windows_.begin(), windows_.end(), window) == windows_.end()) windows_.push_back(window);
}

void ApplicationWindows::removeWindow(const std::shared_ptr<UIWindow>& window) {
    std::lock_guard lock(mutex_);
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

void ApplicationWindows::removeAll() {
    std::lock_guard lock(mutex_);
    windows_.clear();
    // The delegate's window is held apart from the list: removeWindow leaves it set, and only this
    // call clears both.
    delegateWindow_.reset();
}

std::shared_ptr<UIWindow> ApplicationWindows::delegateWindow() const {
    std::lock_guard lock(mutex_);
    return delegateWindow_;
}

void ApplicationWindows::setDelegateWindow(std::shared_ptr<UIWindow> window) {
    std::lock_guard lock(mutex_);
    delegateWindow_ = std::move(window);
}

}  // namespace kivo
