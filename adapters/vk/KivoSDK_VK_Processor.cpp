/*
 * Drives VK login and sharing on top of one process-wide client. initThirdSDK sets a started flag
 * that logins and shares test first. A login is stored in login_ under mutex_, and whichever path
 * finishes first, be it the session wake-up, the delegate's result or the app-switch watch,
 * removes it through takeLogin and answers it. Later paths then find nothing and stay silent.
 * Shares hold no shared state: their callbacks travel inside the dialog's completion handler.
 */
#include "adapters/vk/KivoSDK_VK_Processor.h"

#include <any>
#include <atomic>
#include <utility>

#include "adapters/vk/KivoSDK_VK_Cp.h"
#include "core/config/KivoSDK_Cofing.h"
#include "core/heartbeat/KivoSDK_JumpOtherApp_Unusual_Listener.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_GCD.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/ResetForTesting.h"
#include "platform/uikit/UIApplication.h"

using kivo::Json;
using kivo::OptText;

namespace {

const std::string kLoginFailedPrefix = "获取vk用户信息失败。error:";

// Set once the client is started; read by every login and share, on any thread.
std::atomic<bool> g_initialised{false};
// Starting the client needs no instance, so the flag's reset cannot wait for one to be made.
KIVO_RESET_FOR_TESTING(kivo::ResetStage::Partner, [] { g_initialised = false; });

// True tells the caller to stop. The failure has then been delivered already, and a null failBlock
// still means refusal, just without a word.
bool refuseUninitialised(const KivoSDK_VK_Processor::FailBlock& failBlock) {
    if (g_initialised) return false;
    if (failBlock) failBlock(KivoSDK_VK_Processor::kNotInitialised, std::string("vkSDK未初始化"));
    return true;
}

// An unreadable file gives nullopt, which lets getShareImg go on to its next reading of the
// reference.
std::optional<kivo::UIImage> imageFromFile(const std::string& path) {
    auto contents = kivo::readWholeFile(path);
    if (!contents) return std::nullopt;
    return kivo::UIImage::imageWithData(std::vector<uint8_t>(contents->begin(), contents->end()));
}

}  // namespace

// Made on first use and kept for the life of the process. The blocks in getVKUserInfo capture a
// bare this and rely on that.
KivoSDK_VK_Processor& KivoSDK_VK_Processor::ShareInstance() {
    // Shared ownership, so that the client can hold the processor weakly as its delegate.
    static auto* instance = new std::shared_ptr<KivoSDK_VK_Processor>(
        kivo::withResetForTesting(kivo::ResetStage::Partner, new KivoSDK_VK_Processor()));
    return **instance;
}

bool KivoSDK_VK_Processor::isInitialised() {
    return g_initialised;
}

// The pending login is dropped without an answer; taking it also stops the watch.
void KivoSDK_VK_Processor::resetForTesting() {
    takeLogin();
}

const std::vector<std::string>& KivoSDK_VK_Processor::loginScopes() {
    // Without the scope that would let the token travel over plain HTTP.
    static const std::vector<std::string> scopes = {
        kivo::VKScopeFriends, kivo::VKScopeWall, kivo::VKScopePhotos, kivo::VKScopeEmail, kivo::VKScopeDocs};
    return scopes;
}

void KivoSDK_VK_Processor::initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock) {
    // Spares a repeated start the configuration lookup; the exchange further down is what decides
    // between two simultaneous first starts.
    if (g_initialised) {
        if (sucBlock) sucBlock(std::string("已初始化"));
        return;
    }
    const Json dic = KivoSDK_Cofing::ShareInstance().getValueForInfoPlistWithKey(KivoSDK_VK_Tag);
    const auto appKey = KivoSDK_Cofing::getValueFromConfig(dic, "App_Key");
    // The flag is still false on this path, so a start that found no App_Key can be tried again.
    if (KivoSDK_Tool::isEmpty(appKey)) {
        if (failBlock) failBlock(kNotConfigured, std::string("未配置vk应用信息（vk后台应用编号、秘钥）"));
        return;
    }
    // Two starts at once initialise the client once.
    if (g_initialised.exchange(true)) {
        if (sucBlock) sucBlock(std::string("已初始化"));
        return;
    }
    kivo::VKClient::shared().initializeWithAppId(appKey->get<std::string>());
    if (sucBlock) sucBlock(std::string("VK初始化成功"));
}

// Hands the login to its caller instead of answering it here, so callbacks run after mutex_ is
// released. A callback may therefore start another login at once; under the lock that would
// deadlock, since std::mutex is not recursive.
std::shared_ptr<KivoSDK_VK_Processor::Login> KivoSDK_VK_Processor::takeLogin(
    const std::shared_ptr<Login>& login) {
    std::shared_ptr<Login> taken;
    {
        std::lock_guard lock(mutex_);
        // With login A replaced by B, takeLogin(A) returns null and leaves B pending with its
        // watch running, so a late event for A cannot end B.
        if (!login_ || (login && login_ != login)) return nullptr;
        // Moving empties login_, so of two results racing for one login the second gets null.
        taken = std::move(login_);
    }
    // A later activation of the app must not fail a login that has its answer.
    KivoSDK_JumpOtherApp_Unusual_Listener::ShareInstance().stopUnusualListener();
    return taken;
}

// Compares identity, not contents: two logins with the same callbacks are still different logins.
bool KivoSDK_VK_Processor::isPending(const std::shared_ptr<Login>& login) const {
    std::lock_guard lock(mutex_);
    return login_ == login;
}

std::string KivoSDK_VK_Processor::loginAnswer(const kivo::VKAccessToken& token) {
    return KivoSDK_Tool::getJsonStrWithDic(
        Json{{"access_token", token.accessToken}, {"user_id", KivoSDK_Tool::isEntiyWithKey(token.userId)}});
}

void KivoSDK_VK_Processor::getVKUserInfo(const SucBlock& sucBlock, const FailBlock& failBlock) {
    if (refuseUninitialised(failBlock)) return;
    auto login = std::make_shared<Login>(Login{sucBlock, failBlock});
    std::shared_ptr<Login> previous;
    {
        std::lock_guard lock(mutex_);
        // The swap is one step under the lock, so a result arriving now belongs to either the old
        // login or the new one. If A is pending when B starts, A fails with 40404 and B remains.
        previous = std::exchange(login_, login);
    }
    if (previous && previous->failBlock)
        previous->failBlock(kLoginFailed, kLoginFailedPrefix + "新的登录请求已开始");

    auto& client = kivo::VKClient::shared();
    // The delegate has to be in place before authorize runs, because that result comes back
    // through vkAccessAuthorizationFinished and not through the wake-up block.
    client.registerDelegate(weak_from_this());
    client.setUiDelegate(weak_from_this());
    client.forceLogout();

    // Armed before anything can switch to the VK app. Passing login ties this watch to its own
    // request, so it cannot fail a newer one.
    startJumpOtherAppUnusualListenerWithFailBlock([this, login](int code, const OptText& text) {
        if (auto taken = takeLogin(login); taken && taken->failBlock) taken->failBlock(code, text);
    });

    client.wakeUpSession(
        loginScopes(), [this, login](kivo::VKAuthorizationState state, const std::optional<kivo::VKError>&) {
            // The wake-up answers later; if the login was replaced or failed meanwhile, no
            // authorization is opened for it.
            if (!isPending(login)) return;
            auto& vk = kivo::VKClient::shared();
            // An authorized session with a token answers without leaving the game. Any other
            // state, and an authorized one lacking a token, falls through to authorize.
            if (state == kivo::VKAuthorizationState::Authorized) {
                if (auto token = vk.accessToken()) {
                    if (auto taken = takeLogin(login); taken && taken->sucBlock)
                        taken->sucBlock(loginAnswer(*token));
                    return;
                }
            }
            vk.authorize(loginScopes());
        });
}

void KivoSDK_VK_Processor::startJumpOtherAppUnusualListenerWithFailBlock(const FailBlock& failBlock) {
    // The watch's own code is ignored: callers see 40404, with the watch's text behind the login
    // prefix.
    KivoSDK_JumpOtherApp_Unusual_Listener::ShareInstance().startUnusualListenerWithUnusualBlock(
        [failBlock](int, const std::string& text) {
            if (failBlock) failBlock(kLoginFailed, kLoginFailedPrefix + text);
        });
}

void KivoSDK_VK_Processor::vkAccessAuthorizationFinished(const kivo::VKAuthorizationResult& result) {
    // The result names no request, so it goes to the login pending at this moment; with none
    // pending it is dropped.
    auto login = takeLogin();
    if (!login) return;
    // A token decides for success, whatever state or error comes with it.
    if (result.token) {
        if (login->sucBlock) login->sucBlock(loginAnswer(*result.token));
        return;
    }
    if (login->failBlock) {
        login->failBlock(kLoginFailed,
                         "state:" + std::to_string(static_cast<uint64_t>(result.state)) +
                             ", error:" + (result.error ? result.error->description : "(null)"));
    }
}

void KivoSDK_VK_Processor::vkUserAuthorizationFailed() {
    auto login = takeLogin();
    if (login && login->failBlock)
        login->failBlock(kLoginFailed, kLoginFailedPrefix + "vkUserAuthorizationFailed");
}

void KivoSDK_VK_Processor::vkShouldPresentViewController(
    const std::shared_ptr<kivo::UIViewController>& controller) {
    if (auto top = KivoSDK_ViewTool::getCurrentVC()) top->presentViewController(controller, true);
}

void KivoSDK_VK_Processor::vkNeedCaptchaEnter(const kivo::VKError&) {}

void KivoSDK_VK_Processor::shareToVKWithMsg(const Json& msg, const SucBlock& sucBlock,
                                            const FailBlock& failBlock) {
    // Tested before the dialog is built, so a refused share puts nothing on screen.
    if (refuseUninitialised(failBlock)) return;
    auto dialog = kivo::VKShareDialog::make();
    dialog->text = kivo::textMember(msg, "text");
    const OptText imgPath = kivo::textMember(msg, "img_path");
    if (!KivoSDK_Tool::isEmpty(imgPath)) {
        // The quality is handed over as it is, on the client's own scale.
        if (auto image = getShareImg(imgPath))
            dialog->uploadImages.push_back(
                {std::move(*image), kivo::VKImageParameters::jpegWithQuality(8.0)});
    }
    const OptText linkUrl = kivo::textMember(msg, "link_url");
    if (!KivoSDK_Tool::isEmpty(linkUrl))
        dialog->shareLink = kivo::VKShareLink{kivo::textMember(msg, "link_show"), *linkUrl};
    // The dismissal is queued while the answer is given directly, so the caller may hear the
    // result before the dialog has left the screen. Results other than Done, a cancelled dialog
    // among them, arrive as 40405.
    dialog->setCompletionHandler([sucBlock, failBlock](kivo::VKShareDialogResult result) {
        KivoSDK_Tool_GCD::addTaskToMainQueue([] {
            if (auto top = KivoSDK_ViewTool::getCurrentVC()) top->dismissViewControllerAnimated(true);
        });
        if (result == kivo::VKShareDialogResult::Done) {
            if (sucBlock) sucBlock(std::string("VK分享成功"));
        } else if (failBlock) {
            failBlock(kShareFailed, std::string("VK分享失败"));
        }
    });
    // The task's copy of dialog keeps it alive until the main queue gets to present it.
    KivoSDK_Tool_GCD::addTaskToMainQueue([dialog] {
        if (auto top = KivoSDK_ViewTool::getCurrentVC()) top->presentViewController(dialog, true);
    });
}

// The readings are tried in order and the first that yields an image wins. The bundle is searched
// last, and just for references that contain .jpg or .png; the extension argument stays empty
// because the name already carries it.
std::optional<kivo::UIImage> KivoSDK_VK_Processor::getShareImg(const OptText& reference) {
    if (!reference) return std::nullopt;
    if (auto image = imageFromFile(*reference)) return image;
    if (auto image = KivoSDK_ViewTool::convertToImageByBase64String(reference)) return image;
    if (reference->find(".jpg") != std::string::npos || reference->find(".png") != std::string::npos) {
        if (auto path = kivo::Bundle::pathForResource(*reference, "")) return imageFromFile(*path);
    }
    return std::nullopt;
}

void KivoSDK_VK_Processor::processOpenURL(const kivo::Notification& notification) {
    try {
        const OptText url = notification.text("url");
        if (!url || url->rfind("vk", 0) != 0) return;
        OptText source;
        if (const std::any* options = notification.value("options")) {
            // The pointer form of any_cast gives null for another type instead of throwing; source
            // then stays empty and the URL is still handed over.
            if (const auto* json = std::any_cast<kivo::UIApplicationOpenURLOptions>(options))
                source = kivo::textMember(*json, kivo::UIApplicationOpenURLOptionsSourceApplicationKey);
        }
        kivo::VKClient::shared().processOpenURL(*url, source);
    } catch (const std::exception&) {
        // A URL the client cannot take is not the game's concern.
    }
}
