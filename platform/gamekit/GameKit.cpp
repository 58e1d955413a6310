/*
 * Simulates the Game Center local player from settings in the app's bundle, which are read again
 * for each query. Authentication and signature requests normally answer through blocks on the main
 * queue; while requests are held, a test delivers the answers itself. mutex_ guards the handler,
 * the sign-in state and the held completions, and is released before any callback runs, so a
 * callback may call back into the player.
 */
#include "platform/gamekit/GameKit.h"

#include <atomic>
#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/ResetForTesting.h"

namespace kivo {
namespace {

std::atomic<bool>& classPresent() {
    static auto* present = new std::atomic<bool>(true);
    return *present;
}

GKError errorWithCode(int64_t code) {
    switch (code) {
        case GKErrorCancelled:
            return {code, "The requested operation has been cancelled."};
        case GKErrorNotAuthenticated:
            return {code,
                    "The requested operation could not be completed because local player has not "
                    "been authenticated."};
        case GKErrorUserDenied:
            return {code, "The player denied the request."};
        // Other codes, such as GKErrorCommunicationsFailure, keep their number and get the general
        // text.
        default:
            return {code, "The requested operation could not be completed."};
    }
}

}  // namespace

std::string GKError::description() const {
    return "Error Domain=" + GKErrorDomain + " Code=" + std::to_string(code) + " \"" + localizedDescription +
           "\" UserInfo={NSLocalizedDescription=" + localizedDescription + "}";
}

GKLocalPlayer& GKLocalPlayer::localPlayer() {
    return InstalledService<GKLocalPlayer>::global().getOr(
        [] { return std::make_shared<SimulatedLocalPlayer>(); });
}

void GKLocalPlayer::install(std::shared_ptr<GKLocalPlayer> player) {
    InstalledService<GKLocalPlayer>::global().install(std::move(player));
}

bool GKLocalPlayer::classIsPresent() {
    return classPresent().load();
}

void GKLocalPlayer::setClassPresentForTesting(bool present) {
    classPresent().store(present);
}

KIVO_RESET_FOR_TESTING(ResetStage::Platform, [] { GKLocalPlayer::setClassPresentForTesting(true); });

// An entry that is missing or of another type leaves its default in place: an "ErrorCode" given as
// text sets no error, and "Authenticated" given as the integer 1 is ignored.
SimulatedLocalPlayer::Settings SimulatedLocalPlayer::bundleSettings() {
    Settings settings;
    auto path = Bundle::pathForResource("GameCenter", "plist");
    if (!path) return settings;
    auto plist = readPropertyListFile(*path);
    if (!plist || !plist->is_object()) return settings;
    if (auto it = plist->find("Authenticated"); it != plist->end() && it->is_boolean())
        settings.authenticated = it->get<bool>();
    if (auto it = plist->find("PlayerID"); it != plist->end() && it->is_string())
        settings.playerID = it->get<std::string>();
    if (auto it = plist->find("PublicKeyURL"); it != plist->end() && it->is_string())
        settings.publicKeyURL = it->get<std::string>();
    if (auto it = plist->find("ErrorCode"); it != plist->end() && it->is_number_integer())
        settings.errorCode = it->get<int64_t>();
    return settings;
}

bool SimulatedLocalPlayer::isAuthenticated() const {
    const bool authenticated = signedIn();
    journal_.record("isAuthenticated", authenticated ? "yes" : "no");
    return authenticated;
}

// A configured error wins over everything; next comes a sign-in made during this run, then the
// bundle's setting. Internal checks use this and not isAuthenticated, so that they leave no
// journal entry. The settings are read before locking, which keeps file access outside mutex_.
bool SimulatedLocalPlayer::signedIn() const {
    const Settings settings = bundleSettings();
    if (settings.errorCode) return false;
    std::lock_guard lock(mutex_);
    return signedIn_.value_or(settings.authenticated);
}

void SimulatedLocalPlayer::setAuthenticateHandler(AuthenticateHandler handler) {
    journal_.record("setAuthenticateHandler");
    bool hold;
    {
        std::lock_guard lock(mutex_);
        handler_ = handler;
        hold = hold_;
    }
    // An empty handler replaces the installed one but starts nothing. A start skipped while held
    // is not made up when the hold ends; callAuthenticateHandler has to report the state.
    if (hold || !handler) return;
    MainQueue::shared().async([this, handler] { runAuthentication(handler); });
}

// Runs on the main queue and ends in one of three ways: a configured error, an immediate report
// that the player is signed in, or the sign-in view followed by a second call. The handler passed
// in is used throughout, even if another has been installed meanwhile.
void SimulatedLocalPlayer::runAuthentication(const AuthenticateHandler& handler) {
    const Settings settings = bundleSettings();
    if (settings.errorCode) {
        journal_.record("authenticationFailed", "code=" + std::to_string(*settings.errorCode));
        handler(nullptr, errorWithCode(*settings.errorCode));
        return;
    }
    if (signedIn()) {
        handler(nullptr, std::nullopt);
        return;
    }
    auto view = UIViewController::make();
    {
        std::lock_guard lock(mutex_);
        // Stored before the handler runs, so signInView() already returns this view inside that
        // call.
        signInView_ = view;
    }
    journal_.record("presentSignInView");
    handler(view, std::nullopt);
    // The player signs in from the view once it is up; the handler hears it afterwards.
    MainQueue::shared().async([this, handler, view] {
        {
            std::lock_guard lock(mutex_);
            // Set before the handler's second call, so that isAuthenticated and playerID already
            // answer for a signed-in player there, provided no error is configured.
            signedIn_ = true;
        }
        journal_.record("signedIn", "playerID=" + bundleSettings().playerID);
        // A handler may have chosen not to present the view; there is then nothing to dismiss, and
        // the sign-in still completes.
        if (auto presenter = view->presentingViewController()) presenter->dismissViewControllerAnimated(true);
        handler(nullptr, std::nullopt);
    });
}

// The state changes even when no handler is installed and the result is false. An error leaves an
// earlier sign-in as it was.
bool SimulatedLocalPlayer::callAuthenticateHandler(std::shared_ptr<UIViewController> viewController,
                                                   std::optional<GKError> error) {
    AuthenticateHandler handler;
    {
        std::lock_guard lock(mutex_);
        handler = handler_;
        if (viewController) signInView_ = viewController;
        if (!viewController && !error) signedIn_ = true;
    }
    if (!handler) return false;
    handler(std::move(viewController), std::move(error));
    return true;
}

void SimulatedLocalPlayer::generateIdentityVerificationSignatureWithCompletionHandler(
    SignatureCompletion completion) {
    journal_.record("generateIdentityVerificationSignature");
    {
        std::lock_guard lock(mutex_);
        if (hold_) {
            // An empty completion is queued too: it counts as pending, and completeSignature
            // removes it without calling anything.
            pendingSignatures_.push_back(std::move(completion));
            return;
        }
    }
    if (!completion) return;
    MainQueue::shared().async([this, completion] {
        const Settings settings = bundleSettings();
        // Checked when the block runs and not at the request, so a sign-in that completes in
        // between counts.
        if (!signedIn()) {
            completion({}, errorWithCode(GKErrorNotAuthenticated));
            return;
        }
        completion(sampleSignature(settings), std::nullopt);
    });
}

// The signature is the bytes of a fixed prefix and the player ID, and the salt is constant, so for
// the same settings only the timestamp varies. The clock's seconds are rounded to milliseconds:
// 12.3456 becomes 12346.
GKIdentityVerificationSignature SimulatedLocalPlayer::sampleSignature(const Settings& settings) {
    GKIdentityVerificationSignature s;
    s.publicKeyURL = settings.publicKeyURL;
    const std::string signature = "palisk-sample-signature:" + settings.playerID;
    s.signature = std::vector<uint8_t>(signature.begin(), signature.end());
    s.salt = std::vector<uint8_t>{0x5a, 0x17, 0xc3, 0x09, 0x8e, 0x41, 0xf2, 0x6b};
    s.timestamp = static_cast<uint64_t>(std::llround(Clock::current().now() * 1000.0));
    return s;
}

// Nothing is returned until the player is signed in, whatever ID the bundle gives.
std::optional<std::string> SimulatedLocalPlayer::playerID() const {
    std::optional<std::string> id;
    if (signedIn()) id = bundleSettings().playerID;
    journal_.record("playerID", id.value_or("(none)"));
    return id;
}

// Ending the hold affects later requests only; signatures already held stay queued until
// completeSignature takes them.
void SimulatedLocalPlayer::setHoldRequests(bool hold) {
    std::lock_guard lock(mutex_);
    hold_ = hold;
}

size_t SimulatedLocalPlayer::pendingSignatureCount() const {
    std::lock_guard lock(mutex_);
    return pendingSignatures_.size();
}

bool SimulatedLocalPlayer::completeSignature(const GKIdentityVerificationSignature& signature,
                                             const std::optional<GKError>& error) {
    SignatureCompletion completion;
    {
        std::lock_guard lock(mutex_);
        if (pendingSignatures_.empty()) return false;
        completion = std::move(pendingSignatures_.front());
        // Removed under the lock, so two threads cannot complete the same request. The call comes
        // after the lock is released, since a completion may ask for another signature, which
        // locks mutex_ again.
        pendingSignatures_.erase(pendingSignatures_.begin());
    }
    if (completion) completion(signature, error);
    return true;
}

std::shared_ptr<UIViewController> SimulatedLocalPlayer::signInView() const {
    std::lock_guard lock(mutex_);
    return signInView_;
}

}  // namespace kivo
