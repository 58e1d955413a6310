/*
 * Simulates the tracking permission with one stored status that is read from the bundle at
 * construction. A request turns an undetermined status into the configured answer, then reports
 * the result on a new thread or, if so set, inline. The mutex covers status, answer and inline
 * flag, and is released before the completion runs.
 */
#include "platform/apptracking/AppTracking.h"

#include <string>
#include <thread>

#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/InstalledService.h"

namespace kivo {
namespace {

// statusNamed matches against these texts as well, so changing one changes what the bundle's plist
// may say. A value outside the enum also reads as "notDetermined".
const char* nameOf(ATTrackingManagerAuthorizationStatus s) {
    switch (s) {
        case ATTrackingManagerAuthorizationStatus::Authorized:
            return "authorized";
        case ATTrackingManagerAuthorizationStatus::Denied:
            return "denied";
        case ATTrackingManagerAuthorizationStatus::Restricted:
            return "restricted";
        case ATTrackingManagerAuthorizationStatus::NotDetermined:
            break;
    }
    return "notDetermined";
}

ATTrackingManagerAuthorizationStatus bundleStatus() {
    auto plist = Bundle::propertyList("DeviceProfile");
    if (!plist || !plist->is_object()) return ATTrackingManagerAuthorizationStatus::NotDetermined;
    auto it = plist->find("TrackingAuthorization");
    if (it == plist->end() || !it->is_string()) return ATTrackingManagerAuthorizationStatus::NotDetermined;
    return SimulatedTrackingManager::statusNamed(it->get<std::string>())
        .value_or(ATTrackingManagerAuthorizationStatus::NotDetermined);
}

}  // namespace

ATTrackingManager& ATTrackingManager::shared() {
    return InstalledService<ATTrackingManager>::global().getOr(
        [] { return std::make_shared<SimulatedTrackingManager>(); });
}

void ATTrackingManager::install(std::shared_ptr<ATTrackingManager> manager) {
    InstalledService<ATTrackingManager>::global().install(std::move(manager));
}

SimulatedTrackingManager::SimulatedTrackingManager() : status_(bundleStatus()) {}

// The match is exact and case-sensitive: "denied" is known, "Denied" is not.
std::optional<ATTrackingManagerAuthorizationStatus> SimulatedTrackingManager::statusNamed(
    const std::string& name) {
    for (auto s :
         {ATTrackingManagerAuthorizationStatus::NotDetermined,
          ATTrackingManagerAuthorizationStatus::Restricted, ATTrackingManagerAuthorizationStatus::Denied,
          ATTrackingManagerAuthorizationStatus::Authorized}) {
        if (name == nameOf(s)) return s;
    }
    return std::nullopt;
}

ATTrackingManagerAuthorizationStatus SimulatedTrackingManager::trackingAuthorizationStatus() const {
    std::lock_guard lock(mutex_);
    return status_;
}

void SimulatedTrackingManager::requestTrackingAuthorizationWithCompletionHandler(Completion completion) {
    ATTrackingManagerAuthorizationStatus status;
    bool runInline;
    {
        std::lock_guard lock(mutex_);
        // Only an undetermined status changes, so the first answer sticks. After a request has
        // stored Authorized, setAnswer(Denied) has no effect until setStatus puts the status back
        // to NotDetermined.
        if (status_ == ATTrackingManagerAuthorizationStatus::NotDetermined) status_ = answer_;
        status = status_;
        runInline = inline_;
    }
    journal_.record("requestTrackingAuthorization", nameOf(status));
    // A request without a completion has still settled the status and been journaled.
    if (!completion) return;
    if (runInline) {
        completion(status);
        return;
    }
    // The detached thread captures the completion and a copy of the status, not this, so it does
    // not depend on the manager staying alive.
    std::thread([completion = std::move(completion), status] { completion(status); }).detach();
}

void SimulatedTrackingManager::setStatus(ATTrackingManagerAuthorizationStatus status) {
    std::lock_guard lock(mutex_);
    status_ = status;
}

void SimulatedTrackingManager::setAnswer(ATTrackingManagerAuthorizationStatus answer) {
    std::lock_guard lock(mutex_);
    answer_ = answer;
}

void SimulatedTrackingManager::setCompleteInline(bool runInline) {
    std::lock_guard lock(mutex_);
    inline_ = runInline;
}

}  // namespace kivo
