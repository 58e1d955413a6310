#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/components/KivoSDK_Component_ProcessorBase.h"
#include "core/tools/Values.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/uikit/UIImage.h"
#include "platform/vk/VKClient.h"

// Every call into the VK client. Until the client is started, logins and shares fail with 40402.
// One login is pending at a time and is answered exactly once: by the client's result, by the
// app-switch watch, or, when a newer login takes over, with a failure.
class KivoSDK_VK_Processor : public KivoSDK_Component_ProcessorBase,
                             public kivo::VKClientDelegate,
                             public kivo::VKClientUIDelegate,
                             public std::enable_shared_from_this<KivoSDK_VK_Processor> {
public:
    static constexpr int kNotConfigured = 40401;
    static constexpr int kNotInitialised = 40402;
    static constexpr int kLoginFailed = 40404;
    static constexpr int kShareFailed = 40405;

    static KivoSDK_VK_Processor& ShareInstance();

    // Starts the client with the configured application id; either callback may be null.
    static void initThirdSDK(const SucBlock& sucBlock, const FailBlock& failBlock);
    // Logs in and answers {"access_token", "user_id"} later, on the thread the client or the
    // watch reports on.
    void getVKUserInfo(const SucBlock& sucBlock, const FailBlock& failBlock);
    // Arms the app-switch watch for the pending login: a return without a result fails it.
    void startJumpOtherAppUnusualListenerWithFailBlock(const FailBlock& failBlock);
    // msg: {"text", "img_path", "link_url", "link_show"}; presents the dialog on the main queue.
    static void shareToVKWithMsg(const kivo::Json& msg, const SucBlock& sucBlock, const FailBlock& failBlock);
    // A file path, Base64 image data, or the name of a bundle image ending in .jpg or .png.
    static std::optional<kivo::UIImage> getShareImg(const kivo::OptText& reference);
    // Hands URLs starting with "vk" to the client.
    static void processOpenURL(const kivo::Notification& notification);

    static bool isInitialised();
    // Not started and no login pending, as in a new process, for tests that share one process.
    void resetForTesting();
    // The scopes asked at login, in order.
    static const std::vector<std::string>& loginScopes();

    void vkAccessAuthorizationFinished(const kivo::VKAuthorizationResult& result) override;
    void vkUserAuthorizationFailed() override;
    void vkShouldPresentViewController(const std::shared_ptr<kivo::UIViewController>& controller) override;
    void vkNeedCaptchaEnter(const kivo::VKError& captchaError) override;

private:
    struct Login {
        SucBlock sucBlock;
        FailBlock failBlock;
    };

    KivoSDK_VK_Processor() = default;
    // The pending login, removed so that it answers once; only when it is login, if given. The
    // watch is disarmed with it.
    std::shared_ptr<Login> takeLogin(const std::shared_ptr<Login>& login = nullptr);
    bool isPending(const std::shared_ptr<Login>& login) const;
    static std::string loginAnswer(const kivo::VKAccessToken& token);

    mutable std::mutex mutex_;
    std::shared_ptr<Login> login_;
};
