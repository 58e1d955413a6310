#pragma once

#include "platform/foundation/CallJournal.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace kivo {

// The AIHelp customer-support client: initialisation with key, domain and app id, the current
// player, the language, support screens, tapped links and unread-message polling.

struct AIHelpUserConfig {
    std::optional<std::string> userId;
    std::optional<std::string> userName;
    std::optional<std::string> serverId;
    std::optional<Json> customData;  // an object
    std::vector<std::string> userTags;
};

struct AIHelpApiConfig {
    std::optional<std::string> entranceId;
    std::optional<std::string> welcomeMessage;
};

class AIHelpClient {
public:
    using InitializedCallback = std::function<void(bool success, const std::optional<std::string>& message)>;
    using UrlCallback = std::function<void(const std::optional<std::string>& url)>;
    using UnreadCallback = std::function<void(int count)>;

    virtual ~AIHelpClient() = default;

    // The installed one; by default a SimulatedAIHelpClient.
    static AIHelpClient& shared();
    static void install(std::shared_ptr<AIHelpClient> client);

    virtual void enableLogging(bool enable) = 0;
    virtual void initWithApiKey(const std::string& apiKey, const std::string& domainName,
                                const std::string& appId) = 0;
    // Reports each initialisation's outcome, on the client's thread.
    virtual void setOnAIHelpInitializedCallback(InitializedCallback callback) = 0;
    virtual void updateUserInfo(const AIHelpUserConfig& config) = 0;
    virtual void resetUserInfo() = 0;
    virtual void updateSDKLanguage(const std::string& language) = 0;
    virtual void showWithApiConfig(const AIHelpApiConfig& config) = 0;
    virtual void setOnSpecificUrlClickedCallback(UrlCallback callback) = 0;
    virtual void startUnreadMessageCountPolling(UnreadCallback callback) = 0;
};

// Shows no screen and talks to no service. Initialisation reports success on the main queue (a
// test may script a failure); unread counts and link taps come from the driver. Every call is
// journaled.
class SimulatedAIHelpClient : public AIHelpClient {
public:
    void enableLogging(bool enable) override;
    void initWithApiKey(const std::string& apiKey, const std::string& domainName,
                        const std::string& appId) override;
    void setOnAIHelpInitializedCallback(InitializedCallback callback) override;
    void updateUserInfo(const AIHelpUserConfig& config) override;
    void resetUserInfo() override;
    void updateSDKLanguage(const std::string& language) override;
    void showWithApiConfig(const AIHelpApiConfig& config) override;
    void setOnSpecificUrlClickedCallback(UrlCallback callback) override;
    void startUnreadMessageCountPolling(UnreadCallback callback) override;

    // Driver.
    // The next initialisation reports failure with this message (nothing: no message).
    void failNextInit(std::optional<std::string> message);
    // Reports an unread count to every polling callback, on the calling thread.
    void reportUnread(int count);
    // A link in a support screen is tapped; on the calling thread.
    void tapUrl(const std::optional<std::string>& url);

    // "init key domain app", "enableLogging 0", "show E001 welcome", "language en", ...
    const CallJournal& journal() const { return journal_; }
    std::optional<AIHelpUserConfig> currentUser() const;
    std::optional<std::string> language() const;
    size_t pollingCount() const;
    size_t urlCallbackCount() const;

private:
    void record(const std::string& line);

    mutable std::mutex mutex_;
    CallJournal journal_;
    InitializedCallback initialized_;
    std::optional<std::optional<std::string>> initFailure_;
    std::optional<AIHelpUserConfig> user_;
    std::optional<std::string> language_;
    std::vector<UnreadCallback> polling_;
    std::vector<UrlCallback> urlCallbacks_;
};

}  // namespace kivo
