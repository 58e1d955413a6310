#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/RecordList.h"
#include "platform/uikit/Geometry.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

// Activities of the system share sheet an app may leave out.
inline const std::string& UIActivityTypePrint = *new std::string("com.apple.UIKit.activity.Print");
inline const std::string& UIActivityTypeCopyToPasteboard =
    *new std::string("com.apple.UIKit.activity.CopyToPasteboard");
inline const std::string& UIActivityTypeAssignToContact =
    *new std::string("com.apple.UIKit.activity.AssignToContact");
inline const std::string& UIActivityTypeSaveToCameraRoll =
    *new std::string("com.apple.UIKit.activity.SaveToCameraRoll");
inline const std::string& UIActivityTypeAddToReadingList =
    *new std::string("com.apple.UIKit.activity.AddToReadingList");

// One thing to share: a text, a URL or an image.
struct ShareItem {
    enum class Kind { Text, Url, Image };

    Kind kind = Kind::Text;
    std::string text;  // the text or the URL
    std::optional<UIImage> image;

    static ShareItem textItem(std::string text) { return {Kind::Text, std::move(text), std::nullopt}; }
    static ShareItem urlItem(std::string url) { return {Kind::Url, std::move(url), std::nullopt}; }
    static ShareItem imageItem(UIImage image) { return {Kind::Image, "", std::move(image)}; }
};

enum class UIPopoverArrowDirection { Up, Down, Left, Right, Any };

// Where a sheet shown as a popover points (tablets).
struct PopoverAnchor {
    std::shared_ptr<UIView> sourceView;
    CGRect sourceRect;
    UIPopoverArrowDirection arrowDirection = UIPopoverArrowDirection::Any;
};

struct ShareSheetRequest {
    std::shared_ptr<UIViewController> presenter;
    std::vector<ShareItem> items;
    std::vector<std::string> excludedActivityTypes;
    std::optional<PopoverAnchor> popover;
    bool animated = true;
};

// How a sheet ended. A sheet the user cancels has not completed and carries no error.
struct ShareSheetResult {
    std::optional<std::string> activityType;
    bool completed = false;
    std::vector<ShareItem> returnedItems;
    std::optional<std::string> error;  // the error's description
};

// The system share sheet.
class ShareSheetPresenter {
public:
    using Completion = std::function<void(const ShareSheetResult& result)>;

    virtual ~ShareSheetPresenter() = default;

    // The installed presenter; by default a SimulatedShareSheet.
    static ShareSheetPresenter& shared();
    // Makes presenter the shared one; the previous one stays alive.
    static void install(std::shared_ptr<ShareSheetPresenter> presenter);

    // Shows the sheet over request.presenter; completion runs on the main queue once the user is
    // done with it.
    virtual void present(ShareSheetRequest request, Completion completion) = 0;
};

// Shows nothing: records every request, writes a console line, and completes each sheet on the
// main queue with the scripted result (by default: completed through the "Message" activity).
class SimulatedShareSheet : public ShareSheetPresenter {
public:
    void present(ShareSheetRequest request, Completion completion) override;

    // The result of every later sheet.
    void setResult(ShareSheetResult result);
    std::vector<ShareSheetRequest> requests() const;

private:
    mutable std::mutex mutex_;
    ShareSheetResult result_{"com.apple.UIKit.activity.Message", true, {}, std::nullopt};
    RecordList<ShareSheetRequest> requests_;
};

}  // namespace kivo
