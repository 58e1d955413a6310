#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/foundation/CallJournal.h"

namespace kivo {

// The app-tracking authorisation status, with the platform's values.
enum class ATTrackingManagerAuthorizationStatus : uint64_t {
    NotDetermined = 0,
    Restricted = 1,
    Denied = 2,
    Authorized = 3,
};

// The app-tracking permission (the platform's tracking manager).
class ATTrackingManager {
public:
    using Completion = std::function<void(ATTrackingManagerAuthorizationStatus status)>;

    virtual ~ATTrackingManager() = default;

    // The installed one; by default a SimulatedTrackingManager.
    static ATTrackingManager& shared();
    // Makes manager the shared one; the previous one stays alive.
    static void install(std::shared_ptr<ATTrackingManager> manager);

    virtual ATTrackingManagerAuthorizationStatus trackingAuthorizationStatus() const = 0;
    // Asks the player once the status is not determined; the completion runs on a thread of the
    // platform's own, never the caller's.
    virtual void requestTrackingAuthorizationWithCompletionHandler(Completion completion) = 0;
};

// Asks nobody. The status comes from the bundle's DeviceProfile.plist "TrackingAuthorization"
// ("authorized", "denied", "restricted" or "notDetermined"; missing or anything else: "notDetermined");
// a request while it is not determined is answered "authorized", as a player who agrees. Tests may
// set the status and the answer. Every call is journaled.
class SimulatedTrackingManager : public ATTrackingManager {
public:
    SimulatedTrackingManager();

    ATTrackingManagerAuthorizationStatus trackingAuthorizationStatus() const override;
    void requestTrackingAuthorizationWithCompletionHandler(Completion completion) override;

    void setStatus(ATTrackingManagerAuthorizationStatus status);
    // What a request on a not-determined status becomes.
    void setAnswer(ATTrackingManagerAuthorizationStatus answer);
    // When set, the completion runs on the calling thread (tests).
    void setCompleteInline(bool inline_);

    const CallJournal& journal() const { return journal_; }

    // The status a DeviceProfile "TrackingAuthorization" text names; nothing for an unknown text.
    static std::optional<ATTrackingManagerAuthorizationStatus> statusNamed(const std::string& name);

private:
    mutable std::mutex mutex_;
    ATTrackingManagerAuthorizationStatus status_;
    ATTrackingManagerAuthorizationStatus answer_ = ATTrackingManagerAuthorizationStatus::Authorized;
    bool inline_ = false;
    CallJournal journal_{"AppTracking"};
};

}  // namespace kivo
