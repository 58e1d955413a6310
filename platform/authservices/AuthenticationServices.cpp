/*
 * Runs sign-in requests against a simulated service. A controller passes itself to the shared
 * service, which notes the call and then either parks the controller or queues an answer on the
 * main queue. The answer comes from a plist in the bundle, while parked controllers are answered
 * by the driver methods. Both ways end in the controller's completeWith methods, which tell its
 * weakly held delegate. Controller and service each have their own mutex, and neither is held
 * while the delegate runs.
 */
#include "platform/authservices/AuthenticationServices.h"

#include "platform/dispatch/MainQueue.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/InstalledService.h"
#include "platform/foundation/PropertyList.h"

namespace kivo {
namespace {

// A missing key and a value that is not a string both give nothing; an empty string is returned as
// it is.
std::optional<std::string> textIn(const Json& dict, const char* key) {
    auto it = dict.find(key);
    if (it == dict.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::shared_ptr<ASAuthorizationController> ASAuthorizationController::initWithAuthorizationRequests(
    std::vector<ASAuthorizationAppleIDRequest> requests) {
    // Shared ownership is required: performRequests and both completeWith methods call
    // shared_from_this, which throws std::bad_weak_ptr on an object no shared_ptr owns.
    return std::make_shared<ASAuthorizationController>(std::move(requests));
}

void ASAuthorizationController::setDelegate(std::weak_ptr<ASAuthorizationControllerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void ASAuthorizationController::setPresentationContextProvider(
    std::weak_ptr<ASAuthorizationControllerPresentationContextProviding> provider) {
    std::lock_guard lock(mutex_);
    provider_ = std::move(provider);
}

// The strong pointer keeps the delegate alive during the caller's use of it. It is null once the
// delegate is gone, and an outcome is then dropped silently.
std::shared_ptr<ASAuthorizationControllerDelegate> ASAuthorizationController::delegate() const {
    std::lock_guard lock(mutex_);
    return delegate_.lock();
}

std::shared_ptr<ASAuthorizationControllerPresentationContextProviding>
ASAuthorizationController::presentationContextProvider() const {
    std::lock_guard lock(mutex_);
    return provider_.lock();
}

void ASAuthorizationController::performRequests() {
    AuthorizationService::shared().perform(shared_from_this());
}

void ASAuthorizationController::completeWithAuthorization(const ASAuthorization& authorization) {
    if (auto d = delegate())
        d->authorizationController_didCompleteWithAuthorization(shared_from_this(), authorization);
}

void ASAuthorizationController::completeWithError(const ASAuthorizationError& error) {
    if (auto d = delegate()) d->authorizationController_didCompleteWithError(shared_from_this(), error);
}

AuthorizationService& AuthorizationService::shared() {
    return InstalledService<AuthorizationService>::global().getOr(
        [] { return std::make_shared<SimulatedAuthorizationService>(); });
}

void AuthorizationService::install(std::shared_ptr<AuthorizationService> service) {
    InstalledService<AuthorizationService>::global().install(std::move(service));
}

void SimulatedAuthorizationService::perform(const std::shared_ptr<ASAuthorizationController>& controller) {
    if (!controller) return;
    Performed record;
    const auto& requests = controller->authorizationRequests();
    record.requestCount = requests.size();
    // Only the first request's scopes are recorded, though requestCount counts them all.
    if (!requests.empty()) record.scopes = requests.front().requestedScopes;
    if (auto provider = controller->presentationContextProvider()) {
        // The provider is asked on the calling thread, before any answer. A missing anchor is only
        // noted and does not stop the request.
        record.hadAnchor = provider->presentationAnchorForAuthorizationController(controller) != nullptr;
    }
    record.thread = std::this_thread::get_id();
    bool hold;
    {
        std::lock_guard lock(mutex_);
        // Recorded whether held or not, so performed() also lists requests that are still pending.
        performed_.push_back(record);
        hold = hold_;
        if (hold) pending_.push_back(controller);
    }
    if (hold) return;
    Console::log("Sign in with Apple: would show the sign-in sheet");
    // The capture keeps the controller alive until the main queue runs this. The plist is read at
    // that point, afresh for each request.
    MainQueue::shared().async([controller] {
        auto outcome = bundleOutcome();
        if (auto* authorization = std::get_if<ASAuthorization>(&outcome)) {
            controller->completeWithAuthorization(*authorization);
        } else {
            controller->completeWithError(std::get<ASAuthorizationError>(outcome));
        }
    });
}

// Turning the hold off does not answer what is already pending.
void SimulatedAuthorizationService::setHoldRequests(bool hold) {
    std::lock_guard lock(mutex_);
    hold_ = hold;
}

size_t SimulatedAuthorizationService::pendingCount() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
}

// Erasing moves later entries down: with three pending, taking index 0 makes the old index 1 the
// new 0. To drain the list, keep taking 0.
std::shared_ptr<ASAuthorizationController> SimulatedAuthorizationService::takePending(size_t index) {
    std::lock_guard lock(mutex_);
    if (index >= pending_.size()) return nullptr;
    auto controller = pending_[index];
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
    return controller;
}

// The controller leaves the list before its delegate is told, so a parked request is answered
// once. The delegate runs on the calling thread here, not through the main queue.
bool SimulatedAuthorizationService::completePending(size_t index, const ASAuthorization& authorization) {
    auto controller = takePending(index);
    if (!controller) return false;
    controller->completeWithAuthorization(authorization);
    return true;
}

bool SimulatedAuthorizationService::failPending(size_t index, int64_t code) {
    auto controller = takePending(index);
    if (!controller) return false;
    controller->completeWithError(
        ASAuthorizationError{code, "simulated authorization error " + std::to_string(code)});
    return true;
}

std::vector<SimulatedAuthorizationService::Performed> SimulatedAuthorizationService::performed() const {
    std::lock_guard lock(mutex_);
    return performed_;
}

// Checks run in order: no readable dictionary gives an error, then a nonzero integer ErrorCode,
// then the credential. An ErrorCode of 7 beside an IdentityToken therefore still fails with 7,
// while 0 or a text value is ignored.
std::variant<ASAuthorization, ASAuthorizationError> SimulatedAuthorizationService::bundleOutcome() {
    std::optional<Json> settings;
    if (auto path = Bundle::pathForResource("SignInWithApple", "plist"))
        settings = readPropertyListFile(*path);
    if (!settings || !settings->is_object()) {
        Console::log("Sign in with Apple: no SignInWithApple.plist in the bundle, the request fails");
        return ASAuthorizationError{ASAuthorizationErrorUnknown, "no identity in the bundle"};
    }
    if (auto it = settings->find("ErrorCode"); it != settings->end() && it->is_number_integer()) {
        const int64_t code = it->get<int64_t>();
        if (code != 0) return ASAuthorizationError{code, "scripted in SignInWithApple.plist"};
    }
    ASAuthorization authorization;
    // A missing CredentialKind compares unequal, so it takes the identity-token path below, as
    // does any other text.
    if (textIn(*settings, "CredentialKind") == "password") {
        authorization.credential.kind = ASAuthorizationCredential::Kind::Password;
        authorization.credential.user = textIn(*settings, "UserID");
        return authorization;
    }
    // A missing key leaves its field unset; the request still succeeds, which lets a bundle script
    // an authorization without a token.
    authorization.credential.identityToken = textIn(*settings, "IdentityToken");
    authorization.credential.user = textIn(*settings, "UserID");
    authorization.credential.authorizationCode = textIn(*settings, "AuthorizationCode");
    return authorization;
}

}  // namespace kivo
