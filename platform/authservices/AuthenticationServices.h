#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/foundation/RecordList.h"
#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

// Sign in with Apple: an Apple ID request, the controller that performs it and the service that
// answers it.

inline const std::string& ASAuthorizationScopeFullName = *new std::string("full_name");
inline const std::string& ASAuthorizationScopeEmail = *new std::string("email");

// The codes of the service's errors.
enum ASAuthorizationErrorCode : int64_t {
    ASAuthorizationErrorUnknown = 1000,
    ASAuthorizationErrorCanceled = 1001,
    ASAuthorizationErrorInvalidResponse = 1002,
    ASAuthorizationErrorNotHandled = 1003,
    ASAuthorizationErrorFailed = 1004,
    ASAuthorizationErrorNotInteractive = 1005,
};

struct ASAuthorizationAppleIDRequest {
    std::vector<std::string> requestedScopes;
    void setRequestedScopes(std::vector<std::string> scopes) { requestedScopes = std::move(scopes); }
};

class ASAuthorizationAppleIDProvider {
public:
    ASAuthorizationAppleIDRequest createRequest() const { return {}; }
};

// What a successful authorization hands over. Only an Apple ID credential carries the identity.
struct ASAuthorizationCredential {
    enum class Kind { AppleID, Password };

    Kind kind = Kind::AppleID;
    std::optional<std::string> identityToken;  // bytes, UTF-8 JSON Web Token as the service issues it
    std::optional<std::string> user;           // the stable user identifier
    std::optional<std::string> authorizationCode;
    std::optional<std::string> fullName;
    std::optional<std::string> email;
};

struct ASAuthorization {
    ASAuthorizationCredential credential;
};

struct ASAuthorizationError {
    int64_t code = ASAuthorizationErrorUnknown;
    std::string description;
};

class ASAuthorizationController;

class ASAuthorizationControllerDelegate {
public:
    virtual ~ASAuthorizationControllerDelegate() = default;
    virtual void authorizationController_didCompleteWithAuthorization(
        const std::shared_ptr<ASAuthorizationController>& controller,
        const ASAuthorization& authorization) = 0;
    virtual void authorizationController_didCompleteWithError(
        const std::shared_ptr<ASAuthorizationController>& controller, const ASAuthorizationError& error) = 0;
};

class ASAuthorizationControllerPresentationContextProviding {
public:
    virtual ~ASAuthorizationControllerPresentationContextProviding() = default;
    virtual std::shared_ptr<UIWindow> presentationAnchorForAuthorizationController(
        const std::shared_ptr<ASAuthorizationController>& controller) = 0;
};

// Performs its requests once; its delegate hears the outcome on the thread the service calls
// back on. Delegate and provider are held weakly, as the platform does.
class ASAuthorizationController : public std::enable_shared_from_this<ASAuthorizationController> {
public:
    static std::shared_ptr<ASAuthorizationController> initWithAuthorizationRequests(
        std::vector<ASAuthorizationAppleIDRequest> requests);

    void setDelegate(std::weak_ptr<ASAuthorizationControllerDelegate> delegate);
    void setPresentationContextProvider(
        std::weak_ptr<ASAuthorizationControllerPresentationContextProviding> provider);
    void performRequests();

    const std::vector<ASAuthorizationAppleIDRequest>& authorizationRequests() const { return requests_; }
    std::shared_ptr<ASAuthorizationControllerPresentationContextProviding> presentationContextProvider()
        const;

    // Called by the service.
    void completeWithAuthorization(const ASAuthorization& authorization);
    void completeWithError(const ASAuthorizationError& error);

    explicit ASAuthorizationController(std::vector<ASAuthorizationAppleIDRequest> requests)
        : requests_(std::move(requests)) {}

private:
    std::shared_ptr<ASAuthorizationControllerDelegate> delegate() const;

    const std::vector<ASAuthorizationAppleIDRequest> requests_;
    mutable std::mutex mutex_;
    std::weak_ptr<ASAuthorizationControllerDelegate> delegate_;
    std::weak_ptr<ASAuthorizationControllerPresentationContextProviding> provider_;
};

// The system's authorization service.
class AuthorizationService {
public:
    virtual ~AuthorizationService() = default;

    // The installed one; by default a SimulatedAuthorizationService.
    static AuthorizationService& shared();
    // Makes service the shared one; the previous one stays alive.
    static void install(std::shared_ptr<AuthorizationService> service);

    // Shows the sign-in sheet for the controller's requests and later completes the controller.
    virtual void perform(const std::shared_ptr<ASAuthorizationController>& controller) = 0;
};

// Shows no sheet. Every request is journaled; by default it completes on the main queue with the
// identity in the bundle's "SignInWithApple.plist" ("IdentityToken", "UserID", and optionally
// "CredentialKind" "password" or "ErrorCode" to fail with that code). Tests can hold requests and
// complete each one themselves, on any thread.
class SimulatedAuthorizationService : public AuthorizationService {
public:
    struct Performed {
        std::vector<std::string> scopes;  // of the first request
        size_t requestCount = 0;
        bool hadAnchor = false;  // the provider gave a window to present over
        std::thread::id thread;
    };

    void perform(const std::shared_ptr<ASAuthorizationController>& controller) override;

    // While held, requests wait for completePending / failPending.
    void setHoldRequests(bool hold);
    size_t pendingCount() const;
    // Completes the pending request at index (oldest first) on the calling thread; false when there
    // is none.
    bool completePending(size_t index, const ASAuthorization& authorization);
    bool failPending(size_t index, int64_t code);

    std::vector<Performed> performed() const;

    // The outcome the bundle's file gives.
    static std::variant<ASAuthorization, ASAuthorizationError> bundleOutcome();

private:
    std::shared_ptr<ASAuthorizationController> takePending(size_t index);

    mutable std::mutex mutex_;
    bool hold_ = false;
    std::vector<std::shared_ptr<ASAuthorizationController>> pending_;
    RecordList<Performed> performed_;
};

}  // namespace kivo
