#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "platform/authservices/AuthenticationServices.h"

// apple/userInfo: signs the player in with Apple and answers {"identityToken", "userID"}.
// Each request keeps its own reply object, so overlapping requests each get their own answer.
class KivoSDK_AppleLogin_Msg_apple_userInfo
    : public KivoSDK_MsgSubDealer_Protocol,
      public kivo::ASAuthorizationControllerDelegate,
      public kivo::ASAuthorizationControllerPresentationContextProviding,
      public std::enable_shared_from_this<KivoSDK_AppleLogin_Msg_apple_userInfo> {
public:
    std::string p_getMainOrderStr() override { return "apple"; }
    std::string p_getSubOrderStr() override { return "userInfo"; }
    // The arguments are ignored.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;

    std::shared_ptr<kivo::UIWindow> presentationAnchorForAuthorizationController(
        const std::shared_ptr<kivo::ASAuthorizationController>& controller) override;
    void authorizationController_didCompleteWithAuthorization(
        const std::shared_ptr<kivo::ASAuthorizationController>& controller,
        const kivo::ASAuthorization& authorization) override;
    void authorizationController_didCompleteWithError(
        const std::shared_ptr<kivo::ASAuthorizationController>& controller,
        const kivo::ASAuthorizationError& error) override;

    // The failure text of a platform error code ("" for codes outside 1000-1004).
    static std::string errorText(int64_t code);

    static constexpr int kFailCode = 40102;

private:
    void loginWithAppleID(const kivo::CommiterPtr& commiter);
    // The reply object of the controller's request, removed so that it answers once.
    kivo::CommiterPtr takeCommiter(const kivo::ASAuthorizationController* controller);

    // Requests are made on the routing thread and completed on the platform's.
    std::mutex mutex_;
    std::map<const kivo::ASAuthorizationController*,
             std::pair<std::shared_ptr<kivo::ASAuthorizationController>, kivo::CommiterPtr>>
        pending_;
};
