#include "adapters/facebook/KivoSDK_Facebook_Share_Processor.h"

#include "adapters/facebook/KivoSDK_Facebook_Processor.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/ResetForTesting.h"

using kivo::FBSDKShareDialog;
using kivo::Json;
using kivo::OptText;
using Processor = KivoSDK_Facebook_Processor;

namespace {

std::optional<kivo::UIImage> imageFromFile(const std::optional<std::string>& path) {
    if (!path || path->empty()) return std::nullopt;
    auto contents = kivo::readWholeFile(*path);
    if (!contents) return std::nullopt;
    return kivo::UIImage::imageWithData(std::vector<uint8_t>(contents->begin(), contents->end()));
}

}  // namespace

KivoSDK_Facebook_Share_Processor& KivoSDK_Facebook_Share_Processor::ShareInstance() {
    // Never destroyed: a dialog may still report after the process began to exit.
    static auto* instance = new std::shared_ptr<KivoSDK_Facebook_Share_Processor>(
        kivo::withResetForTesting(kivo::ResetStage::Partner, new KivoSDK_Facebook_Share_Processor()));
    return **instance;
}

void KivoSDK_Facebook_Share_Processor::resetForTesting() {
    std::map<const kivo::FBSDKShareDialog*, Pending> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(pending_);
    }
}

std::optional<kivo::UIImage> KivoSDK_Facebook_Share_Processor::shareImage(const OptText& imgPath) {
    if (!imgPath) return std::nullopt;
    if (auto image = imageFromFile(imgPath)) return image;
    if (auto image = KivoSDK_ViewTool::convertToImageByBase64String(imgPath)) return image;
    if (imgPath->find(".jpg") != std::string::npos || imgPath->find(".png") != std::string::npos)
        return imageFromFile(kivo::Bundle::pathForResource(*imgPath, ""));
    return std::nullopt;
}

kivo::FBSDKShareLinkContent KivoSDK_Facebook_Share_Processor::shareLinkContentWithURL(const std::string& link,
                                                                                      const OptText& quote) {
    return kivo::FBSDKShareLinkContent{link, quote};
}

kivo::FBSDKSharePhotoContent KivoSDK_Facebook_Share_Processor::sharePhotoWithImageArr(
    const std::vector<kivo::UIImage>& images) {
    kivo::FBSDKSharePhotoContent content;
    for (const auto& image : images) content.photos.push_back({image, true});
    return content;
}

void KivoSDK_Facebook_Share_Processor::shareWithFbChannle(int64_t channel, int64_t shareType, const Json& msg,
                                                          const SucBlock& sucBlock,
                                                          const FailBlock& failBlock) {
    auto fail = [&failBlock](int code, const std::string& text) {
        if (failBlock) failBlock(code, text);
    };
    if (!Processor::isInstallFacebook()) {
        fail(Processor::kNotInstalled, "设备未安装Facebook应用");
        return;
    }
    if (!Processor::isInitialised()) {
        fail(Processor::kNotInitialised, Processor::kNotInitialisedText);
        return;
    }
    std::optional<kivo::FBSDKSharingContent> content;
    if (shareType == 1) {
        if (auto image = shareImage(kivo::textMember(msg, "img_path")))
            content = sharePhotoWithImageArr({*image});
    } else if (shareType == 0) {
        const OptText link = kivo::textMember(msg, "link");
        if (!KivoSDK_Tool::isEmpty(link))
            content = shareLinkContentWithURL(*link, kivo::textMember(msg, "link_show"));
    }
    if (!content) {
        fail(Processor::kShareFailed, kBadParamsText);
        return;
    }
    shareToFacebookWithFbChannle(channel, *content, sucBlock, failBlock);
}

void KivoSDK_Facebook_Share_Processor::shareToFacebookWithFbChannle(int64_t channel,
                                                                    const kivo::FBSDKSharingContent& content,
                                                                    const SucBlock& sucBlock,
                                                                    const FailBlock& failBlock) {
    if (channel != 0 && !Processor::isInstallFacebookMessage()) {
        if (failBlock) failBlock(Processor::kNotInstalled, std::string("设备FacebookMessage未安装"));
        return;
    }
    auto dialog = FBSDKShareDialog::dialogWithViewController(KivoSDK_ViewTool::getCurrentVC(), content,
                                                             weak_from_this());
    if (channel == 0 && Processor::isInstallFacebook()) dialog->setMode(kivo::FBSDKShareDialogMode::Native);
    showDialog(dialog, sucBlock, failBlock);
}

void KivoSDK_Facebook_Share_Processor::showDialog(const std::shared_ptr<FBSDKShareDialog>& dialog,
                                                  const SucBlock& sucBlock, const FailBlock& failBlock) {
    if (dialog->canShow()) {
        {
            std::lock_guard lock(mutex_);
            pending_[dialog.get()] = Pending{dialog, sucBlock, failBlock};
        }
        if (dialog->show()) return;
        if (!take(dialog.get())) return;  // it reported an outcome after all
    }
    if (failBlock) failBlock(Processor::kShareFailed, std::string("展开分享失败"));
}

std::optional<KivoSDK_Facebook_Share_Processor::Pending> KivoSDK_Facebook_Share_Processor::take(
    const FBSDKShareDialog* dialog) {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(dialog);
    if (it == pending_.end()) return std::nullopt;
    Pending out = std::move(it->second);
    pending_.erase(it);
    return out;
}

void KivoSDK_Facebook_Share_Processor::sharer_didCompleteWithResults(
    const std::shared_ptr<FBSDKShareDialog>& sharer, const Json& results) {
    auto pending = take(sharer.get());
    if (!pending) return;
    const OptText postId = kivo::scalarText(results, "postId");
    if (sharer->mode() == kivo::FBSDKShareDialogMode::Browser && KivoSDK_Tool::isEmpty(postId)) {
        if (pending->o_handleFailBlock)
            pending->o_handleFailBlock(Processor::kShareFailed, std::string(kCancelledText));
        return;
    }
    if (pending->o_handleSucBlock) pending->o_handleSucBlock(std::string("分享成功"));
}

void KivoSDK_Facebook_Share_Processor::sharer_didFailWithError(
    const std::shared_ptr<FBSDKShareDialog>& sharer, const kivo::FBSDKError& error) {
    auto pending = take(sharer.get());
    if (!pending || !pending->o_handleFailBlock) return;
    pending->o_handleFailBlock(Processor::kShareFailed,
                               "fbshare error。 errorCode:" + std::to_string(error.code) +
                                   " ,errorMsg:" + KivoSDK_Tool::getJsonStrWithDic(error.userInfo));
}

void KivoSDK_Facebook_Share_Processor::sharerDidCancel(const std::shared_ptr<FBSDKShareDialog>& sharer) {
    auto pending = take(sharer.get());
    if (!pending || !pending->o_handleFailBlock) return;
    pending->o_handleFailBlock(Processor::kShareFailed, std::string(kCancelledText));
}
