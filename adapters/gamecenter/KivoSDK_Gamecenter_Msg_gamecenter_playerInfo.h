#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/routing/KivoSDK_MsgSubDealer_Protocol.h"
#include "platform/gamekit/GameKit.h"

// gamecenter/userInfo: the local player's identity-verification signature, {"publicKeyUrl",
// "gc_timestamp", "signature", "salt", "playerID", "bundleID"}, after signing the player in when
// needed. Every request is answered once with its own signature; requests made while the player
// signs in all wait for that sign-in.
class KivoSDK_Gamecenter_Msg_gamecenter_playerInfo
    : public KivoSDK_MsgSubDealer_Protocol,
      public std::enable_shared_from_this<KivoSDK_Gamecenter_Msg_gamecenter_playerInfo> {
public:
    std::string p_getMainOrderStr() override { return "gamecenter"; }
    std::string p_getSubOrderStr() override { return "userInfo"; }
    // The arguments are ignored.
    void p_dealMsgWithSubOrder(const kivo::OptText& subOrder, const kivo::OptText& msg,
                               const kivo::CommiterPtr& commiter) override;

    // The framework is present and the system is 4.1 or later.
    static bool isGameCenterAvailable();
    // The answer for a signature, without the values the platform did not give.
    static kivo::Json answerFor(const kivo::GKIdentityVerificationSignature& signature,
                                const kivo::OptText& playerID, const kivo::OptText& bundleID);

    static constexpr int kUnavailableCode = 40001;
    static constexpr int kFailCode = 40002;
    static constexpr const char* kUnavailableText = "第三方服务商不支持登录功能（或者低版本不支持登录功能）";

private:
    void verifyLocalAuthenticated(const kivo::CommiterPtr& commiter);
    void verifyLocalGKPlayer(const kivo::CommiterPtr& commiter);
    void onAuthenticate(const std::shared_ptr<kivo::UIViewController>& viewController,
                        const std::optional<kivo::GKError>& error);
    // The one answer of a request whose waiting has ended.
    static void getGameCenterPlayInfoFail(const kivo::CommiterPtr& commiter, int code,
                                          const std::string& failMsg);
    static void getGameCenterPlayInfoSuc(const kivo::CommiterPtr& commiter, const std::string& answer);
    // The requests waiting for the sign-in, removed so that each answers once.
    std::vector<kivo::CommiterPtr> takeWaiting();

    // Requests arrive on the routing thread; the platform calls back on its own.
    std::mutex mutex_;
    std::vector<kivo::CommiterPtr> o_commiters_;
};
