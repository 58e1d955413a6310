#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/tools/Values.h"
#include "platform/uikit/ShareSheet.h"
#include "platform/uikit/ViewHierarchy.h"

// Presents the system share sheet for the SDK. Main thread.
class KivoSDK_SystemShareUtil {
public:
    using CompletionHandler =
        std::function<void(const kivo::OptText& activityType, bool completed,
                           const std::vector<kivo::ShareItem>& returnedItems, const kivo::OptText& error)>;

    // Shows items over controller, without printing, copying, contacts, the camera roll and the
    // reading list; on a tablet as a popover pointing up at the middle of the controller's view.
    // completionHandler runs on the main thread when the sheet is done; at once, not completed,
    // when there is no controller to present over.
    static void shareWithController(const std::shared_ptr<kivo::UIViewController>& controller,
                                    std::vector<kivo::ShareItem> items, CompletionHandler completionHandler);
};
