#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/components/KivoSDK_Component_ProcessorBase.h"
#include "platform/foundation/Json.h"
#include "platform/usernotifications/UserNotifications.h"

// Local notifications through the platform's notification centre, whose delegate it is: foreground
// notifications are shown, tapped ones go to the engine as jgPush/notiInfo.
class KivoSDK_Notification : public kivo::UNUserNotificationCenterDelegate {
public:
    using SucBlock = KivoSDK_Component_ProcessorBase::SucBlock;
    using FailBlock = KivoSDK_Component_ProcessorBase::FailBlock;
    using PermissionBlock = std::function<void(bool granted)>;

    // Badge, sound, alert and car play.
    static constexpr unsigned kAuthorizationOptions = 15;
    // Badge, sound and alert.
    static constexpr unsigned kForegroundPresentation = 7;
    static constexpr double kLaunchNotificationDelay = 3.0;

    static KivoSDK_Notification& shareInstance();

    // Once per process: becomes the centre's delegate, asks for authorisation, registers for remote
    // notifications and sets the flag. A remote notification in the options is handled like a tapped
    // one 3.0 s later on the main queue.
    void initLocalNotificationWithOption(const kivo::Json& launchOptions);
    bool isInitialised() const { return initialised_.load(); }
    // Not started, as in a new process, for tests that share one process (each installs a
    // notification centre of its own).
    void resetForTesting();

    // Only the authorised status counts; answered on the platform's thread.
    static void isNotiPermissions(const PermissionBlock& block);

    // Success gives the request's identifier.
    void addLocalNotificationWithTitle(const std::string& title, const std::string& subTitle,
                                       const std::string& body, int64_t timeInterval,
                                       const kivo::Json& userInfo, const SucBlock& sucBlock,
                                       const FailBlock& failBlock);
    void removeNotificationWithIdentifierID(const std::string& identifier, const SucBlock& sucBlock,
                                            const FailBlock& failBlock);
    void removeAllNotification(const SucBlock& sucBlock, const FailBlock& failBlock);

    // Sends jgPush/notiInfo and event 11101 with the notification's user information.
    static void dealNotificationRequest(const kivo::Json& userInfo);

    void userNotificationCenter_willPresentNotification(const kivo::UNNotification& notification,
                                                        std::function<void(unsigned)> completion) override;
    void userNotificationCenter_didReceiveNotificationResponse(const kivo::UNNotificationResponse& response,
                                                               std::function<void()> completion) override;

    static constexpr int kNotInitialised = 80402;
    static constexpr int kNoPermission = 80403;
    static constexpr int kRemoveFail = 80404;
    static constexpr int kAddFail = 80410;

private:
    KivoSDK_Notification() = default;
    friend struct NotificationHolder;

    std::atomic<bool> started_{false};
    std::atomic<bool> initialised_{false};
};
