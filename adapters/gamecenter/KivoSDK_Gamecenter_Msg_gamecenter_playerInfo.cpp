#include "adapters/gamecenter/KivoSDK_Gamecenter_Msg_gamecenter_playerInfo.h"

#include <atomic>
#include <charconv>
#include <utility>

#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_Encrypt.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "core/tools/KivoSDK_Tool_SysInfo.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/network/TelephonyNetworkInfo.h"

using kivo::CommiterPtr;
using kivo::GKError;
using kivo::GKLocalPlayer;
using kivo::Json;
using kivo::OptText;

namespace {

// Compares dotted versions part by part as numbers ("10.0" is above "4.1"); a missing part is 0.
int compareVersions(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size()) {
        long x = 0, y = 0;
        if (i < a.size()) {
            auto r = std::from_chars(a.data() + i, a.data() + a.size(), x);
            i = static_cast<size_t>(r.ptr - a.data());
            while (i < a.size() && a[i] != '.') ++i;
            if (i < a.size()) ++i;
        }
        if (j < b.size()) {
            auto r = std::from_chars(b.data() + j, b.data() + b.size(), y);
            j = static_cast<size_t>(r.ptr - b.data());
            while (j < b.size() && b[j] != '.') ++j;
            if (j < b.size()) ++j;
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

std::optional<Json> base64(const std::optional<std::vector<uint8_t>>& bytes) {
    if (!bytes) return std::nullopt;
    return Json(KivoSDK_Tool_Encrypt::Base64Encode(std::string(bytes->begin(), bytes->end())));
}

std::optional<Json> text(const OptText& value) {
    if (!value) return std::nullopt;
    return Json(*value);
}

}  // namespace

void KivoSDK_Gamecenter_Msg_gamecenter_playerInfo::p_dealMsgWithSubOrder(const OptText&, const OptText&,
                                                                         const CommiterPtr& commiter) {
    if (!isGameCenterAvailable()) {
        commiter->commitFail(kUnavailableCode, std::string(kUnavailableText));
        return;
    }
    verifyLocalAuthenticated(commiter);
}

bool KivoSDK_Gamecenter_Msg_gamecenter_playerInfo::isGameCenterAvailable() {
    // The mobile system's version, which the device profile gives.
    return GKLocalPlayer::classIsPresent() &&
           compareVersions(kivo::CTTelephonyNetworkInfo::systemVersion(), "4.1") >= 0;
}

void KivoSDK_Gamecenter_Msg_gamecenter_playerInfo::verifyLocalAuthenticated(const CommiterPtr& commiter) {
    GKLocalPlayer& player = GKLocalPlayer::localPlayer();
    if (player.isAuthenticated()) {
        verifyLocalGKPlayer(commiter);
        return;
    }
    {
        std::lock_guard lock(mutex_);
        o_commiters_.push_back(commiter);
    }
    std::weak_ptr<KivoSDK_Gamecenter_Msg_gamecenter_playerInfo> weak = weak_from_this();
    player.setAuthenticateHandler(
        [weak](std::shared_ptr<kivo::UIViewController> viewController, std::optional<GKError> error) {
            if (auto self = weak.lock()) self->onAuthenticate(viewController, error);
        });
}

void KivoSDK_Gamecenter_Msg_gamecenter_playerInfo::onAuthenticate(
    const std::shared_ptr<kivo::UIViewController>& viewController, const std::optional<GKError>& error) {
    if (viewController) {
        // The platform calls the handler again once the player has chosen.
        KivoSDK_Tool_GCD::addTaskToMainQueue([viewController] {
            if (auto current = KivoSDK_ViewTool::getCurrentVC())
                current->presentViewController(viewController, true);
        });
        return;
    }
    if (error) {
        const std::string text = error->description();
        for (const CommiterPtr& waiting : takeWaiting()) getGameCenterPlayInfoFail(waiting, kFailCode, text);
        return;
    }
    for (const CommiterPtr& waiting : takeWaiting()) verifyLocalGKPlayer(waiting);
}

std::vector<CommiterPtr> KivoSDK_Gamecenter_Msg_gamecenter_playerInfo::takeWaiting() {
    std::lock_guard lock(mutex_);
    return std::exchange(o_commiters_, {});
}

void KivoSDK_Gamecenter_Msg_gamecenter_playerInfo::verifyLocalGKPlayer(const CommiterPtr& commiter) {
    // A platform that reports one signature twice still answers the request once.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    GKLocalPlayer::localPlayer().generateIdentityVerificationSignatureWithCompletionHandler(
        [commiter, answered](const kivo::GKIdentityVerificationSignature& signature,
                             const std::optional<GKError>& error) {
            if (answered->exchange(true)) return;
            if (error) {
                getGameCenterPlayInfoFail(commiter, kFailCode, error->description());
                return;
            }
            Json answer = answerFor(signature, GKLocalPlayer::localPlayer().playerID(),
                                    KivoSDK_Tool_SysInfo::getBundleid());
            getGameCenterPlayInfoSuc(commiter, KivoSDK_Tool::getJsonStrWithDic(answer));
        });
}

Json KivoSDK_Gamecenter_Msg_gamecenter_playerInfo::answerFor(
    const kivo::GKIdentityVerificationSignature& signature, const OptText& playerID,
    const OptText& bundleID) {
    return kivo::dictOf({{"publicKeyUrl", text(signature.publicKeyURL)},
                         {"gc_timestamp", Json(std::to_string(signature.timestamp))},
                         {"signature", base64(signature.signature)},
                         {"salt", base64(signature.salt)},
                         {"playerID", text(playerID)},
                         {"bundleID", text(bundleID)}});
}

void KivoSDK_Gamecenter_Msg_gamecenter_playerInfo::getGameCenterPlayInfoFail(const CommiterPtr& commiter,
                                                                             int code,
                                                                             const std::string& failMsg) {
    commiter->commitFail(code, failMsg);
}

void KivoSDK_Gamecenter_Msg_gamecenter_playerInfo::getGameCenterPlayInfoSuc(const CommiterPtr& commiter,
                                                                            const std::string& answer) {
    commiter->commitCallbackMsg(answer);
}
