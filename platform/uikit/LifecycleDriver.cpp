#include "platform/uikit/LifecycleDriver.h"

#include "platform/foundation/NotificationCenter.h"

namespace kivo {

namespace {

// A delegate with none of the optional operations.
class EmptyDelegate : public UIApplicationDelegate {};

}  // namespace

LifecycleDriver::LifecycleDriver(std::shared_ptr<UIApplicationDelegate> delegate, UIApplication& application)
    : delegate_(delegate ? std::move(delegate) : std::make_shared<EmptyDelegate>()),
      application_(application) {}

void LifecycleDriver::post(const std::string& name, const UIApplicationLaunchOptions* launchOptions) {
    std::optional<UserInfo> userInfo;
    if (launchOptions && launchOptions->is_object() && !launchOptions->empty()) {
        userInfo = UserInfo{};
        for (const auto& [key, value] : launchOptions->items()) (*userInfo)[key] = Json(value);
    }
    NotificationCenter::defaultCenter().post(name, &application_, std::move(userInfo));
}

bool LifecycleDriver::launch(const UIApplicationLaunchOptions& launchOptions) {
    application_.setApplicationState(UIApplicationState::Inactive);
    bool result = delegate_->application_didFinishLaunchingWithOptions(application_, launchOptions);
    post(UIApplicationDidFinishLaunchingNotification, &launchOptions);
    return result;
}

void LifecycleDriver::resignActive() {
    application_.setApplicationState(UIApplicationState::Inactive);
    delegate_->applicationWillResignActive(application_);
    post(UIApplicationWillResignActiveNotification);
}

void LifecycleDriver::enterBackground() {
    application_.setApplicationState(UIApplicationState::Background);
    delegate_->applicationDidEnterBackground(application_);
    post(UIApplicationDidEnterBackgroundNotification);
}

void LifecycleDriver::enterForeground() {
    application_.setApplicationState(UIApplicationState::Inactive);
    delegate_->applicationWillEnterForeground(application_);
    post(UIApplicationWillEnterForegroundNotification);
}

void LifecycleDriver::becomeActive() {
    application_.setApplicationState(UIApplicationState::Active);
    delegate_->applicationDidBecomeActive(application_);
    post(UIApplicationDidBecomeActiveNotification);
}

void LifecycleDriver::terminate() {
    delegate_->applicationWillTerminate(application_);
    post(UIApplicationWillTerminateNotification);
}

bool LifecycleDriver::openURL(const std::string& url, const UIApplicationOpenURLOptions& options) {
    return delegate_->application_openURL_options(application_, url, options);
}

bool LifecycleDriver::continueUserActivity(const NSUserActivity& activity,
                                           UserActivityRestorationHandler handler) {
    return delegate_->application_continueUserActivity_restorationHandler(application_, activity, handler);
}

void LifecycleDriver::registerDeviceToken(const NSData& token) {
    delegate_->application_didRegisterForRemoteNotificationsWithDeviceToken(application_, token);
}

void LifecycleDriver::switchAwayAndBack() {
    resignActive();
    enterBackground();
    enterForeground();
    becomeActive();
}

void LifecycleDriver::interruptAndResume() {
    resignActive();
    becomeActive();
}

}  // namespace kivo
