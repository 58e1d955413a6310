#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/CallJournal.h"
#include "platform/foundation/Json.h"
#include "platform/uikit/UIApplication.h"

namespace kivo {

// The MTPush push service's client: registration with the application key, the device token, the
// registration id, tags and the user's language, and two notifications on the default centre.

// Posted when a custom message arrives; user information "message" holds the message (Json).
inline const std::string& MTPushDidReceiveMessageNotification =
    *new std::string("MTPushDidReceiveMessageNotification");
// Posted when the client has logged in to the service.
inline const std::string& MTPushDidLoginNotification = *new std::string("MTPushDidLoginNotification");

class MTPushClient {
public:
    // resCode 0 = success.
    using TagsCompletion =
        std::function<void(int64_t resCode, const std::set<std::string>& tags, int64_t seq)>;
    using RegistrationIdCompletion =
        std::function<void(int resCode, const std::optional<std::string>& registrationId)>;
    using LanguageCompletion = std::function<void(int resCode, const std::optional<std::string>& error)>;

    virtual ~MTPushClient() = default;

    // The installed one; by default a SimulatedMTPushClient.
    static MTPushClient& shared();
    static void install(std::shared_ptr<MTPushClient> client);

    virtual void registerForRemoteNotificationTypes(unsigned types) = 0;
    virtual void setupWithOption(const Json& launchOptions, const std::string& appKey,
                                 const std::string& channel, bool apsForProduction,
                                 const std::string& advertisingIdentifier) = 0;
    virtual void resetBadge() = 0;
    virtual void registerDeviceToken(const NSData& token) = 0;
    virtual void addTags(const std::set<std::string>& tags, TagsCompletion completion, int64_t seq) = 0;
    virtual void deleteTags(const std::set<std::string>& tags, TagsCompletion completion, int64_t seq) = 0;
    virtual void cleanTags(TagsCompletion completion, int64_t seq) = 0;
    virtual void getAllTags(TagsCompletion completion, int64_t seq) = 0;
    virtual std::set<std::string> filterValidTags(const std::set<std::string>& tags) = 0;
    virtual void registrationIDCompletionHandler(RegistrationIdCompletion completion) = 0;
    virtual void setUserLanguage(const std::string& language, LanguageCompletion completion) = 0;
};

// Talks to no service. Tags are kept in memory; completions arrive on the main queue, as the client
// delivers them on a queue of its own. Without setup (or without a device token) the service calls
// fail with codes of the client's own. Every call is journaled.
class SimulatedMTPushClient : public MTPushClient {
public:
    // A tag is valid when it is not empty and at most this many bytes long.
    static constexpr size_t kMaxTagLength = 40;
    static constexpr int kNotSetUp = 1011;
    static constexpr int kNoToken = 1012;

    void registerForRemoteNotificationTypes(unsigned types) override;
    void setupWithOption(const Json& launchOptions, const std::string& appKey, const std::string& channel,
                         bool apsForProduction, const std::string& advertisingIdentifier) override;
    void resetBadge() override;
    void registerDeviceToken(const NSData& token) override;
    void addTags(const std::set<std::string>& tags, TagsCompletion completion, int64_t seq) override;
    void deleteTags(const std::set<std::string>& tags, TagsCompletion completion, int64_t seq) override;
    void cleanTags(TagsCompletion completion, int64_t seq) override;
    void getAllTags(TagsCompletion completion, int64_t seq) override;
    std::set<std::string> filterValidTags(const std::set<std::string>& tags) override;
    void registrationIDCompletionHandler(RegistrationIdCompletion completion) override;
    void setUserLanguage(const std::string& language, LanguageCompletion completion) override;

    // Driver.
    // Posts the custom-message notification with message as its "message".
    void receiveCustomMessage(const Json& message);
    // Posts the login notification.
    void logIn();
    // The next service call (tags, registration id, language) answers this code.
    void failNextCall(int resCode);
    // Lines such as "setup appKey channel production=1 idfa=", "addTags a,b seq=3", ...
    const CallJournal& journal() const { return journal_; }
    std::set<std::string> tags() const;
    std::optional<std::string> language() const;
    std::optional<NSData> deviceToken() const;

private:
    // The code a service call answers now: a scripted failure, or the client's own state.
    int serviceCode();
    void answerTags(int64_t code, TagsCompletion completion, int64_t seq);

    mutable std::mutex mutex_;
    bool setUp_ = false;
    std::optional<NSData> token_;
    std::optional<int> nextFailure_;
    std::set<std::string> tags_;
    std::optional<std::string> language_;
    CallJournal journal_;
};

}  // namespace kivo
