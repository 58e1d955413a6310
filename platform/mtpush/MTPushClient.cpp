/*
 * Hands out the installed push client and simulates one in memory. The tag, registration id and
 * language calls share one course: journal the call, take a result code from serviceCode, touch
 * the state only when that code is 0, then queue the completion on the main queue. One mutex
 * guards the state and is taken in short separate steps, so no completion runs under it. Setup has
 * to come first for these calls to succeed, and the registration id needs a device token as well.
 */
#include "platform/mtpush/MTPushClient.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/NotificationCenter.h"

namespace kivo {
namespace {

// The set iterates in sorted order, so the journal text does not depend on how the caller built
// it: b and a give "a,b".
std::string joined(const std::set<std::string>& tags) {
    std::string out;
    for (const auto& t : tags) out += (out.empty() ? "" : ",") + t;
    return out;
}

}  // namespace

MTPushClient& MTPushClient::shared() {
    return InstalledService<MTPushClient>::global().getOr(
        [] { return std::make_shared<SimulatedMTPushClient>(); });
}

void MTPushClient::install(std::shared_ptr<MTPushClient> client) {
    InstalledService<MTPushClient>::global().install(std::move(client));
}

void SimulatedMTPushClient::registerForRemoteNotificationTypes(unsigned types) {
    journal_.record("registerForRemoteNotificationTypes", std::to_string(types));
}

void SimulatedMTPushClient::setupWithOption(const Json&, const std::string& appKey,
                                            const std::string& channel, bool apsForProduction,
                                            const std::string& advertisingIdentifier) {
    journal_.record("setup", appKey + " " + channel + " production=" + (apsForProduction ? "1" : "0") +
                                 " idfa=" + advertisingIdentifier);
    std::lock_guard lock(mutex_);
    // An empty key leaves the client not set up, also when an earlier setup had succeeded.
    setUp_ = !appKey.empty();
}

void SimulatedMTPushClient::resetBadge() {
    journal_.record("resetBadge");
}

void SimulatedMTPushClient::registerDeviceToken(const NSData& token) {
    // The journal gets the token's length, not its bytes.
    journal_.record("registerDeviceToken", std::to_string(token.size()) + " bytes");
    std::lock_guard lock(mutex_);
    token_ = token;
}

// Takes the mutex itself, so callers must not hold it. It also uses up the scripted failure, so a
// service call asks for its code exactly once.
int SimulatedMTPushClient::serviceCode() {
    std::lock_guard lock(mutex_);
    // The scripted code comes before the setup check: after failNextCall(7) a client without setup
    // answers 7 once, then kNotSetUp.
    if (nextFailure_) {
        int code = *nextFailure_;
        nextFailure_.reset();
        return code;
    }
    if (!setUp_) return kNotSetUp;
    return 0;
}

// Shared end of the four tag calls. The completion gets the whole stored set, not just the tags of
// its call: adding b to a stored a answers a and b. A failure answers an empty set.
void SimulatedMTPushClient::answerTags(int64_t code, TagsCompletion completion, int64_t seq) {
    std::set<std::string> tags;
    if (code == 0) {
        std::lock_guard lock(mutex_);
        // Copied now, so changes made before the main queue runs the completion do not show in its
        // answer.
        tags = tags_;
    }
    MainQueue::shared().async([completion, code, tags, seq] {
        if (completion) completion(code, tags, seq);
    });
}

void SimulatedMTPushClient::addTags(const std::set<std::string>& tags, TagsCompletion completion,
                                    int64_t seq) {
    journal_.record("addTags", joined(tags) + " seq=" + std::to_string(seq));
    const int code = serviceCode();
    if (code == 0) {
        std::lock_guard lock(mutex_);
        tags_.insert(tags.begin(), tags.end());
    }
    answerTags(code, std::move(completion), seq);
}

void SimulatedMTPushClient::deleteTags(const std::set<std::string>& tags, TagsCompletion completion,
                                       int64_t seq) {
    journal_.record("deleteTags", joined(tags) + " seq=" + std::to_string(seq));
    const int code = serviceCode();
    if (code == 0) {
        std::lock_guard lock(mutex_);
        // Erasing a tag that is not stored does nothing, and the call still answers 0.
        for (const auto& t : tags) tags_.erase(t);
    }
    answerTags(code, std::move(completion), seq);
}

void SimulatedMTPushClient::cleanTags(TagsCompletion completion, int64_t seq) {
    journal_.record("cleanTags", "seq=" + std::to_string(seq));
    const int code = serviceCode();
    if (code == 0) {
        std::lock_guard lock(mutex_);
        tags_.clear();
    }
    answerTags(code, std::move(completion), seq);
}

void SimulatedMTPushClient::getAllTags(TagsCompletion completion, int64_t seq) {
    journal_.record("getAllTags", "seq=" + std::to_string(seq));
    answerTags(serviceCode(), std::move(completion), seq);
}

std::set<std::string> SimulatedMTPushClient::filterValidTags(const std::set<std::string>& tags) {
    std::set<std::string> valid;
    for (const auto& t : tags)
        if (!t.empty() && t.size() <= kMaxTagLength) valid.insert(t);
    return valid;
}

void SimulatedMTPushClient::registrationIDCompletionHandler(RegistrationIdCompletion completion) {
    journal_.record("registrationID");
    int code = serviceCode();
    std::optional<std::string> id;
    if (code == 0) {
        std::lock_guard lock(mutex_);
        // Checked only once the service code is 0, so a missing setup or a scripted failure is
        // reported ahead of a missing token.
        if (!token_) {
            code = kNoToken;
        } else {
            // Stable for a token, as the service gives one id per device.
            size_t h = std::hash<std::string>{}(std::string(token_->begin(), token_->end()));
            char buf[32];
            // The mask keeps 32 bits, which print as exactly 8 hex digits after the 10 fixed
            // characters: 18 in all, well within buf.
            snprintf(buf, sizeof buf, "1a0018970a%08zx", h & 0xffffffffu);
            id = buf;
        }
    }
    MainQueue::shared().async([completion, code, id] {
        if (completion) completion(code, id);
    });
}

void SimulatedMTPushClient::setUserLanguage(const std::string& language, LanguageCompletion completion) {
    journal_.record("setUserLanguage", language);
    const int code = serviceCode();
    std::optional<std::string> error;
    if (code == 0) {
        std::lock_guard lock(mutex_);
        language_ = language;
    } else {
        // The stored language stays as it was; without setup the text reads "simulated failure
        // 1011".
        error = "simulated failure " + std::to_string(code);
    }
    MainQueue::shared().async([completion, code, error] {
        if (completion) completion(code, error);
    });
}

void SimulatedMTPushClient::receiveCustomMessage(const Json& message) {
    journal_.record("customMessage");
    NotificationCenter::defaultCenter().post(MTPushDidReceiveMessageNotification, {},
                                             UserInfo{{"message", message}});
}

void SimulatedMTPushClient::logIn() {
    journal_.record("login");
    NotificationCenter::defaultCenter().post(MTPushDidLoginNotification);
}

// There is one slot, not a queue: a second call before the next service call replaces the first
// code.
void SimulatedMTPushClient::failNextCall(int resCode) {
    std::lock_guard lock(mutex_);
    nextFailure_ = resCode;
}

// The getters return copies made under the mutex, so callers can keep them while other threads
// change the client.
std::set<std::string> SimulatedMTPushClient::tags() const {
    std::lock_guard lock(mutex_);
    return tags_;
}

std::optional<std::string> SimulatedMTPushClient::language() const {
    std::lock_guard lock(mutex_);
    return language_;
}

std::optional<NSData> SimulatedMTPushClient::deviceToken() const {
    std::lock_guard lock(mutex_);
    return token_;
}

}  // namespace kivo
