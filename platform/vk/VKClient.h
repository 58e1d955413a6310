#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/CallJournal.h"
#include "platform/foundation/RecordList.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

// The VK social network's client: start with an application id, sessions and authorisation for
// a list of permission scopes, open URLs coming back from the VK app, and the share dialog.

// Permission scopes.
inline const std::string& VKScopeFriends = *new std::string("friends");
inline const std::string& VKScopeWall = *new std::string("wall");
inline const std::string& VKScopePhotos = *new std::string("photos");
// Lets the token be used over plain HTTP.
inline const std::string& VKScopeNoHttps = *new std::string("nohttps");
inline const std::string& VKScopeEmail = *new std::string("email");
inline const std::string& VKScopeDocs = *new std::string("docs");

// Where an authorisation or a session stands.
enum class VKAuthorizationState : uint64_t {
    Unknown = 0,
    Initialized = 1,  // the client is started, no session
    Pending = 2,      // an authorisation is under way
    External = 3,     // the VK app was opened to authorise
    WebView = 4,      // the client's own web page authorises
    Authorized = 5,
    Error = 6,
};

struct VKAccessToken {
    std::string accessToken;
    std::optional<std::string> userId;
};

struct VKError {
    int64_t code = 0;
    std::string description;
};

struct VKAuthorizationResult {
    VKAuthorizationState state = VKAuthorizationState::Unknown;
    std::optional<VKAccessToken> token;
    std::optional<VKError> error;
};

// Hears the outcome of authorisations; on the thread the client reports on.
class VKClientDelegate {
public:
    virtual ~VKClientDelegate() = default;
    virtual void vkAccessAuthorizationFinished(const VKAuthorizationResult& result) = 0;
    virtual void vkUserAuthorizationFailed() = 0;
};

// Shows the client's screens for it.
class VKClientUIDelegate {
public:
    virtual ~VKClientUIDelegate() = default;
    virtual void vkShouldPresentViewController(const std::shared_ptr<UIViewController>& controller) = 0;
    virtual void vkNeedCaptchaEnter(const VKError& captchaError) = 0;
};

struct VKImageParameters {
    std::string imageType;  // "jpg" or "png"
    double jpegQuality = 0;

    static VKImageParameters jpegWithQuality(double quality) { return {"jpg", quality}; }
};

struct VKUploadImage {
    UIImage image;
    VKImageParameters parameters;
};

struct VKShareLink {
    std::optional<std::string> title;
    std::string url;
};

enum class VKShareDialogResult { Cancelled = 0, Done = 1 };

// The share dialog: a screen the app presents; its completion runs once, on the main thread when
// the player closes it (the driver may finish it on any thread).
class VKShareDialog : public UIViewController {
public:
    using Completion = std::function<void(VKShareDialogResult result)>;

    static std::shared_ptr<VKShareDialog> make();

    std::optional<std::string> text;
    std::vector<VKUploadImage> uploadImages;
    std::optional<VKShareLink> shareLink;

    void setCompletionHandler(Completion completion);
    // Closes the dialog with result; later calls do nothing. Called by the client.
    void finish(VKShareDialogResult result);

    // Being presented tells the client that the dialog is on screen.
    void viewWillLayoutSubviews() override;

private:
    std::mutex mutex_;
    Completion completion_;
    std::atomic<bool> shown_{false};
    std::atomic<bool> finished_{false};
};

class VKClient {
public:
    using SessionCompletion =
        std::function<void(VKAuthorizationState state, const std::optional<VKError>& error)>;

    virtual ~VKClient() = default;

    // The installed one; by default a SimulatedVKClient.
    static VKClient& shared();
    // Makes client the shared one; the previous one stays alive.
    static void install(std::shared_ptr<VKClient> client);

    virtual void initializeWithAppId(const std::string& appId) = 0;
    // Delegates are held weakly; registering the same one again changes nothing.
    virtual void registerDelegate(std::weak_ptr<VKClientDelegate> delegate) = 0;
    virtual void setUiDelegate(std::weak_ptr<VKClientUIDelegate> delegate) = 0;
    virtual void forceLogout() = 0;
    // Resumes a stored session; the completion runs later, on the client's thread.
    virtual void wakeUpSession(const std::vector<std::string>& scopes, SessionCompletion completion) = 0;
    // Authorises through the VK app or the client's web page; the delegates hear the outcome.
    virtual void authorize(const std::vector<std::string>& scopes) = 0;
    virtual std::optional<VKAccessToken> accessToken() const = 0;
    // True when url was the client's.
    virtual bool processOpenURL(const std::string& url,
                                const std::optional<std::string>& sourceApplication) = 0;
    // A share dialog is on screen.
    virtual void shareDialogShown(const std::shared_ptr<VKShareDialog>& dialog) = 0;
};

// Shows nothing and talks to nobody. Every call is journaled (console label "VK"), never with a
// token. By default an authorisation succeeds on the main queue with the identity of the bundle's
// "VK.plist" ("AccessToken", "UserID", "Outcome" "success", "cancel" or "error"), a shown share
// dialog finishes on the main queue with its "ShareOutcome" ("done" or "cancelled"); without the
// file, with a fixed sample identity and "done". Tests may hold authorisations and dialogs and
// finish them on any thread.
class SimulatedVKClient : public VKClient, public std::enable_shared_from_this<SimulatedVKClient> {
public:
    void initializeWithAppId(const std::string& appId) override;
    void registerDelegate(std::weak_ptr<VKClientDelegate> delegate) override;
    void setUiDelegate(std::weak_ptr<VKClientUIDelegate> delegate) override;
    void forceLogout() override;
    void wakeUpSession(const std::vector<std::string>& scopes, SessionCompletion completion) override;
    void authorize(const std::vector<std::string>& scopes) override;
    std::optional<VKAccessToken> accessToken() const override;
    bool processOpenURL(const std::string& url, const std::optional<std::string>& sourceApplication) override;
    void shareDialogShown(const std::shared_ptr<VKShareDialog>& dialog) override;

    // Driver.
    // A session stored from an earlier run, which wakeUpSession finds unless logged out first.
    void setStoredSession(std::optional<VKAccessToken> token);
    // While held, authorisations wait for the calls below, and dialogs for finishShareDialog.
    void setHoldAuthorizations(bool hold);
    void setHoldShareDialogs(bool hold);
    size_t pendingAuthorizations() const;
    // Each takes the oldest pending authorisation and reports to the delegates on the calling
    // thread; false when none is pending.
    bool finishAuthorization(const VKAuthorizationResult& result);
    bool failAuthorization();
    // Reports to the delegates whether or not an authorisation is pending (a late or stray report).
    void reportResult(const VKAuthorizationResult& result);
    // Asks the UI delegate to present a screen, or to enter a captcha; on the calling thread.
    void requestPresentation(const std::shared_ptr<UIViewController>& controller);
    void requestCaptcha(const VKError& error);
    std::vector<std::shared_ptr<VKShareDialog>> shownDialogs() const;
    // Finishes the oldest held dialog on the calling thread; false when none is held.
    bool finishShareDialog(VKShareDialogResult result);

    const CallJournal& journal() const { return journal_; }

    // What the bundle's file scripts (the sample identity without it).
    struct Script {
        VKAccessToken token;
        std::string outcome;       // "success", "cancel" or "error"
        std::string shareOutcome;  // "done" or "cancelled"
    };
    static Script bundleScript();

private:
    std::vector<std::shared_ptr<VKClientDelegate>> delegates() const;
    void runScripted();

    mutable std::mutex mutex_;
    std::vector<std::weak_ptr<VKClientDelegate>> delegates_;
    std::weak_ptr<VKClientUIDelegate> uiDelegate_;
    std::optional<VKAccessToken> session_;
    std::optional<std::string> appId_;
    bool holdAuthorizations_ = false;
    bool holdDialogs_ = false;
    size_t pendingAuthorizations_ = 0;
    RecordList<std::shared_ptr<VKShareDialog>> shown_;
    std::vector<std::shared_ptr<VKShareDialog>> heldDialogs_;
    CallJournal journal_{"VK"};
};

}  // namespace kivo
