/*
 * Formats moments as UTC text and answers app transaction requests through an installable service.
 * The simulated service returns the outcome it was given, or else a verified record, with a mutex
 * guarding its settings.
 */
#include "platform/storekit/AppTransaction.h"

#include <cmath>
#include <ctime>

#include "platform/dispatch/Clock.h"
#include "platform/foundation/InstalledService.h"

namespace kivo {

std::string dateDescription(double unixSeconds) {
    if (!std::isfinite(unixSeconds)) return "";
    // Rounding down keeps moments before 1970 right: -0.5 becomes -1, shown as 1969-12-31
    // 23:59:59, where a plain cast would give 0.
    const auto whole = static_cast<time_t>(std::floor(unixSeconds));
    std::tm utc{};
    if (!gmtime_r(&whole, &utc)) return "";
    char text[40];
    if (std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S +0000", &utc) == 0) return "";
    return text;
}

AppTransactionService& AppTransactionService::shared() {
    return InstalledService<AppTransactionService>::global().getOr(
        [] { return std::make_shared<SimulatedAppTransactionService>(); });
}

void AppTransactionService::install(std::shared_ptr<AppTransactionService> service) {
    InstalledService<AppTransactionService>::global().install(std::move(service));
}

bool SimulatedAppTransactionService::isAvailable() const {
    std::lock_guard lock(mutex_);
    return available_;
}

AppTransactionOutcome SimulatedAppTransactionService::fetchShared() {
    journal_.record("fetchShared");
    std::lock_guard lock(mutex_);
    // A scripted outcome is copied out and stays set, so later fetches get it too until setOutcome
    // replaces it.
    if (outcome_) return *outcome_;
    AppTransactionVerificationResult result;
    result.transaction.originalPurchaseDate = std::floor(Clock::current().now());
    return result;
}

void SimulatedAppTransactionService::setAvailable(bool available) {
    std::lock_guard lock(mutex_);
    available_ = available;
}

void SimulatedAppTransactionService::setOutcome(AppTransactionOutcome outcome) {
    std::lock_guard lock(mutex_);
    outcome_ = std::move(outcome);
}

}  // namespace kivo
