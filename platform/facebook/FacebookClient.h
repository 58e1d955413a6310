#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/CallJournal.h"
#include "platform/foundation/Json.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

class UIApplication;

// The Facebook client: its application hooks and settings, app events, the login manager and the
// share dialog.

// What the client raises where it refuses a call (its reason is what()).
class FBSDKException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FBSDKError {
    int64_t code = 0;
    std::string localizedDescription;
    Json userInfo = Json::object();

    // As "%@" writes an error: Error Domain=com.facebook.sdk.core Code=<code> "<localized description>".
    std::string description() const;
};

enum class FBSDKLoginTracking { Enabled, Limited };

struct FBSDKLoginConfiguration {
    std::vector<std::string> permissions;
    FBSDKLoginTracking tracking = FBSDKLoginTracking::Enabled;
    std::string nonce;
};

struct FBSDKAccessToken {
    std::optional<std::string> tokenString;
    std::optional<std::string> userID;
};

struct FBSDKAuthenticationToken {
    std::optional<std::string> tokenString;
    std::string nonce;
};

struct FBSDKLoginManagerLoginResult {
    std::optional<FBSDKAccessToken> token;
    std::optional<FBSDKAuthenticationToken> authenticationToken;
    bool isCancelled = false;
};

using FBSDKLoginManagerLoginResultBlock = std::function<void(
    const std::optional<FBSDKLoginManagerLoginResult>& result, const std::optional<FBSDKError>& error)>;

// One login at a time on the client's shared state; a new manager is cheap.
class FBSDKLoginManager {
public:
    // Drops the client's current login.
    void logOut();
    // Shows the login over viewController; completion runs on the client's thread.
    void logInFromViewController(const std::shared_ptr<UIViewController>& viewController,
                                 const FBSDKLoginConfiguration& configuration,
                                 FBSDKLoginManagerLoginResultBlock completion);
};

struct FBSDKSharePhoto {
    UIImage image;
    bool isUserGenerated = false;
};

struct FBSDKShareLinkContent {
    std::optional<std::string> contentURL;
    std::optional<std::string> quote;
};

struct FBSDKSharePhotoContent {
    std::vector<FBSDKSharePhoto> photos;
};

using FBSDKSharingContent = std::variant<FBSDKShareLinkContent, FBSDKSharePhotoContent>;

enum class FBSDKShareDialogMode { Automatic, Native, ShareSheet, Browser, Web, FeedBrowser, FeedWeb };

class FBSDKShareDialog;

class FBSDKSharingDelegate {
public:
    virtual ~FBSDKSharingDelegate() = default;
    virtual void sharer_didCompleteWithResults(const std::shared_ptr<FBSDKShareDialog>& sharer,
                                               const Json& results) = 0;
    virtual void sharer_didFailWithError(const std::shared_ptr<FBSDKShareDialog>& sharer,
                                         const FBSDKError& error) = 0;
    virtual void sharerDidCancel(const std::shared_ptr<FBSDKShareDialog>& sharer) = 0;
};

// The share dialog over a view controller; its delegate is held weakly and hears one outcome on
// the client's thread. Showing an Automatic dialog settles its mode.
class FBSDKShareDialog : public std::enable_shared_from_this<FBSDKShareDialog> {
public:
    static std::shared_ptr<FBSDKShareDialog> dialogWithViewController(
        std::shared_ptr<UIViewController> viewController, FBSDKSharingContent content,
        std::weak_ptr<FBSDKSharingDelegate> delegate);

    FBSDKShareDialogMode mode() const;
    void setMode(FBSDKShareDialogMode mode);
    const FBSDKSharingContent& shareContent() const { return content_; }
    std::shared_ptr<UIViewController> fromViewController() const { return viewController_; }
    bool canShow() const;
    bool show();

    // Called by the client.
    void completeWithResults(const Json& results);
    void failWithError(const FBSDKError& error);
    void cancel();

    FBSDKShareDialog(std::shared_ptr<UIViewController> viewController, FBSDKSharingContent content,
                     std::weak_ptr<FBSDKSharingDelegate> delegate)
        : viewController_(std::move(viewController)),
          content_(std::move(content)),
          delegate_(std::move(delegate)) {}

private:
    std::shared_ptr<FBSDKSharingDelegate> delegate() const;

    const std::shared_ptr<UIViewController> viewController_;
    const FBSDKSharingContent content_;
    mutable std::mutex mutex_;
    std::weak_ptr<FBSDKSharingDelegate> delegate_;
    FBSDKShareDialogMode mode_ = FBSDKShareDialogMode::Automatic;
};

// The client library behind the classes above.
class FacebookClient {
public:
    virtual ~FacebookClient() = default;

    // The installed one; by default a SimulatedFacebookClient.
    static FacebookClient& shared();
    // Makes client the shared one; the previous one stays alive.
    static void install(std::shared_ptr<FacebookClient> client);

    // The application delegate's hooks.
    virtual bool application_didFinishLaunchingWithOptions(UIApplication* application,
                                                           const Json& launchOptions) = 0;
    // May raise FBSDKException.
    virtual bool application_openURL_options(UIApplication* application, const std::string& url,
                                             const Json& options) = 0;

    virtual void setAdvertiserTrackingEnabled(bool enabled) = 0;
    virtual void setAutoLogAppEventsEnabled(bool enabled) = 0;
    virtual void setAdvertiserIDCollectionEnabled(bool enabled) = 0;

    // App events; the two logs may raise FBSDKException.
    virtual void activateApp() = 0;
    virtual void logPurchase(double amount, const std::string& currency, const Json& parameters) = 0;
    virtual void logEvent(const std::string& name, const Json& parameters) = 0;

    virtual void logOut() = 0;
    virtual void logIn(const std::shared_ptr<UIViewController>& viewController,
                       const FBSDKLoginConfiguration& configuration,
                       FBSDKLoginManagerLoginResultBlock completion) = 0;

    virtual bool canShow(const FBSDKShareDialog& dialog) = 0;
    virtual bool show(const std::shared_ptr<FBSDKShareDialog>& dialog) = 0;

    // The application's URL-scheme query ("fbapi://", "fb-messenger-share-api://"): whether an
    // installed app opens the URL.
    virtual bool canOpenURL(const std::string& url) = 0;
};

// Talks to no service. Its player and device come from the bundle's "Facebook.plist":
// "AccessToken", "AuthenticationToken", "UserID", "Outcome" ("success", "cancel" or "error"),
// "FacebookAppInstalled", "MessengerInstalled" (booleans), "ShareOutcome" ("completed",
// "cancelled" or "failed"); without the file a sample player who logs in and shares. Logins and
// shares complete on the main queue, unless a test holds them and completes them itself on a
// thread of its choice. Every call is journaled, without tokens.
class SimulatedFacebookClient : public FacebookClient {
public:
    struct Settings {
        std::string accessToken = "EAAPaliskDemoAccessToken0001";
        std::string authenticationToken = "eyJhbGciOiJSUzI1NiJ9.palisk-demo.auth";
        std::string userID = "10000000000000001";
        std::string outcome = "success";
        bool facebookAppInstalled = true;
        bool messengerInstalled = true;
        std::string shareOutcome = "completed";
    };
    // The bundle's settings, read at each call.
    static Settings bundleSettings();

    bool application_didFinishLaunchingWithOptions(UIApplication* application,
                                                   const Json& launchOptions) override;
    bool application_openURL_options(UIApplication* application, const std::string& url,
                                     const Json& options) override;
    void setAdvertiserTrackingEnabled(bool enabled) override;
    void setAutoLogAppEventsEnabled(bool enabled) override;
    void setAdvertiserIDCollectionEnabled(bool enabled) override;
    void activateApp() override;
    void logPurchase(double amount, const std::string& currency, const Json& parameters) override;
    void logEvent(const std::string& name, const Json& parameters) override;
    void logOut() override;
    void logIn(const std::shared_ptr<UIViewController>& viewController,
               const FBSDKLoginConfiguration& configuration,
               FBSDKLoginManagerLoginResultBlock completion) override;
    bool canShow(const FBSDKShareDialog& dialog) override;
    bool show(const std::shared_ptr<FBSDKShareDialog>& dialog) override;
    bool canOpenURL(const std::string& url) override;

    // Driver.
    // While held, logins and shown dialogs wait for the calls below.
    void setHoldRequests(bool hold);
    size_t pendingLoginCount() const;
    // Completes the oldest held login on the calling thread; false when none waits.
    bool completeLogin(const std::optional<FBSDKLoginManagerLoginResult>& result,
                       const std::optional<FBSDKError>& error = std::nullopt);
    // The oldest held dialog, taken from the list; its outcome is the test's to call.
    std::shared_ptr<FBSDKShareDialog> takePendingDialog();
    size_t pendingDialogCount() const;
    // Overrides the bundle's installed apps (nothing: the bundle's).
    void setInstalled(std::optional<bool> facebookApp, std::optional<bool> messenger);
    // Whether dialogs can be shown (true by default).
    void setCanShowDialogs(bool canShow);
    // The mode an Automatic dialog takes when shown (Native by default).
    void setAutomaticModeResolvesTo(FBSDKShareDialogMode mode);
    // The next event log or open-URL hook raises an exception with this reason.
    void raiseOnNextCall(std::string reason);

    // The login result and error the settings give.
    static std::pair<std::optional<FBSDKLoginManagerLoginResult>, std::optional<FBSDKError>> loginOutcome(
        const Settings& settings, const std::string& nonce);

    const CallJournal& journal() const { return journal_; }

private:
    void raiseIfScripted();
    bool showable(const FBSDKShareDialog& dialog) const;

    mutable std::mutex mutex_;
    bool hold_ = false;
    bool canShowDialogs_ = true;
    FBSDKShareDialogMode automaticMode_ = FBSDKShareDialogMode::Native;
    std::optional<bool> facebookInstalled_;
    std::optional<bool> messengerInstalled_;
    std::optional<std::string> raise_;
    std::vector<FBSDKLoginManagerLoginResultBlock> pendingLogins_;
    std::vector<std::shared_ptr<FBSDKShareDialog>> pendingDialogs_;
    CallJournal journal_{"Facebook"};
};

}  // namespace kivo
