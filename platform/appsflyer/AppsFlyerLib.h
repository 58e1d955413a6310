#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/CallJournal.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RecordList.h"
#include "platform/uikit/UIApplication.h"

namespace kivo {

// The AppsFlyer attribution client: developer key and App Store id, the wait for the tracking
// answer, start with completion, events with completion, its own user id, opened URLs and
// universal links, and the attribution and deep-link callbacks.

struct AppsFlyerError {
    int64_t code = 0;
    std::string domain;
    std::string message;
    std::optional<Json> userInfo;  // an object, when the error has one

    // The error as the platform describes one: Error Domain=<domain> Code=<code> "<message>".
    std::string description() const;
};

// What the client raises when it is misused.
class AppsFlyerException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class AFSDKDeepLinkResultStatus : uint64_t { NotFound = 0, Found = 1, Failure = 2 };

struct AppsFlyerDeepLink {
    Json clickEvent = Json::object();
    bool isDeferred = false;
    std::optional<std::string> deeplinkValue;
};

struct AppsFlyerDeepLinkResult {
    AFSDKDeepLinkResultStatus status = AFSDKDeepLinkResultStatus::NotFound;
    std::optional<AppsFlyerError> error;
    std::optional<AppsFlyerDeepLink> deepLink;
};

// Install attribution, on a thread of the client's own.
class AppsFlyerLibDelegate {
public:
    virtual ~AppsFlyerLibDelegate() = default;
    virtual void onConversionDataSuccess(const Json& conversionInfo) = 0;
    virtual void onConversionDataFail(const AppsFlyerError& error) = 0;
    virtual void onAppOpenAttribution(const Json& attributionData) = 0;
    virtual void onAppOpenAttributionFailure(const AppsFlyerError& error) = 0;
};

// Deep-link resolution, on a thread of the client's own.
class AppsFlyerDeepLinkDelegate {
public:
    virtual ~AppsFlyerDeepLinkDelegate() = default;
    virtual void didResolveDeepLink(const AppsFlyerDeepLinkResult& result) = 0;
};

class AppsFlyerLib {
public:
    // The result dictionary and the error of a start or an event; the error is set on failure.
    using Completion = std::function<void(const std::optional<Json>& dictionary,
                                          const std::optional<AppsFlyerError>& error)>;

    virtual ~AppsFlyerLib() = default;

    // The installed one; by default a SimulatedAppsFlyer.
    static AppsFlyerLib& shared();
    // Makes client the shared one; the previous one stays alive.
    static void install(std::shared_ptr<AppsFlyerLib> client);

    virtual void setIsDebug(bool debug) = 0;
    virtual void waitForATTUserAuthorizationWithTimeoutInterval(double seconds) = 0;
    virtual void setAppsFlyerDevKey(const std::string& devKey) = 0;
    virtual void setAppleAppID(const std::string& appId) = 0;
    // Held weakly.
    virtual void setDelegate(std::weak_ptr<AppsFlyerLibDelegate> delegate) = 0;
    virtual void setDeepLinkDelegate(std::weak_ptr<AppsFlyerDeepLinkDelegate> delegate) = 0;
    // The completion runs on a thread of the client's own.
    virtual void startWithCompletionHandler(Completion completion) = 0;
    virtual void handleOpenUrl(const std::string& url, const Json& options) = 0;
    virtual void continueUserActivity(const NSUserActivity& activity,
                                      const UserActivityRestorationHandler& restorationHandler) = 0;
    // May raise AppsFlyerException; the completion runs on a thread of the client's own.
    virtual void logEventWithEventName(const std::string& name, const Json& values,
                                       Completion completion) = 0;
    virtual std::string getAppsFlyerUID() = 0;
};

// Talks to no service. Its start succeeds; after it, the bundle's AppsFlyer.plist
// "ConversionData" dictionary, when there is one, arrives as conversion data. An opened URL or
// universal link whose query holds "deep_link_value" resolves as a found, direct deep link whose
// click event is the query's parameters; any other resolves as not found. Events succeed. Tests
// script failures, hold the start, choose the thread callbacks come on and read the journal.
class SimulatedAppsFlyer : public AppsFlyerLib {
public:
    // Runs one callback to the app; by default on a serial thread of the client's own.
    using Deliverer = std::function<void(std::function<void()>)>;
    static Deliverer immediately();               // on the thread of the app's call
    static Deliverer onThread(std::string name);  // a serial thread of the client's own

    struct Event {
        std::string name;
        Json values;
    };

    SimulatedAppsFlyer();

    void setIsDebug(bool debug) override;
    void waitForATTUserAuthorizationWithTimeoutInterval(double seconds) override;
    void setAppsFlyerDevKey(const std::string& devKey) override;
    void setAppleAppID(const std::string& appId) override;
    void setDelegate(std::weak_ptr<AppsFlyerLibDelegate> delegate) override;
    void setDeepLinkDelegate(std::weak_ptr<AppsFlyerDeepLinkDelegate> delegate) override;
    void startWithCompletionHandler(Completion completion) override;
    void handleOpenUrl(const std::string& url, const Json& options) override;
    void continueUserActivity(const NSUserActivity& activity,
                              const UserActivityRestorationHandler& restorationHandler) override;
    void logEventWithEventName(const std::string& name, const Json& values, Completion completion) override;
    std::string getAppsFlyerUID() override;

    // --- driver ---
    void setDeliverer(Deliverer deliverer);
    // The next start completes with error.
    void failNextStart(AppsFlyerError error);
    // While held, starts wait for completeStart.
    void setHoldStart(bool hold);
    // Completes the held starts; false when none is held.
    bool completeStart();
    // The next event completes with error, or raises with reason.
    void failNextEvent(AppsFlyerError error);
    void raiseOnNextEvent(std::string reason);
    // Callbacks to the delegates, through the deliverer; false when that delegate is not set.
    bool deliverConversionData(const Json& conversionInfo);
    bool failConversionData(const AppsFlyerError& error);
    bool deliverAppOpenAttribution(const Json& attributionData);
    bool failAppOpenAttribution(const AppsFlyerError& error);
    bool resolveDeepLink(const AppsFlyerDeepLinkResult& result);

    bool isStarted() const;
    bool isDebug() const;
    std::optional<double> attWaitSeconds() const;
    std::string devKey() const;
    std::string appleAppId() const;
    std::vector<Event> events() const;
    const CallJournal& journal() const { return journal_; }

    // The resolution of an opened address, as described above.
    static AppsFlyerDeepLinkResult resolutionOf(const std::string& url);

private:
    void deliver(std::function<void()> task);
    void finishStart(Completion completion, std::optional<AppsFlyerError> error);
    void resolve(const std::string& url);

    mutable std::mutex mutex_;
    Deliverer deliverer_;
    bool debug_ = true;
    std::optional<double> attWait_;
    std::string devKey_;
    std::string appId_;
    std::weak_ptr<AppsFlyerLibDelegate> delegate_;
    std::weak_ptr<AppsFlyerDeepLinkDelegate> deepLinkDelegate_;
    bool started_ = false;
    bool holdStart_ = false;
    std::vector<Completion> heldStarts_;
    std::optional<AppsFlyerError> startFailure_;
    std::optional<AppsFlyerError> eventFailure_;
    std::optional<std::string> eventRaise_;
    RecordList<Event> events_;
    const std::string uid_;
    CallJournal journal_{"AppsFlyer"};
};

}  // namespace kivo
