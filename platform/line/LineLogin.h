#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/CallJournal.h"
#include "platform/foundation/Json.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

// The LINE messaging service's login manager: set up once with a channel id, open URLs coming
// back from the LINE app, and a login with a list of permissions.

inline const std::string& LineLoginPermissionProfile = *new std::string("profile");

struct LineAccessToken {
    std::string value;
};

struct LineUserProfile {
    std::string userId;
    std::optional<std::string> displayName;
};

struct LineLoginResult {
    LineAccessToken accessToken;
    std::optional<LineUserProfile> userProfile;
};

struct LineError {
    int64_t code = 0;
    std::string description;
};

// The manager's codes for a login the player cancels and for other failures.
inline constexpr int64_t LineErrorUserCancelled = 2;
inline constexpr int64_t LineErrorGeneral = 1;

struct LineLoginParameters {};

class LineLoginManager {
public:
    using Outcome = std::variant<LineLoginResult, LineError>;
    using Completion = std::function<void(const Outcome& outcome)>;

    virtual ~LineLoginManager() = default;

    // The installed one; by default a SimulatedLineLoginManager.
    static LineLoginManager& shared();
    // Makes manager the shared one; the previous one stays alive.
    static void install(std::shared_ptr<LineLoginManager> manager);

    virtual void setupWithChannelID(const std::string& channelId,
                                    const std::optional<std::string>& universalLinkURL) = 0;
    virtual bool isSetupFinished() const = 0;
    // True when url was the manager's.
    virtual bool application_open_options(UIApplication& application, const std::string& url,
                                          const Json& options) = 0;
    // Shows the login over controller; the completion runs once, later, on the manager's thread.
    virtual void loginWithPermissions(const std::vector<std::string>& permissions,
                                      const std::shared_ptr<UIViewController>& controller,
                                      const LineLoginParameters& parameters, Completion completion) = 0;
};

// Shows nothing and talks to nobody. Every call is journaled (console label "LINE"), never with
// a token. By default a login completes on the main queue as the bundle's "LINE.plist" scripts it
// ("AccessToken", "UserID", "Outcome" "success", "cancel", "error" or "noProfile"); without the
// file, with a fixed sample identity. Tests may hold logins and complete them on any thread.
class SimulatedLineLoginManager : public LineLoginManager {
public:
    void setupWithChannelID(const std::string& channelId,
                            const std::optional<std::string>& universalLinkURL) override;
    bool isSetupFinished() const override;
    bool application_open_options(UIApplication& application, const std::string& url,
                                  const Json& options) override;
    void loginWithPermissions(const std::vector<std::string>& permissions,
                              const std::shared_ptr<UIViewController>& controller,
                              const LineLoginParameters& parameters, Completion completion) override;

    // Driver.
    void setHoldLogins(bool hold);
    size_t pendingCount() const;
    // Completes the oldest held login on the calling thread; false when none is held.
    bool completePending(const Outcome& outcome);

    const CallJournal& journal() const { return journal_; }

    // The outcome the bundle's file scripts.
    static Outcome bundleOutcome();

private:
    mutable std::mutex mutex_;
    bool setup_ = false;
    bool hold_ = false;
    std::vector<Completion> pending_;
    CallJournal journal_{"LINE"};
};

}  // namespace kivo
