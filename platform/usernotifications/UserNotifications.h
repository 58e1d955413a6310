#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/CallJournal.h"
#include "platform/foundation/Json.h"
#include "platform/uikit/UIApplicationDelegate.h"

namespace kivo {

// Local notifications and their authorisation, the application's icon badge and its registration
// for remote notifications.

// Authorisation and presentation options (bit sets).
inline constexpr unsigned UNAuthorizationOptionBadge = 1u << 0;
inline constexpr unsigned UNAuthorizationOptionSound = 1u << 1;
inline constexpr unsigned UNAuthorizationOptionAlert = 1u << 2;
inline constexpr unsigned UNAuthorizationOptionCarPlay = 1u << 3;
inline constexpr unsigned UNNotificationPresentationOptionBadge = 1u << 0;
inline constexpr unsigned UNNotificationPresentationOptionSound = 1u << 1;
inline constexpr unsigned UNNotificationPresentationOptionAlert = 1u << 2;

// The launch-options key of a remote notification the app was launched from.
inline const std::string& UIApplicationLaunchOptionsRemoteNotificationKey =
    *new std::string("UIApplicationLaunchOptionsRemoteNotificationKey");

enum class UNAuthorizationStatus : int64_t {
    NotDetermined = 0,
    Denied = 1,
    Authorized = 2,
    Provisional = 3,
    Ephemeral = 4,
};

struct UNNotificationSettings {
    UNAuthorizationStatus authorizationStatus = UNAuthorizationStatus::NotDetermined;
};

struct UNNotificationContent {
    std::string title;
    std::string subtitle;
    std::string body;
    Json userInfo = Json::object();
    bool defaultSound = false;
    std::optional<int64_t> badge;
};

// Fires once, timeInterval seconds after the request was added.
struct UNTimeIntervalNotificationTrigger {
    double timeInterval = 0;
    bool repeats = false;
};

struct UNNotificationRequest {
    std::string identifier;
    UNNotificationContent content;
    // None: delivered at once.
    std::optional<UNTimeIntervalNotificationTrigger> trigger;
};

struct UNNotification {
    UNNotificationRequest request;
    double date = 0;  // when it was delivered, seconds since 1970
};

struct UNNotificationResponse {
    UNNotification notification;
    std::string actionIdentifier = "com.apple.UNNotificationDefaultActionIdentifier";
};

class UNUserNotificationCenterDelegate {
public:
    virtual ~UNUserNotificationCenterDelegate() = default;
    // A notification arrives while the app is in the foreground; completion takes the
    // presentation options.
    virtual void userNotificationCenter_willPresentNotification(const UNNotification& notification,
                                                                std::function<void(unsigned)> completion) = 0;
    // The user tapped a notification.
    virtual void userNotificationCenter_didReceiveNotificationResponse(const UNNotificationResponse& response,
                                                                       std::function<void()> completion) = 0;
};

// The notification centre. Completions are called on the platform's own thread (for the simulated
// centre: the calling thread). The delegate is held weakly.
class UNUserNotificationCenter {
public:
    using AuthorizationCompletion =
        std::function<void(bool granted, const std::optional<std::string>& error)>;
    using SettingsCompletion = std::function<void(const UNNotificationSettings&)>;
    using AddCompletion = std::function<void(const std::optional<std::string>& error)>;
    using PendingCompletion = std::function<void(const std::vector<UNNotificationRequest>&)>;

    virtual ~UNUserNotificationCenter() = default;

    // The installed one; by default a SimulatedNotificationCenter.
    static UNUserNotificationCenter& currentNotificationCenter();
    // Makes center the current one; the previous one stays alive.
    static void install(std::shared_ptr<UNUserNotificationCenter> center);

    virtual void setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate) = 0;
    virtual void requestAuthorizationWithOptions(unsigned options, AuthorizationCompletion completion) = 0;
    virtual void getNotificationSettingsWithCompletionHandler(SettingsCompletion completion) = 0;
    virtual void addNotificationRequest(const UNNotificationRequest& request, AddCompletion completion) = 0;
    virtual void getPendingNotificationRequestsWithCompletionHandler(PendingCompletion completion) = 0;
    // May throw where the platform raises.
    virtual void removePendingNotificationRequestsWithIdentifiers(
        const std::vector<std::string>& identifiers) = 0;
    virtual void removeAllPendingNotificationRequests() = 0;
};

// Shows nothing. Authorisation is granted by default; pending requests fire on the main queue when
// their time comes (the manual clock in tests). A delivered notification goes to the delegate when
// the app is active, otherwise it waits in delivered() until a test taps it. Every call is
// journaled.
class SimulatedNotificationCenter : public UNUserNotificationCenter,
                                    public std::enable_shared_from_this<SimulatedNotificationCenter> {
public:
    void setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate) override;
    void requestAuthorizationWithOptions(unsigned options, AuthorizationCompletion completion) override;
    void getNotificationSettingsWithCompletionHandler(SettingsCompletion completion) override;
    void addNotificationRequest(const UNNotificationRequest& request, AddCompletion completion) override;
    void getPendingNotificationRequestsWithCompletionHandler(PendingCompletion completion) override;
    void removePendingNotificationRequestsWithIdentifiers(
        const std::vector<std::string>& identifiers) override;
    void removeAllPendingNotificationRequests() override;

    // Driver.
    // The status the user's answer to the authorisation request gives (default Authorized).
    void setAnswerToAuthorization(UNAuthorizationStatus status);
    // The current status, as if changed in the settings.
    void setAuthorizationStatus(UNAuthorizationStatus status);
    // The next removal by identifiers throws this reason.
    void failNextRemoval(std::string reason);
    // The next add completes with this error and schedules nothing.
    void failNextAdd(std::string error);
    std::vector<UNNotificationRequest> pending() const;
    std::vector<UNNotification> delivered() const;
    // Taps a delivered (or a made-up) notification: the delegate hears it on the calling thread.
    // Answers whether the delegate called its completion.
    bool tap(const UNNotification& notification);
    // The presentation options the delegate gave for the last foreground notification.
    std::optional<unsigned> lastPresentationOptions() const;
    // "setDelegate", "requestAuthorization 15", "add <id>", "remove <id> <id>", "deliver <id>", ...
    const CallJournal& journal() const { return journal_; }
    bool hasDelegate() const;

private:
    void fire(const std::string& identifier, uint64_t serial);
    std::shared_ptr<UNUserNotificationCenterDelegate> delegate() const;

    mutable std::mutex mutex_;
    std::weak_ptr<UNUserNotificationCenterDelegate> delegate_;
    UNAuthorizationStatus status_ = UNAuthorizationStatus::NotDetermined;
    UNAuthorizationStatus answer_ = UNAuthorizationStatus::Authorized;
    std::optional<std::string> removalError_;
    std::optional<std::string> addError_;
    std::vector<UNNotificationRequest> pending_;
    // The add that each pending identifier came from, so that a replaced request's timer does nothing.
    std::map<std::string, uint64_t> serials_;
    uint64_t nextSerial_ = 0;
    std::vector<UNNotification> delivered_;
    std::optional<unsigned> presentation_;
    CallJournal journal_;
};

// The application's part in notifications: its icon badge number and its registration for remote
// notifications. The platform answers a registration by calling the delegate with the device
// token (LifecycleDriver::registerDeviceToken). Any thread.
class ApplicationNotifications {
public:
    static ApplicationNotifications& shared();

    int64_t applicationIconBadgeNumber() const;
    void setApplicationIconBadgeNumber(int64_t number);
    void registerForRemoteNotifications();
    int registrationCount() const;
    // No badge and no registration, as in a new process, for tests that share one process.
    void resetForTesting();

private:
    ApplicationNotifications() = default;

    mutable std::mutex mutex_;
    int64_t badge_ = 0;
    int registrations_ = 0;
};

}  // namespace kivo
