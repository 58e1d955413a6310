#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/CallJournal.h"
#include "platform/foundation/Json.h"
#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

// Game Center: the local player, its sign-in view and its identity-verification signature.

inline const std::string& GKErrorDomain = *new std::string("GKErrorDomain");

enum GKErrorCode : int64_t {
    GKErrorUnknown = 1,
    GKErrorCancelled = 2,
    GKErrorCommunicationsFailure = 3,
    GKErrorUserDenied = 4,
    GKErrorNotAuthenticated = 6,
};

struct GKError {
    int64_t code = GKErrorUnknown;
    std::string localizedDescription;

    // As "%@" writes an error: Error Domain=GKErrorDomain Code=<code> "<localized description>"
    // UserInfo={NSLocalizedDescription=<localized description>}.
    std::string description() const;
};

// What the platform returns for a signature request; a value it does not give is missing.
struct GKIdentityVerificationSignature {
    std::optional<std::string> publicKeyURL;  // absolute URL text
    std::optional<std::vector<uint8_t>> signature;
    std::optional<std::vector<uint8_t>> salt;
    uint64_t timestamp = 0;  // milliseconds since 1970
};

// The player signed in to Game Center on this device.
class GKLocalPlayer {
public:
    // Called with a view controller to present, or an error, or neither once the player is signed
    // in; on a thread of the platform's choosing, and again whenever the state changes.
    using AuthenticateHandler =
        std::function<void(std::shared_ptr<UIViewController> viewController, std::optional<GKError> error)>;
    using SignatureCompletion = std::function<void(const GKIdentityVerificationSignature& signature,
                                                   const std::optional<GKError>& error)>;

    virtual ~GKLocalPlayer() = default;

    // The installed one; by default a SimulatedLocalPlayer.
    static GKLocalPlayer& localPlayer();
    // Makes player the shared one; the previous one stays alive.
    static void install(std::shared_ptr<GKLocalPlayer> player);
    // Whether the framework's local-player class is present at run time (tests may remove it).
    static bool classIsPresent();
    static void setClassPresentForTesting(bool present);

    virtual bool isAuthenticated() const = 0;
    // Installing a handler starts authentication; the handler stays installed until replaced.
    virtual void setAuthenticateHandler(AuthenticateHandler handler) = 0;
    virtual void generateIdentityVerificationSignatureWithCompletionHandler(
        SignatureCompletion completion) = 0;
    virtual std::optional<std::string> playerID() const = 0;
};

// Talks to no service. Its player comes from the bundle's "GameCenter.plist": "Authenticated"
// (when false, installing a handler presents the sign-in view and the player then signs in),
// "PlayerID", "PublicKeyURL", "ErrorCode" (when set, authentication fails with it); without the
// file a sample player who is signed in. Callbacks run on the main queue, unless a test holds
// them and completes them itself on a thread of its choice. Every call is journaled.
class SimulatedLocalPlayer : public GKLocalPlayer {
public:
    struct Settings {
        bool authenticated = true;
        std::string playerID = "G:1000000001";
        std::string publicKeyURL = "https://static.gc.apple.com/public-key/gc-prod-9.cer";
        std::optional<int64_t> errorCode;
    };
    // The bundle's settings, read at each call.
    static Settings bundleSettings();

    bool isAuthenticated() const override;
    void setAuthenticateHandler(AuthenticateHandler handler) override;
    void generateIdentityVerificationSignatureWithCompletionHandler(SignatureCompletion completion) override;
    std::optional<std::string> playerID() const override;

    // Driver.
    // While held, authentication and signature requests wait for the calls below.
    void setHoldRequests(bool hold);
    // Calls the installed handler on the calling thread, as the platform does when the state
    // changes; false when none is installed. Reporting neither signs the player in.
    bool callAuthenticateHandler(std::shared_ptr<UIViewController> viewController,
                                 std::optional<GKError> error);
    size_t pendingSignatureCount() const;
    // Completes the oldest held signature request on the calling thread; false when none waits.
    bool completeSignature(const GKIdentityVerificationSignature& signature,
                           const std::optional<GKError>& error = std::nullopt);
    // The signature the player's settings give at the current time.
    static GKIdentityVerificationSignature sampleSignature(const Settings& settings);
    // The sign-in view the handler was last given.
    std::shared_ptr<UIViewController> signInView() const;

    const CallJournal& journal() const { return journal_; }

private:
    void runAuthentication(const AuthenticateHandler& handler);
    bool signedIn() const;

    mutable std::mutex mutex_;
    bool hold_ = false;
    std::optional<bool> signedIn_;  // set once the player signed in from the view
    AuthenticateHandler handler_;
    std::vector<SignatureCompletion> pendingSignatures_;
    std::shared_ptr<UIViewController> signInView_;
    mutable CallJournal journal_{"GameKit"};
};

}  // namespace kivo
