#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/CallJournal.h"
#include "platform/foundation/Json.h"

namespace kivo {

class UIWindow;

// The platform's lifecycle notifications, posted on the default notification centre with the
// application as object.
inline const std::string& UIApplicationDidFinishLaunchingNotification =
    *new std::string("UIApplicationDidFinishLaunchingNotification");
inline const std::string& UIApplicationDidBecomeActiveNotification =
    *new std::string("UIApplicationDidBecomeActiveNotification");
inline const std::string& UIApplicationWillResignActiveNotification =
    *new std::string("UIApplicationWillResignActiveNotification");
inline const std::string& UIApplicationDidEnterBackgroundNotification =
    *new std::string("UIApplicationDidEnterBackgroundNotification");
inline const std::string& UIApplicationWillEnterForegroundNotification =
    *new std::string("UIApplicationWillEnterForegroundNotification");
inline const std::string& UIApplicationWillTerminateNotification =
    *new std::string("UIApplicationWillTerminateNotification");

// Keys of the open-URL options (a JSON object; each key present only when its value is).
inline const std::string& UIApplicationOpenURLOptionsSourceApplicationKey =
    *new std::string("UIApplicationOpenURLOptionsSourceApplicationKey");
inline const std::string& UIApplicationOpenURLOptionsAnnotationKey =
    *new std::string("UIApplicationOpenURLOptionsAnnotationKey");
inline const std::string& UIApplicationOpenURLOptionsOpenInPlaceKey =
    *new std::string("UIApplicationOpenURLOptionsOpenInPlaceKey");

using UIApplicationOpenURLOptions = Json;
using UIApplicationLaunchOptions = Json;
// The push device token.
using NSData = std::vector<uint8_t>;

// A universal link or handoff the application is asked to continue.
struct NSUserActivity {
    std::string activityType;
    std::optional<std::string> webpageURL;
    Json userInfo = Json::object();
};
// Called by whoever restores the activity with the objects that take it over.
using UserActivityRestorationHandler = std::function<void(const std::vector<std::any>& restorableObjects)>;

inline constexpr unsigned UIInterfaceOrientationMaskPortrait = 1u << 1;
inline constexpr unsigned UIInterfaceOrientationMaskPortraitUpsideDown = 1u << 2;
inline constexpr unsigned UIInterfaceOrientationMaskLandscapeRight = 1u << 3;
inline constexpr unsigned UIInterfaceOrientationMaskLandscapeLeft = 1u << 4;
inline constexpr unsigned UIInterfaceOrientationMaskAll = 30;

enum class UIApplicationState { Active, Inactive, Background };

// The application object: the state the SDK sets (idle timer, status bar) and the lifecycle state
// the lifecycle driver moves through. Every change is journaled for tests; any thread.
class UIApplication {
public:
    static UIApplication& sharedApplication();

    void setIdleTimerDisabled(bool disabled);
    bool isIdleTimerDisabled() const;
    void setStatusBarHidden(bool hidden);
    bool isStatusBarHidden() const;

    UIApplicationState applicationState() const;
    void setApplicationState(UIApplicationState state);

    // "setIdleTimerDisabled 1", "setStatusBarHidden 1", ... in call order. The application lives as
    // long as the process, so tests may clear it.
    CallJournal& journal() { return journal_; }

    // The state and journal of a new process; only between tests.
    void resetForTesting();

private:
    UIApplication() = default;

    mutable std::mutex mutex_;
    bool idleTimerDisabled_ = false;
    bool statusBarHidden_ = false;
    UIApplicationState state_ = UIApplicationState::Inactive;
    CallJournal journal_;
};

}  // namespace kivo
