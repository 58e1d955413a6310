#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/foundation/CallJournal.h"

namespace kivo {

// The store's signed record of the app's own purchase (the app transaction), as the system of
// iOS 16 and later gives it. Calls go to the installed AppTransactionService; by default a
// SimulatedAppTransactionService.

// Moments are Unix seconds.
struct AppTransaction {
    std::string bundleID;
    std::string appVersion;
    std::string originalAppVersion;
    double originalPurchaseDate = 0;
    // Present when the player pre-ordered the app.
    std::optional<double> preorderDate;
};

// The record with the outcome of the store's signature check; an unverified one still carries it.
struct AppTransactionVerificationResult {
    bool verified = true;
    AppTransaction transaction;
    std::string verificationError;  // why it failed, when unverified
};

struct AppTransactionError {
    std::string localizedDescription;
};

using AppTransactionOutcome = std::variant<AppTransactionVerificationResult, AppTransactionError>;

// A moment as "%@" writes a date: UTC, "yyyy-MM-dd HH:mm:ss +0000".
std::string dateDescription(double unixSeconds);

class AppTransactionService {
public:
    virtual ~AppTransactionService() = default;

    // The installed one; by default a SimulatedAppTransactionService.
    static AppTransactionService& shared();
    // Makes service the shared one; the previous one stays alive.
    static void install(std::shared_ptr<AppTransactionService> service);

    // Whether the system offers app transactions at all (iOS 16 and later).
    virtual bool isAvailable() const = 0;
    // Fetches the shared record; may wait on the store, so it is called off the main thread.
    virtual AppTransactionOutcome fetchShared() = 0;
};

// A system that offers app transactions and answers a verified record of an ordinary purchase (no
// pre-order) made at the bundle's install. Tests script the system's availability and the outcome,
// and read the journal of fetches.
class SimulatedAppTransactionService : public AppTransactionService {
public:
    bool isAvailable() const override;
    AppTransactionOutcome fetchShared() override;

    void setAvailable(bool available);
    void setOutcome(AppTransactionOutcome outcome);
    // One "fetchShared" per fetch, with the thread it came on.
    const CallJournal& journal() const { return journal_; }

private:
    mutable std::mutex mutex_;
    bool available_ = true;
    std::optional<AppTransactionOutcome> outcome_;
    CallJournal journal_;
};

}  // namespace kivo
