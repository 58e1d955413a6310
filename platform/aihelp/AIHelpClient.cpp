/*
 * Provides the process-wide help client and a simulated one that is created when none has been
 * installed. The simulated client writes the calls made on it to a journal and keeps the user,
 * language and callbacks under one mutex. failNextInit, reportUnread and tapUrl play the service's
 * side, setting up a failure or firing the stored callbacks. Callbacks run with the mutex
 * released.
 */
#include "platform/aihelp/AIHelpClient.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/InstalledService.h"

namespace kivo {

AIHelpClient& AIHelpClient::shared() {
    return InstalledService<AIHelpClient>::global().getOr(
        [] { return std::make_shared<SimulatedAIHelpClient>(); });
}

void AIHelpClient::install(std::shared_ptr<AIHelpClient> client) {
    InstalledService<AIHelpClient>::global().install(std::move(client));
}

void SimulatedAIHelpClient::record(const std::string& line) {
    // Splits at the first space only: "language en" is recorded as "language" with "en", and
    // "resetUserInfo", having no space, as a name alone.
    const size_t space = line.find(' ');
    if (space == std::string::npos) return journal_.record(line);
    journal_.record(line.substr(0, space), line.substr(space + 1));
}

void SimulatedAIHelpClient::enableLogging(bool enable) {
    record(std::string("enableLogging ") + (enable ? "1" : "0"));
}

void SimulatedAIHelpClient::initWithApiKey(const std::string& apiKey, const std::string& domainName,
                                           const std::string& appId) {
    record("init " + apiKey + " " + domainName + " " + appId);
    InitializedCallback callback;
    bool success = true;
    std::optional<std::string> message = std::string("success");
    {
        std::lock_guard lock(mutex_);
        // Takes the callback registered at this moment; one set after this call is not told of
        // this initialisation.
        callback = initialized_;
        if (initFailure_) {
            success = false;
            message = *initFailure_;
            // The prepared failure is used up here, so the next initialisation succeeds unless
            // another is set.
            initFailure_.reset();
        }
    }
    // The result is queued, not delivered inside this call. The lambda holds its own copies, so a
    // callback replaced in the meantime does not affect it.
    MainQueue::shared().async([callback, success, message] {
        if (callback) callback(success, message);
    });
}

void SimulatedAIHelpClient::setOnAIHelpInitializedCallback(InitializedCallback callback) {
    record("setOnInitialized");
    std::lock_guard lock(mutex_);
    // Replaces the earlier callback, unlike the URL and unread callbacks, which accumulate.
    initialized_ = std::move(callback);
}

void SimulatedAIHelpClient::updateUserInfo(const AIHelpUserConfig& config) {
    // The journal gets only the user identifier, with "(null)" for a missing one; the whole
    // configuration is kept in user_.
    record("updateUserInfo " + config.userId.value_or("(null)"));
    std::lock_guard lock(mutex_);
    user_ = config;
}

void SimulatedAIHelpClient::resetUserInfo() {
    record("resetUserInfo");
    std::lock_guard lock(mutex_);
    user_.reset();
}

void SimulatedAIHelpClient::updateSDKLanguage(const std::string& language) {
    record("language " + language);
    std::lock_guard lock(mutex_);
    language_ = language;
}

void SimulatedAIHelpClient::showWithApiConfig(const AIHelpApiConfig& config) {
    // The configuration is only journaled, not stored.
    record("show " + config.entranceId.value_or("(null)") + " " + config.welcomeMessage.value_or("(null)"));
}

void SimulatedAIHelpClient::setOnSpecificUrlClickedCallback(UrlCallback callback) {
    record("setOnSpecificUrlClicked");
    std::lock_guard lock(mutex_);
    urlCallbacks_.push_back(std::move(callback));
}

void SimulatedAIHelpClient::startUnreadMessageCountPolling(UnreadCallback callback) {
    record("startUnreadMessageCountPolling");
    std::lock_guard lock(mutex_);
    // Each call adds an entry, even for an empty callback, so pollingCount counts calls and not
    // distinct listeners.
    polling_.push_back(std::move(callback));
}

void SimulatedAIHelpClient::failNextInit(std::optional<std::string> message) {
    std::lock_guard lock(mutex_);
    initFailure_ = std::move(message);
}

void SimulatedAIHelpClient::reportUnread(int count) {
    // Calling from a copy, outside the lock, lets a callback use this client again, for example to
    // start another polling, without blocking on the mutex or changing the list being walked.
    std::vector<UnreadCallback> callbacks;
    {
        std::lock_guard lock(mutex_);
        callbacks = polling_;
    }
    for (const auto& c : callbacks)
        if (c) c(count);
}

void SimulatedAIHelpClient::tapUrl(const std::optional<std::string>& url) {
    // Copied for the same reason as in reportUnread; a callback added during the tap is first
    // called on the next one.
    std::vector<UrlCallback> callbacks;
    {
        std::lock_guard lock(mutex_);
        callbacks = urlCallbacks_;
    }
    for (const auto& c : callbacks)
        if (c) c(url);
}

std::optional<AIHelpUserConfig> SimulatedAIHelpClient::currentUser() const {
    std::lock_guard lock(mutex_);
    return user_;
}

std::optional<std::string> SimulatedAIHelpClient::language() const {
    std::lock_guard lock(mutex_);
    return language_;
}

size_t SimulatedAIHelpClient::pollingCount() const {
    std::lock_guard lock(mutex_);
    return polling_.size();
}

size_t SimulatedAIHelpClient::urlCallbackCount() const {
    std::lock_guard lock(mutex_);
    return urlCallbacks_.size();
}

}  // namespace kivo
