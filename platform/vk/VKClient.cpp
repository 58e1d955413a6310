/*
 * Carries a share dialog that reports its result once, and a simulated client that journals calls,
 * keeps one session in memory and answers from a script in the bundle. An authorisation is
 * counted, then queued work reads the script, settles one pending request and reports to the
 * delegates. A dialog announces itself to the shared client when first laid out, and the client
 * finishes it or holds it for the driver. The client's lists, flags and session sit behind one
 * mutex, which is released before a delegate, completion or dialog is called, so that these may
 * call back in.
 */
#include "platform/vk/VKClient.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/PropertyList.h"

namespace kivo {
namespace {

const char* const kSampleToken = "vk.sample.access-token.0001";
const char* const kSampleUserId = "100000001";

// The comma goes in front of an item once something has been written, so {"friends", "wall"} gives
// "friends,wall" and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
    return out;
}

// A URL for the journal: what comes back from the VK app carries the token after "#" or "?".
std::string withoutSecrets(const std::string& url) {
    return url.substr(0, url.find_first_of("?#"));
}

// A missing key and a value of another type both give nullopt, so a number under "UserID" leaves
// the caller's default in place.
std::optional<std::string> textIn(const Json& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::shared_ptr<VKShareDialog> VKShareDialog::make() {
    return std::make_shared<VKShareDialog>();
}

void VKShareDialog::setCompletionHandler(Completion completion) {
    std::lock_guard lock(mutex_);
    completion_ = std::move(completion);
}

void VKShareDialog::finish(VKShareDialogResult result) {
    // The exchange lets one caller through even when two threads finish the dialog at once; a
    // later one returns without touching the completion.
    if (finished_.exchange(true)) return;
    Completion completion;
    {
        // The completion is moved out under the lock but run after it, so it may use the dialog
        // again without deadlock, and what it captured is released when this call ends.
        std::lock_guard lock(mutex_);
        completion = std::move(completion_);
    }
    if (completion) completion(result);
}

void VKShareDialog::viewWillLayoutSubviews() {
    // Layout can run many times for one presentation; the first pass alone tells the client.
    if (shown_.exchange(true)) return;
    VKClient::shared().shareDialogShown(std::static_pointer_cast<VKShareDialog>(shared_from_this()));
}

VKClient& VKClient::shared() {
    // The default is built with make_shared because authorize() relies on weak_from_this(), which
    // is empty for an object that no shared_ptr owns.
    return InstalledService<VKClient>::global().getOr([] { return std::make_shared<SimulatedVKClient>(); });
}

void VKClient::install(std::shared_ptr<VKClient> client) {
    InstalledService<VKClient>::global().install(std::move(client));
}

void SimulatedVKClient::initializeWithAppId(const std::string& appId) {
    journal_.record("initialize", "appId=" + appId);
    std::lock_guard lock(mutex_);
    appId_ = appId;
}

void SimulatedVKClient::registerDelegate(std::weak_ptr<VKClientDelegate> delegate) {
    journal_.record("registerDelegate");
    auto strong = delegate.lock();
    // A delegate that is already gone leaves a journal entry but is not stored.
    if (!strong) return;
    std::lock_guard lock(mutex_);
    for (const auto& d : delegates_) {
        // Identity is compared through locked pointers. An expired entry locks to null and so
        // cannot match; it stays in the list and delegates() passes over it.
        if (d.lock() == strong) return;
    }
    delegates_.push_back(std::move(delegate));
}

void SimulatedVKClient::setUiDelegate(std::weak_ptr<VKClientUIDelegate> delegate) {
    journal_.record("setUiDelegate");
    std::lock_guard lock(mutex_);
    uiDelegate_ = std::move(delegate);
}

void SimulatedVKClient::forceLogout() {
    journal_.record("forceLogout");
    std::lock_guard lock(mutex_);
    // Clears the session alone. Pending authorisations stay counted, so one that later succeeds
    // signs the user in again.
    session_.reset();
}

void SimulatedVKClient::wakeUpSession(const std::vector<std::string>& scopes, SessionCompletion completion) {
    journal_.record("wakeUpSession", joined(scopes));
    bool authorised;
    {
        std::lock_guard lock(mutex_);
        // The answer is fixed here: a logout between this call and the queued completion does not
        // change the state it reports.
        authorised = session_.has_value();
    }
    if (!completion) return;
    MainQueue::shared().async([completion = std::move(completion), authorised] {
        completion(authorised ? VKAuthorizationState::Authorized : VKAuthorizationState::Initialized,
                   std::nullopt);
    });
}

void SimulatedVKClient::authorize(const std::vector<std::string>& scopes) {
    journal_.record("authorize", joined(scopes));
    bool hold;
    {
        std::lock_guard lock(mutex_);
        // Counted before any work is queued and also while held, because finishAuthorization and
        // failAuthorization refuse when the count is zero.
        ++pendingAuthorizations_;
        hold = holdAuthorizations_;
    }
    if (hold) return;
    // The queued work holds the client weakly, so a client destroyed in the meantime reports
    // nothing.
    std::weak_ptr<SimulatedVKClient> weak = weak_from_this();
    MainQueue::shared().async([weak] {
        if (auto self = weak.lock()) self->runScripted();
    });
}

// An outcome other than "error" or "cancel", a misspelt one included, counts as success. A cancel
// arrives as a finished authorisation with state Error and no token, while "error" takes the
// separate failure callback.
void SimulatedVKClient::runScripted() {
    const Script script = bundleScript();
    if (script.outcome == "error") {
        failAuthorization();
    } else if (script.outcome == "cancel") {
        finishAuthorization(
            {VKAuthorizationState::Error, std::nullopt, VKError{-102, "User canceled request"}});
    } else {
        finishAuthorization({VKAuthorizationState::Authorized, script.token, std::nullopt});
    }
}

std::optional<VKAccessToken> SimulatedVKClient::accessToken() const {
    std::lock_guard lock(mutex_);
    return session_;
}

bool SimulatedVKClient::processOpenURL(const std::string& url,
                                       const std::optional<std::string>& sourceApplication) {
    journal_.record("processOpenURL",
                    withoutSecrets(url) + " source=" + sourceApplication.value_or("(none)"));
    return url.rfind("vk", 0) == 0;
}

void SimulatedVKClient::shareDialogShown(const std::shared_ptr<VKShareDialog>& dialog) {
    if (!dialog) return;
    std::string detail = "text=" + dialog->text.value_or("(none)");
    for (const auto& image : dialog->uploadImages) {
        detail += " image=" + image.image.format + "/" + image.parameters.imageType + ":" +
                  std::to_string(static_cast<int>(image.parameters.jpegQuality));
    }
    if (dialog->shareLink)
        detail += " link=" + dialog->shareLink->url + " title=" + dialog->shareLink->title.value_or("(none)");
    journal_.record("shareDialog", detail);
    bool hold;
    {
        std::lock_guard lock(mutex_);
        shown_.push_back(dialog);
        // The flag is read under the same lock that fills heldDialogs_, so a dialog is either in
        // that queue or finished by the work below, not both.
        hold = holdDialogs_;
        if (hold) heldDialogs_.push_back(dialog);
    }
    if (hold) return;
    // The strong capture keeps the dialog alive until it is finished. The script is read when the
    // work runs, and a value other than "cancelled" means Done.
    MainQueue::shared().async([dialog] {
        dialog->finish(bundleScript().shareOutcome == "cancelled" ? VKShareDialogResult::Cancelled
                                                                  : VKShareDialogResult::Done);
    });
}

void SimulatedVKClient::setStoredSession(std::optional<VKAccessToken> token) {
    // Replaces the session without telling the delegates; nullopt empties it.
    std::lock_guard lock(mutex_);
    session_ = std::move(token);
}

void SimulatedVKClient::setHoldAuthorizations(bool hold) {
    std::lock_guard lock(mutex_);
    // Applies to later authorize() calls; work already queued still runs, and requests already
    // held still wait for the driver.
    holdAuthorizations_ = hold;
}

void SimulatedVKClient::setHoldShareDialogs(bool hold) {
    std::lock_guard lock(mutex_);
    holdDialogs_ = hold;
}

size_t SimulatedVKClient::pendingAuthorizations() const {
    std::lock_guard lock(mutex_);
    return pendingAuthorizations_;
}

// Gives a snapshot of strong pointers, so callers can notify without the lock: a delegate may
// register another during its callback and cannot be destroyed in the middle of it.
std::vector<std::shared_ptr<VKClientDelegate>> SimulatedVKClient::delegates() const {
    std::lock_guard lock(mutex_);
    std::vector<std::shared_ptr<VKClientDelegate>> out;
    for (const auto& d : delegates_) {
        if (auto strong = d.lock()) out.push_back(std::move(strong));
    }
    return out;
}

// The count is tested and lowered under one lock, so two threads cannot both take the last
// request. With one pending, the first call goes from 1 to 0 and reports; the second returns false
// and reports nothing. reportResult locks the same mutex, so it must stay outside the block.
bool SimulatedVKClient::finishAuthorization(const VKAuthorizationResult& result) {
    {
        std::lock_guard lock(mutex_);
        if (pendingAuthorizations_ == 0) return false;
        --pendingAuthorizations_;
    }
    reportResult(result);
    return true;
}

bool SimulatedVKClient::failAuthorization() {
    {
        std::lock_guard lock(mutex_);
        if (pendingAuthorizations_ == 0) return false;
        --pendingAuthorizations_;
    }
    journal_.record("userAuthorizationFailed");
    for (const auto& d : delegates()) d->vkUserAuthorizationFailed();
    return true;
}

void SimulatedVKClient::reportResult(const VKAuthorizationResult& result) {
    // A result without a token leaves an earlier session alone. The new one is stored before the
    // delegates hear of it, so accessToken() already returns it inside their callback.
    if (result.token) {
        std::lock_guard lock(mutex_);
        session_ = result.token;
    }
    journal_.record(
        "authorizationFinished",
        "state=" + std::to_string(static_cast<uint64_t>(result.state)) +
            (result.token ? " user=" + result.token->userId.value_or("(none)") : " token=(none)"));
    for (const auto& d : delegates()) d->vkAccessAuthorizationFinished(result);
}

void SimulatedVKClient::requestPresentation(const std::shared_ptr<UIViewController>& controller) {
    journal_.record("shouldPresent");
    std::shared_ptr<VKClientUIDelegate> ui;
    {
        std::lock_guard lock(mutex_);
        // The pointer is taken under the lock because setUiDelegate may replace it, and used after
        // the lock is released. With no live UI delegate the request is just journaled.
        ui = uiDelegate_.lock();
    }
    if (ui) ui->vkShouldPresentViewController(controller);
}

void SimulatedVKClient::requestCaptcha(const VKError& error) {
    journal_.record("needCaptcha");
    std::shared_ptr<VKClientUIDelegate> ui;
    {
        std::lock_guard lock(mutex_);
        ui = uiDelegate_.lock();
    }
    if (ui) ui->vkNeedCaptchaEnter(error);
}

std::vector<std::shared_ptr<VKShareDialog>> SimulatedVKClient::shownDialogs() const {
    std::lock_guard lock(mutex_);
    return shown_;
}

bool SimulatedVKClient::finishShareDialog(VKShareDialogResult result) {
    std::shared_ptr<VKShareDialog> dialog;
    {
        std::lock_guard lock(mutex_);
        if (heldDialogs_.empty()) return false;
        dialog = heldDialogs_.front();
        // Removed before it is finished, so a completion that calls finishShareDialog again gets
        // the next dialog. Entries are not null, since shareDialogShown turns null away.
        heldDialogs_.erase(heldDialogs_.begin());
    }
    dialog->finish(result);
    return true;
}

// Starts from the sample values and replaces them field by field: a file holding just "Outcome" =
// "cancel" keeps the sample token, user and share outcome. The file is read again on each call, so
// nothing is cached.
SimulatedVKClient::Script SimulatedVKClient::bundleScript() {
    Script script{{kSampleToken, std::string(kSampleUserId)}, "success", "done"};
    std::optional<Json> file;
    if (auto path = Bundle::pathForResource("VK", "plist")) file = readPropertyListFile(*path);
    if (!file || !file->is_object()) return script;
    if (auto token = textIn(*file, "AccessToken")) script.token.accessToken = *token;
    if (auto user = textIn(*file, "UserID")) script.token.userId = *user;
    if (auto outcome = textIn(*file, "Outcome")) script.outcome = *outcome;
    if (auto share = textIn(*file, "ShareOutcome")) script.shareOutcome = *share;
    return script;
}

}  // namespace kivo
