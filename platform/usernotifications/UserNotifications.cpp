/*
 * Simulates a notification centre in memory and keeps the application's badge number and
 * registration count. An added request goes into the pending list and starts a main queue timer;
 * when the timer runs, fire moves the request to the delivered list and, if the app is active,
 * offers it to the delegate. Timers are not cancelled: a serial number per identifier and the
 * pending list tell fire whether its request still stands. State is guarded by a mutex that is not
 * recursive, so completions and delegate calls are made after it is released.
 */
#include "platform/usernotifications/UserNotifications.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/ResetForTesting.h"

namespace kivo {

UNUserNotificationCenter& UNUserNotificationCenter::currentNotificationCenter() {
    return InstalledService<UNUserNotificationCenter>::global().getOr(
        [] { return std::make_shared<SimulatedNotificationCenter>(); });
}

void UNUserNotificationCenter::install(std::shared_ptr<UNUserNotificationCenter> center) {
    InstalledService<UNUserNotificationCenter>::global().install(std::move(center));
}

std::shared_ptr<UNUserNotificationCenterDelegate> SimulatedNotificationCenter::delegate() const {
    std::lock_guard lock(mutex_);
    // Turns the weak reference into a strong one, so the delegate stays alive while the caller
    // uses it outside the lock. The result is null when none was set or its owner has gone.
    return delegate_.lock();
}

void SimulatedNotificationCenter::setDelegate(std::weak_ptr<UNUserNotificationCenterDelegate> delegate) {
    journal_.record("setDelegate");
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void SimulatedNotificationCenter::requestAuthorizationWithOptions(unsigned options,
                                                                  AuthorizationCompletion completion) {
    journal_.record("requestAuthorization", std::to_string(options));
    UNAuthorizationStatus status;
    {
        std::lock_guard lock(mutex_);
        // The user is asked once; later requests answer what was decided.
        if (status_ == UNAuthorizationStatus::NotDetermined) status_ = answer_;
        status = status_;
    }
    // Only Authorized counts as granted; Provisional and Ephemeral report false. The options are
    // journaled but do not affect the answer.
    if (completion) completion(status == UNAuthorizationStatus::Authorized, std::nullopt);
}

void SimulatedNotificationCenter::getNotificationSettingsWithCompletionHandler(
    SettingsCompletion completion) {
    journal_.record("getNotificationSettings");
    UNNotificationSettings settings;
    {
        std::lock_guard lock(mutex_);
        settings.authorizationStatus = status_;
    }
    if (completion) completion(settings);
}

void SimulatedNotificationCenter::addNotificationRequest(const UNNotificationRequest& request,
                                                         AddCompletion completion) {
    journal_.record("add", request.identifier);
    uint64_t serial = 0;
    {
        std::unique_lock lock(mutex_);
        if (addError_) {
            // The scripted error is used up by one add. This path returns before the pending list
            // is touched, so an earlier request with the same identifier keeps its place and its
            // timer.
            std::optional<std::string> error = std::exchange(addError_, std::nullopt);
            lock.unlock();
            if (completion) completion(error);
            return;
        }
        // A request with an identifier already pending replaces it.
        std::erase_if(pending_, [&](const auto& r) { return r.identifier == request.identifier; });
        pending_.push_back(request);
        // Adding "a" twice on a new centre gives serials 1 and 2, and the map keeps 2. The first
        // timer still runs, but fire sees 1 against 2 and returns.
        serial = ++nextSerial_;
        serials_[request.identifier] = serial;
    }
    // A negative interval is raised to 0. A request without a trigger also gets 0 and still goes
    // through the main queue, so this method does not deliver it itself.
    const double delay = request.trigger ? std::max(0.0, request.trigger->timeInterval) : 0.0;
    // The timer holds the centre weakly, so a waiting request does not keep it alive. This needs a
    // centre owned by a shared_ptr; otherwise the weak pointer is empty and the timer does
    // nothing.
    std::weak_ptr<SimulatedNotificationCenter> weak = weak_from_this();
    const std::string identifier = request.identifier;
    MainQueue::shared().after(delay, [weak, identifier, serial] {
        if (auto self = weak.lock()) self->fire(identifier, serial);
    });
    // Success means the request was scheduled, not that it was delivered.
    if (completion) completion(std::nullopt);
}

void SimulatedNotificationCenter::fire(const std::string& identifier, uint64_t serial) {
    UNNotification notification;
    {
        std::lock_guard lock(mutex_);
        auto s = serials_.find(identifier);
        if (s == serials_.end() || s->second != serial) return;  // replaced or removed
        // Erased before the pending list is searched, so the entry of a removed request is cleared
        // when its timer runs.
        serials_.erase(s);
        auto it = std::find_if(pending_.begin(), pending_.end(),
                               [&](const auto& r) { return r.identifier == identifier; });
        // The removal methods leave serials_ alone, so a removed request passes the serial check
        // and is stopped here.
        if (it == pending_.end()) return;  // removed before its time
        notification.request = *it;
        notification.date = Clock::current().now();
        pending_.erase(it);
        delivered_.push_back(notification);
    }
    journal_.record("deliver", identifier);
    // The notification is already in the delivered list, so when the app is not active it stays
    // there without the delegate hearing of it.
    if (UIApplication::sharedApplication().applicationState() != UIApplicationState::Active) return;
    if (auto d = delegate()) {
        std::weak_ptr<SimulatedNotificationCenter> weak = weak_from_this();
        // The delegate may answer during this call or later, and the answer takes the lock itself,
        // so the mutex must not be held here. Until it answers, lastPresentationOptions keeps the
        // previous value.
        d->userNotificationCenter_willPresentNotification(notification, [weak](unsigned options) {
            if (auto self = weak.lock()) {
                std::lock_guard lock(self->mutex_);
                self->presentation_ = options;
            }
        });
    }
}

void SimulatedNotificationCenter::getPendingNotificationRequestsWithCompletionHandler(
    PendingCompletion completion) {
    journal_.record("getPending");
    auto requests = pending();
    if (completion) completion(requests);
}

void SimulatedNotificationCenter::removePendingNotificationRequestsWithIdentifiers(
    const std::vector<std::string>& identifiers) {
    std::string ids;
    for (const auto& id : identifiers) ids += (ids.empty() ? "" : " ") + id;
    journal_.record("remove", std::move(ids));
    std::lock_guard lock(mutex_);
    // A scripted failure is cleared before the throw, so it hits one call only. That call is
    // journaled but removes nothing.
    if (removalError_) {
        std::string reason = *removalError_;
        removalError_.reset();
        throw std::runtime_error(reason);
    }
    // Identifiers that are not pending are ignored, and an empty list removes nothing.
    std::erase_if(pending_, [&](const auto& r) {
        return std::find(identifiers.begin(), identifiers.end(), r.identifier) != identifiers.end();
    });
}

void SimulatedNotificationCenter::removeAllPendingNotificationRequests() {
    journal_.record("removeAll");
    std::lock_guard lock(mutex_);
    pending_.clear();
}

// Matters only while the status is NotDetermined; once a request has settled it, changing the
// answer has no effect unless setAuthorizationStatus puts NotDetermined back.
void SimulatedNotificationCenter::setAnswerToAuthorization(UNAuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    answer_ = status;
}

void SimulatedNotificationCenter::setAuthorizationStatus(UNAuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void SimulatedNotificationCenter::failNextAdd(std::string error) {
    std::lock_guard lock(mutex_);
    addError_ = std::move(error);
}

void SimulatedNotificationCenter::failNextRemoval(std::string reason) {
    std::lock_guard lock(mutex_);
    removalError_ = std::move(reason);
}

std::vector<UNNotificationRequest> SimulatedNotificationCenter::pending() const {
    std::lock_guard lock(mutex_);
    return pending_;
}

std::vector<UNNotification> SimulatedNotificationCenter::delivered() const {
    std::lock_guard lock(mutex_);
    return delivered_;
}

bool SimulatedNotificationCenter::tap(const UNNotification& notification) {
    journal_.record("tap", notification.request.identifier);
    auto d = delegate();
    if (!d) return false;
    // The flag is shared with the completion because the delegate may keep that and call it after
    // this method has returned. Such a late call is harmless, but the result was already false.
    auto completed = std::make_shared<bool>(false);
    UNNotificationResponse response;
    response.notification = notification;
    d->userNotificationCenter_didReceiveNotificationResponse(response, [completed] { *completed = true; });
    return *completed;
}

std::optional<unsigned> SimulatedNotificationCenter::lastPresentationOptions() const {
    std::lock_guard lock(mutex_);
    return presentation_;
}

bool SimulatedNotificationCenter::hasDelegate() const {
    return delegate() != nullptr;
}

ApplicationNotifications& ApplicationNotifications::shared() {
    static auto* s = withResetForTesting(ResetStage::Platform, new ApplicationNotifications());
    return *s;
}

int64_t ApplicationNotifications::applicationIconBadgeNumber() const {
    std::lock_guard lock(mutex_);
    return badge_;
}

void ApplicationNotifications::setApplicationIconBadgeNumber(int64_t number) {
    std::lock_guard lock(mutex_);
    badge_ = number;
}

void ApplicationNotifications::registerForRemoteNotifications() {
    std::lock_guard lock(mutex_);
    // Repeated registrations each add one; the count goes back to zero only in resetForTesting.
    ++registrations_;
}

void ApplicationNotifications::resetForTesting() {
    std::lock_guard lock(mutex_);
    badge_ = 0;
    registrations_ = 0;
}

int ApplicationNotifications::registrationCount() const {
    std::lock_guard lock(mutex_);
    return registrations_;
}

}  // namespace kivo
