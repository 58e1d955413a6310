#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/components/KivoSDK_Component_ProcessorBase.h"
#include "platform/facebook/FacebookClient.h"

// Shares a link (type 0) or an image (type 1) through the Facebook share dialog, to Facebook
// (channel 0) or to Messenger (any other channel). It is every dialog's delegate; each shown
// dialog keeps the callbacks of its own request until its outcome, so every share is answered
// once, even when a second share starts before the first has ended.
class KivoSDK_Facebook_Share_Processor
    : public kivo::FBSDKSharingDelegate,
      public std::enable_shared_from_this<KivoSDK_Facebook_Share_Processor> {
public:
    using SucBlock = KivoSDK_Component_ProcessorBase::SucBlock;
    using FailBlock = KivoSDK_Component_ProcessorBase::FailBlock;

    static KivoSDK_Facebook_Share_Processor& ShareInstance();

    // msg: {"img_path"} for an image, {"link", "link_show"} for a link.
    void shareWithFbChannle(int64_t channel, int64_t shareType, const kivo::Json& msg,
                            const SucBlock& sucBlock, const FailBlock& failBlock);
    void shareToFacebookWithFbChannle(int64_t channel, const kivo::FBSDKSharingContent& content,
                                      const SucBlock& sucBlock, const FailBlock& failBlock);
    static kivo::FBSDKShareLinkContent shareLinkContentWithURL(const std::string& link,
                                                               const kivo::OptText& quote);
    static kivo::FBSDKSharePhotoContent sharePhotoWithImageArr(const std::vector<kivo::UIImage>& images);
    // A file at the path, else Base64 image data, else (for a name with ".jpg" or ".png") an
    // image of the bundle.
    static std::optional<kivo::UIImage> shareImage(const kivo::OptText& imgPath);

    void sharer_didCompleteWithResults(const std::shared_ptr<kivo::FBSDKShareDialog>& sharer,
                                       const kivo::Json& results) override;
    void sharer_didFailWithError(const std::shared_ptr<kivo::FBSDKShareDialog>& sharer,
                                 const kivo::FBSDKError& error) override;
    void sharerDidCancel(const std::shared_ptr<kivo::FBSDKShareDialog>& sharer) override;

    // No dialog waits any more, as in a new process, for tests that share one process.
    void resetForTesting();

    static constexpr const char* kBadParamsText = "facebook分享失败，参数有误";
    static constexpr const char* kCancelledText = "用户取消分享";

private:
    struct Pending {
        std::shared_ptr<kivo::FBSDKShareDialog> dialog;
        SucBlock o_handleSucBlock;
        FailBlock o_handleFailBlock;
    };
    void showDialog(const std::shared_ptr<kivo::FBSDKShareDialog>& dialog, const SucBlock& sucBlock,
                    const FailBlock& failBlock);
    // The dialog's callbacks, removed so that its outcome answers once.
    std::optional<Pending> take(const kivo::FBSDKShareDialog* dialog);

    // Shares start on the routing thread; outcomes come on the client's.
    std::mutex mutex_;
    std::map<const kivo::FBSDKShareDialog*, Pending> pending_;
};
