/*
 * Holds the process-wide application state, two flags and the lifecycle state, behind one mutex.
 * The flag setters record in the journal before unlocking, so entries follow the order in which
 * the values were stored.
 */
#include "platform/uikit/UIApplication.h"
#include "platform/foundation/ResetForTesting.h"

namespace kivo {

UIApplication& UIApplication::sharedApplication() {
    // Allocated on the first call and not deleted at exit, so the reference stays usable even from
    // static destructors.
    static UIApplication* app = withResetForTesting(ResetStage::Platform, new UIApplication());
    return *app;
}

void UIApplication::setIdleTimerDisabled(bool disabled) {
    std::lock_guard lock(mutex_);
    idleTimerDisabled_ = disabled;
    journal_.record("setIdleTimerDisabled", disabled ? "1" : "0");
}

bool UIApplication::isIdleTimerDisabled() const {
    std::lock_guard lock(mutex_);
    return idleTimerDisabled_;
}

void UIApplication::setStatusBarHidden(bool hidden) {
    std::lock_guard lock(mutex_);
    statusBarHidden_ = hidden;
    journal_.record("setStatusBarHidden", hidden ? "1" : "0");
}

bool UIApplication::isStatusBarHidden() const {
    std::lock_guard lock(mutex_);
    return statusBarHidden_;
}

UIApplicationState UIApplication::applicationState() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void UIApplication::setApplicationState(UIApplicationState state) {
    std::lock_guard lock(mutex_);
    state_ = state;
}

void UIApplication::resetForTesting() {
    std::lock_guard lock(mutex_);
    // These repeat the member initialisers in the header; a field added there needs its line here.
    idleTimerDisabled_ = false;
    statusBarHidden_ = false;
    state_ = UIApplicationState::Inactive;
    journal_.clear();
}

}  // namespace kivo
