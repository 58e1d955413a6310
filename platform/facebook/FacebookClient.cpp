/*
 * Forwards the login manager's and share dialog's calls to the one installed client, and
 * implements a simulated client that contacts no service. The simulated client journals the calls
 * it receives and takes its outcomes from the bundle's Facebook.plist, read afresh each time.
 * Login and share outcomes arrive later on the main queue, unless requests are held; then they
 * wait in lists until a caller finishes them. Test overrides, held requests and the scripted
 * exception share one mutex, which is released before completions or delegates run.
 */
#include "platform/facebook/FacebookClient.h"

#include <charconv>
#include <cstdio>
#include <utility>

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/PropertyList.h"

namespace kivo {
namespace {

const char* modeName(FBSDKShareDialogMode mode) {
    switch (mode) {
        case FBSDKShareDialogMode::Automatic:
            return "automatic";
        case FBSDKShareDialogMode::Native:
            return "native";
        case FBSDKShareDialogMode::ShareSheet:
            return "shareSheet";
        case FBSDKShareDialogMode::Browser:
            return "browser";
        case FBSDKShareDialogMode::Web:
            return "web";
        case FBSDKShareDialogMode::FeedBrowser:
            return "feedBrowser";
        case FBSDKShareDialogMode::FeedWeb:
            return "feedWeb";
    }
    // Reached only by a value outside the enumerators, which is then named like Automatic.
    return "automatic";
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
    return out;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale: 9.99 gives "9.99". The 64 bytes are ample for that form.
std::string amountText(double amount) {
    char buffer[64];
    auto r = std::to_chars(buffer, buffer + sizeof buffer, amount);
    return std::string(buffer, r.ptr);
}

// A link needs a URL that is both present and not empty; photo content needs at least one photo.
// Content that isn't a link is read as photo content.
bool hasContent(const FBSDKSharingContent& content) {
    if (const auto* link = std::get_if<FBSDKShareLinkContent>(&content))
        return link->contentURL && !link->contentURL->empty();
    return !std::get<FBSDKSharePhotoContent>(content).photos.empty();
}

}  // namespace

// Code 2 with the text "simulated share failure" gives: Error Domain=com.facebook.sdk.core Code=2
// "simulated share failure".
std::string FBSDKError::description() const {
    return "Error Domain=com.facebook.sdk.core Code=" + std::to_string(code) + " \"" + localizedDescription +
           "\"";
}

void FBSDKLoginManager::logOut() {
    FacebookClient::shared().logOut();
}

void FBSDKLoginManager::logInFromViewController(const std::shared_ptr<UIViewController>& viewController,
                                                const FBSDKLoginConfiguration& configuration,
                                                FBSDKLoginManagerLoginResultBlock completion) {
    FacebookClient::shared().logIn(viewController, configuration, std::move(completion));
}

std::shared_ptr<FBSDKShareDialog> FBSDKShareDialog::dialogWithViewController(
    std::shared_ptr<UIViewController> viewController, FBSDKSharingContent content,
    std::weak_ptr<FBSDKSharingDelegate> delegate) {
    return std::make_shared<FBSDKShareDialog>(std::move(viewController), std::move(content),
                                              std::move(delegate));
}

FBSDKShareDialogMode FBSDKShareDialog::mode() const {
    std::lock_guard lock(mutex_);
    return mode_;
}

void FBSDKShareDialog::setMode(FBSDKShareDialogMode mode) {
    std::lock_guard lock(mutex_);
    mode_ = mode;
}

bool FBSDKShareDialog::canShow() const {
    return FacebookClient::shared().canShow(*this);
}

// Needs a dialog owned by a shared_ptr, as dialogWithViewController() makes it; shared_from_this()
// throws std::bad_weak_ptr otherwise.
bool FBSDKShareDialog::show() {
    return FacebookClient::shared().show(shared_from_this());
}

// Returns a strong reference, so the delegate outlives the callback made through it. The mutex is
// already released by then, which lets the delegate call mode() or setMode() on the same dialog.
std::shared_ptr<FBSDKSharingDelegate> FBSDKShareDialog::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

void FBSDKShareDialog::completeWithResults(const Json& results) {
    // If the delegate is gone, the outcome is dropped silently; the same holds for failure and
    // cancellation.
    if (auto d = delegate()) d->sharer_didCompleteWithResults(shared_from_this(), results);
}

void FBSDKShareDialog::failWithError(const FBSDKError& error) {
    if (auto d = delegate()) d->sharer_didFailWithError(shared_from_this(), error);
}

void FBSDKShareDialog::cancel() {
    if (auto d = delegate()) d->sharerDidCancel(shared_from_this());
}

FacebookClient& FacebookClient::shared() {
    return InstalledService<FacebookClient>::global().getOr(
        [] { return std::make_shared<SimulatedFacebookClient>(); });
}

void FacebookClient::install(std::shared_ptr<FacebookClient> client) {
    InstalledService<FacebookClient>::global().install(std::move(client));
}

// Starts from the defaults in Settings and overwrites only what the file gives. A missing file, or
// one that doesn't hold a dictionary, yields the defaults unchanged.
SimulatedFacebookClient::Settings SimulatedFacebookClient::bundleSettings() {
    Settings settings;
    auto path = Bundle::pathForResource("Facebook", "plist");
    if (!path) return settings;
    auto plist = readPropertyListFile(*path);
    if (!plist || !plist->is_object()) return settings;
    // A key that is absent or of another type leaves its default in place, so one bad entry
    // doesn't affect the others.
    auto text = [&](const char* key, std::string& out) {
        if (auto it = plist->find(key); it != plist->end() && it->is_string()) out = it->get<std::string>();
    };
    auto flag = [&](const char* key, bool& out) {
        if (auto it = plist->find(key); it != plist->end() && it->is_boolean()) out = it->get<bool>();
    };
    text("AccessToken", settings.accessToken);
    text("AuthenticationToken", settings.authenticationToken);
    text("UserID", settings.userID);
    text("Outcome", settings.outcome);
    flag("FacebookAppInstalled", settings.facebookAppInstalled);
    flag("MessengerInstalled", settings.messengerInstalled);
    text("ShareOutcome", settings.shareOutcome);
    return settings;
}

void SimulatedFacebookClient::raiseIfScripted() {
    std::optional<std::string> reason;
    {
        std::lock_guard lock(mutex_);
        // Takes the reason and clears it in one step under the lock, so a scripted reason makes
        // exactly one call throw, even when several threads call at once.
        reason = std::exchange(raise_, std::nullopt);
    }
    if (reason) throw FBSDKException(*reason);
}

bool SimulatedFacebookClient::application_didFinishLaunchingWithOptions(UIApplication*,
                                                                        const Json& launchOptions) {
    // The option keys only: a launch URL may carry a token.
    std::vector<std::string> keys;
    // Anything but an object, such as null, journals an empty list of options.
    if (launchOptions.is_object())
        for (auto it = launchOptions.begin(); it != launchOptions.end(); ++it) keys.push_back(it.key());
    journal_.record("didFinishLaunching", "options=" + joined(keys));
    return true;
}

bool SimulatedFacebookClient::application_openURL_options(UIApplication*, const std::string& url,
                                                          const Json&) {
    // Tokens come back in the query or the fragment; the journal keeps neither.
    journal_.record("openURL", url.substr(0, url.find_first_of("?#")));
    // Comes after the journal entry, so a call that throws is still recorded; logPurchase() and
    // logEvent() keep the same order.
    raiseIfScripted();
    return url.rfind("fb", 0) == 0;
}

void SimulatedFacebookClient::setAdvertiserTrackingEnabled(bool enabled) {
    journal_.record("setAdvertiserTrackingEnabled", enabled ? "1" : "0");
}

void SimulatedFacebookClient::setAutoLogAppEventsEnabled(bool enabled) {
    journal_.record("setAutoLogAppEventsEnabled", enabled ? "1" : "0");
}

void SimulatedFacebookClient::setAdvertiserIDCollectionEnabled(bool enabled) {
    journal_.record("setAdvertiserIDCollectionEnabled", enabled ? "1" : "0");
}

void SimulatedFacebookClient::activateApp() {
    journal_.record("activateApp");
}

void SimulatedFacebookClient::logPurchase(double amount, const std::string& currency,
                                          const Json& parameters) {
    journal_.record("logPurchase", amountText(amount) + " " + currency + " " + parameters.dump());
    raiseIfScripted();
}

void SimulatedFacebookClient::logEvent(const std::string& name, const Json& parameters) {
    journal_.record("logEvent", name + " " + parameters.dump());
    raiseIfScripted();
}

void SimulatedFacebookClient::logOut() {
    journal_.record("logOut");
}

// Fills one side of the pair: "error" gives an error and no result, "cancel" a result marked
// cancelled with no tokens. Every other outcome, including an unknown word, counts as a successful
// login.
std::pair<std::optional<FBSDKLoginManagerLoginResult>, std::optional<FBSDKError>>
SimulatedFacebookClient::loginOutcome(const Settings& settings, const std::string& nonce) {
    if (settings.outcome == "error") {
        return {std::nullopt,
                FBSDKError{1, "The operation couldn’t be completed. (simulated login error)", {}}};
    }
    FBSDKLoginManagerLoginResult result;
    if (settings.outcome == "cancel") {
        result.isCancelled = true;
        return {result, std::nullopt};
    }
    result.token = FBSDKAccessToken{settings.accessToken, settings.userID};
    // Carries the caller's nonce back beside the configured token, so a flow can compare it with
    // the one it sent.
    result.authenticationToken = FBSDKAuthenticationToken{settings.authenticationToken, nonce};
    return {result, std::nullopt};
}

void SimulatedFacebookClient::logIn(const std::shared_ptr<UIViewController>& viewController,
                                    const FBSDKLoginConfiguration& configuration,
                                    FBSDKLoginManagerLoginResultBlock completion) {
    journal_.record("logIn",
                    "permissions=" + joined(configuration.permissions) + " tracking=" +
                        (configuration.tracking == FBSDKLoginTracking::Enabled ? "enabled" : "limited") +
                        " nonce=" + configuration.nonce + (viewController ? "" : " (no view controller)"));
    {
        std::lock_guard lock(mutex_);
        if (hold_) {
            // An empty completion is queued too, so it counts in pendingLoginCount() and uses up
            // one completeLogin() call.
            pendingLogins_.push_back(std::move(completion));
            return;
        }
    }
    if (!completion) return;
    // Queued even when called on the main thread, so the completion never runs inside logIn(). The
    // settings are read when the task runs, not when the login was requested.
    MainQueue::shared().async([completion, nonce = configuration.nonce] {
        auto [result, error] = loginOutcome(bundleSettings(), nonce);
        completion(result, error);
    });
}

bool SimulatedFacebookClient::canShow(const FBSDKShareDialog& dialog) {
    const bool answer = showable(dialog);
    journal_.record("canShow", answer ? "yes" : "no");
    return answer;
}

// The check without a journal entry, shared by canShow() and show(), so showing a dialog doesn't
// leave a "canShow" record the app never asked for.
bool SimulatedFacebookClient::showable(const FBSDKShareDialog& dialog) const {
    std::lock_guard lock(mutex_);
    return canShowDialogs_ && hasContent(dialog.shareContent());
}

bool SimulatedFacebookClient::show(const std::shared_ptr<FBSDKShareDialog>& dialog) {
    // A refusal is told by the return value alone; the delegate hears nothing.
    if (!dialog || !showable(*dialog)) {
        journal_.record("showShareDialog", "refused");
        return false;
    }
    bool hold;
    FBSDKShareDialogMode automaticMode;
    {
        // The hold flag is read and the dialog stored under one lock, so a concurrent
        // setHoldRequests() can't split the decision: each dialog either waits in the list or gets
        // an outcome from the main queue.
        std::lock_guard lock(mutex_);
        automaticMode = automaticMode_;
        hold = hold_;
        if (hold) pendingDialogs_.push_back(dialog);
    }
    // The resolved mode is written to the dialog itself, so mode() reports it afterwards. A mode
    // chosen explicitly is left alone.
    if (dialog->mode() == FBSDKShareDialogMode::Automatic) dialog->setMode(automaticMode);
    const bool photo = std::holds_alternative<FBSDKSharePhotoContent>(dialog->shareContent());
    journal_.record("showShareDialog",
                    std::string(photo ? "photo" : "link") + " mode=" + modeName(dialog->mode()));
    if (hold) return true;
    // Capturing the shared_ptr keeps the dialog alive until its outcome is delivered, even if the
    // app has let go of it.
    MainQueue::shared().async([dialog] {
        const std::string outcome = bundleSettings().shareOutcome;
        if (outcome == "cancelled") {
            dialog->cancel();
        } else if (outcome == "failed") {
            dialog->failWithError(FBSDKError{
                2, "simulated share failure",
                Json{{"com.facebook.sdk:FBSDKErrorDeveloperMessageKey", "simulated share failure"}}});
        } else {
            // Any share outcome other than "cancelled" or "failed" ends here as a success.
            dialog->completeWithResults(Json{{"postId", "10000000000000001_20000000000000001"}});
        }
    });
    return true;
}

bool SimulatedFacebookClient::canOpenURL(const std::string& url) {
    // Read before locking, so the mutex isn't held during file access.
    const Settings settings = bundleSettings();
    bool answer = false;
    {
        std::lock_guard lock(mutex_);
        // A value from setInstalled() wins over the bundle's flag. URLs that match neither prefix
        // are answered no.
        if (url.rfind("fbapi://", 0) == 0)
            answer = facebookInstalled_.value_or(settings.facebookAppInstalled);
        if (url.rfind("fb-messenger-share-api://", 0) == 0)
            answer = messengerInstalled_.value_or(settings.messengerInstalled);
    }
    journal_.record("canOpenURL", url + (answer ? " yes" : " no"));
    return answer;
}

void SimulatedFacebookClient::setHoldRequests(bool hold) {
    std::lock_guard lock(mutex_);
    // Affects later requests only: turning the hold off doesn't finish those already waiting.
    hold_ = hold;
}

size_t SimulatedFacebookClient::pendingLoginCount() const {
    std::lock_guard lock(mutex_);
    return pendingLogins_.size();
}

// Finishes the oldest held login on the calling thread. It returns false only when none waits, and
// true even if that login came without a completion.
bool SimulatedFacebookClient::completeLogin(const std::optional<FBSDKLoginManagerLoginResult>& result,
                                            const std::optional<FBSDKError>& error) {
    FBSDKLoginManagerLoginResultBlock completion;
    {
        std::lock_guard lock(mutex_);
        if (pendingLogins_.empty()) return false;
        completion = std::move(pendingLogins_.front());
        pendingLogins_.erase(pendingLogins_.begin());
    }
    // Runs outside the lock, so the completion may start another login or query this client
    // without deadlock.
    if (completion) completion(result, error);
    return true;
}

// Hands over the oldest held dialog, or null when none waits. The client then forgets it, so the
// caller decides its outcome through completeWithResults(), failWithError() or cancel().
std::shared_ptr<FBSDKShareDialog> SimulatedFacebookClient::takePendingDialog() {
    std::lock_guard lock(mutex_);
    if (pendingDialogs_.empty()) return nullptr;
    auto dialog = pendingDialogs_.front();
    pendingDialogs_.erase(pendingDialogs_.begin());
    return dialog;
}

size_t SimulatedFacebookClient::pendingDialogCount() const {
    std::lock_guard lock(mutex_);
    return pendingDialogs_.size();
}

// Passing nullopt for an app drops its override, and canOpenURL() follows the bundle's file again.
// Both are replaced on each call, so setting one app alone means repeating the other's value.
void SimulatedFacebookClient::setInstalled(std::optional<bool> facebookApp, std::optional<bool> messenger) {
    std::lock_guard lock(mutex_);
    facebookInstalled_ = facebookApp;
    messengerInstalled_ = messenger;
}

void SimulatedFacebookClient::setCanShowDialogs(bool canShow) {
    std::lock_guard lock(mutex_);
    canShowDialogs_ = canShow;
}

void SimulatedFacebookClient::setAutomaticModeResolvesTo(FBSDKShareDialogMode mode) {
    std::lock_guard lock(mutex_);
    // Used by later show() calls; dialogs already shown keep the mode they were given.
    automaticMode_ = mode;
}

// Stays armed until openURL, logPurchase or logEvent consumes it; other calls pass it by. A second
// reason set before then replaces the first.
void SimulatedFacebookClient::raiseOnNextCall(std::string reason) {
    std::lock_guard lock(mutex_);
    raise_ = std::move(reason);
}

}  // namespace kivo
