/*
 * Hands out the installed login manager and simulates one. A login is journaled, then takes one of
 * two paths: by default its completion goes to the main queue with the outcome scripted in the
 * bundle, while in hold mode it is stored until completePending runs it with an outcome the caller
 * chooses. One mutex guards the setup flag, the hold flag and the held completions; completions
 * run outside it.
 */
#include "platform/line/LineLogin.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/PropertyList.h"

namespace kivo {
namespace {

const char* const kSampleToken = "line.sample.access-token.0001";
const char* const kSampleUserId = "U0000000000000000000000000000001";

// A missing key and a value of another type both give nullopt, so a number under "UserID" leaves
// the caller's default in place.
std::optional<std::string> textIn(const Json& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items) out += (out.empty() ? "" : ",") + item;
    return out;
}

}  // namespace

LineLoginManager& LineLoginManager::shared() {
    return InstalledService<LineLoginManager>::global().getOr(
        [] { return std::make_shared<SimulatedLineLoginManager>(); });
}

void LineLoginManager::install(std::shared_ptr<LineLoginManager> manager) {
    InstalledService<LineLoginManager>::global().install(std::move(manager));
}

void SimulatedLineLoginManager::setupWithChannelID(const std::string& channelId,
                                                   const std::optional<std::string>& universalLinkURL) {
    journal_.record("setup",
                    "channelId=" + channelId + " universalLink=" + universalLinkURL.value_or("(none)"));
    std::lock_guard lock(mutex_);
    setup_ = true;
}

bool SimulatedLineLoginManager::isSetupFinished() const {
    std::lock_guard lock(mutex_);
    return setup_;
}

bool SimulatedLineLoginManager::application_open_options(UIApplication&, const std::string& url,
                                                         const Json&) {
    // What comes back from the LINE app may carry a code after "?" or "#".
    journal_.record("openURL", url.substr(0, url.find_first_of("?#")));
    return url.rfind("line3rdp", 0) == 0;
}

void SimulatedLineLoginManager::loginWithPermissions(const std::vector<std::string>& permissions,
                                                     const std::shared_ptr<UIViewController>& controller,
                                                     const LineLoginParameters&, Completion completion) {
    journal_.record("login", joined(permissions) + (controller ? " over a controller" : " over nothing"));
    bool hold;
    {
        // The flag is read and the completion stored under one lock, so a login is either held or
        // queued, even while setHoldLogins runs on another thread.
        std::lock_guard lock(mutex_);
        hold = hold_;
        if (hold) pending_.push_back(completion);
    }
    if (hold || !completion) return;
    // The script is read when the main queue runs this, not when the login is asked for.
    MainQueue::shared().async([completion = std::move(completion)] { completion(bundleOutcome()); });
}

// Switching the hold off releases nothing: logins already held stay until completePending takes
// them.
void SimulatedLineLoginManager::setHoldLogins(bool hold) {
    std::lock_guard lock(mutex_);
    hold_ = hold;
}

size_t SimulatedLineLoginManager::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

bool SimulatedLineLoginManager::completePending(const Outcome& outcome) {
    Completion completion;
    {
        std::lock_guard lock(mutex_);
        if (pending_.empty()) return false;
        completion = std::move(pending_.front());
        pending_.erase(pending_.begin());
    }
    // Called with the mutex released, since a completion that starts another login locks it again
    // on this thread. A held login without a completion still counts as completed.
    if (completion) completion(outcome);
    return true;
}

LineLoginManager::Outcome SimulatedLineLoginManager::bundleOutcome() {
    LineLoginResult result{{kSampleToken}, LineUserProfile{kSampleUserId, std::string("LINE Sample")}};
    std::optional<Json> file;
    if (auto path = Bundle::pathForResource("LINE", "plist")) file = readPropertyListFile(*path);
    if (!file || !file->is_object()) return result;
    if (auto token = textIn(*file, "AccessToken")) result.accessToken.value = *token;
    if (auto user = textIn(*file, "UserID")) result.userProfile->userId = *user;
    // A missing or unknown outcome falls through to the success result at the end.
    const std::string outcome = textIn(*file, "Outcome").value_or("success");
    if (outcome == "cancel") return LineError{LineErrorUserCancelled, "The login was cancelled by the user"};
    if (outcome == "error") return LineError{LineErrorGeneral, "The login failed (scripted in LINE.plist)"};
    if (outcome == "noProfile") result.userProfile.reset();
    return result;
}

}  // namespace kivo
