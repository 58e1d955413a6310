/*
 * Runs Sign in with Apple for one message and returns the identity token and user id as JSON.
 * loginWithAppleID stores the controller with its reply object in pending_ and starts the request;
 * the platform later calls one of the two completion methods, which takes the reply object out
 * again and answers. The controller's address is the key that ties a completion to its request,
 * and mutex_ guards the map.
 */
#include "adapters/apple/KivoSDK_AppleLogin_Msg_apple_userInfo.h"

#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/Utf8.h"

using kivo::ASAuthorization;
using kivo::ASAuthorizationController;
using kivo::ASAuthorizationError;
using kivo::Json;
using kivo::OptText;

void KivoSDK_AppleLogin_Msg_apple_userInfo::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                  const kivo::CommiterPtr& commiter) {
    loginWithAppleID(commiter);
}

void KivoSDK_AppleLogin_Msg_apple_userInfo::loginWithAppleID(const kivo::CommiterPtr& commiter) {
    kivo::ASAuthorizationAppleIDProvider provider;
    kivo::ASAuthorizationAppleIDRequest request = provider.createRequest();
    request.setRequestedScopes({kivo::ASAuthorizationScopeFullName, kivo::ASAuthorizationScopeEmail});
    auto controller = ASAuthorizationController::initWithAuthorizationRequests({request});
    // The handler owns the controller through pending_, so a strong reference back would keep both
    // alive in a cycle.
    controller->setDelegate(weak_from_this());
    controller->setPresentationContextProvider(weak_from_this());
    {
        std::lock_guard lock(mutex_);
        // Stored before performRequests, since a completion finds its reply object only through
        // this entry. The entry also keeps the controller alive, so its address cannot be reused
        // as a key meanwhile.
        pending_[controller.get()] = {controller, commiter};
    }
    controller->performRequests();
}

kivo::CommiterPtr KivoSDK_AppleLogin_Msg_apple_userInfo::takeCommiter(
    const ASAuthorizationController* controller) {
    // Find and erase happen under one lock, so a second completion of the same controller gets
    // null and sends nothing. The caller replies after the lock is released.
    std::lock_guard lock(mutex_);
    auto it = pending_.find(controller);
    if (it == pending_.end()) return nullptr;
    kivo::CommiterPtr commiter = it->second.second;
    pending_.erase(it);
    return commiter;
}

std::shared_ptr<kivo::UIWindow>
KivoSDK_AppleLogin_Msg_apple_userInfo::presentationAnchorForAuthorizationController(
    const std::shared_ptr<ASAuthorizationController>&) {
    return KivoSDK_ViewTool::getAppWindow();
}

void KivoSDK_AppleLogin_Msg_apple_userInfo::authorizationController_didCompleteWithAuthorization(
    const std::shared_ptr<ASAuthorizationController>& controller, const ASAuthorization& authorization) {
    kivo::CommiterPtr commiter = takeCommiter(controller.get());
    if (!commiter) return;
    const auto& credential = authorization.credential;
    // The reply object has already left the map, so this branch has to answer or the request would
    // stay without a reply.
    if (credential.kind != kivo::ASAuthorizationCredential::Kind::AppleID) {
        commiter->commitFail(kFailCode, std::string("获取苹果用户信息失败"));
        return;
    }
    OptText identityToken;
    // Bytes that are not valid UTF-8 count as a missing token, as they cannot go into the JSON
    // text; the user id is still sent.
    if (credential.identityToken && kivo::isValidUtf8(*credential.identityToken))
        identityToken = credential.identityToken;
    Json answer = {{"identityToken", KivoSDK_Tool::isEntiyWithKey(identityToken)},
                   {"userID", KivoSDK_Tool::isEntiyWithKey(credential.user)}};
    commiter->commitCallbackMsg(KivoSDK_Tool::getJsonStrWithDic(answer));
}

void KivoSDK_AppleLogin_Msg_apple_userInfo::authorizationController_didCompleteWithError(
    const std::shared_ptr<ASAuthorizationController>& controller, const ASAuthorizationError& error) {
    kivo::CommiterPtr commiter = takeCommiter(controller.get());
    if (!commiter) return;
    // A code without a text of its own still fails the request, with kFailCode and an empty
    // message.
    commiter->commitFail(kFailCode, errorText(error.code));
}

std::string KivoSDK_AppleLogin_Msg_apple_userInfo::errorText(int64_t code) {
    switch (code) {
        case kivo::ASAuthorizationErrorUnknown:
            return "授权请求失败未知原因";
        case kivo::ASAuthorizationErrorCanceled:
            return "用户取消了授权请求";
        case kivo::ASAuthorizationErrorInvalidResponse:
            return "授权请求响应无效";
        case kivo::ASAuthorizationErrorNotHandled:
            return "未能处理授权请求";
        case kivo::ASAuthorizationErrorFailed:
            return "授权请求失败";
        default:
            return "";
    }
}
