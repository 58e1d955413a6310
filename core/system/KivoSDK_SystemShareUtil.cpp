/*
 * Builds a share sheet request from the given items and presents it over a view controller,
 * passing the outcome to the caller's handler. Both the early failure and the finished sheet go
 * through one adapter, so the handler sees the same arguments either way.
 */
#include "core/system/KivoSDK_SystemShareUtil.h"

#include "platform/uikit/DeviceInfo.h"

void KivoSDK_SystemShareUtil::shareWithController(const std::shared_ptr<kivo::UIViewController>& controller,
                                                  std::vector<kivo::ShareItem> items,
                                                  CompletionHandler completionHandler) {
    // Unpacks the sheet's result into the handler's four arguments; an empty handler is allowed
    // and is skipped.
    auto done = [completionHandler = std::move(completionHandler)](const kivo::ShareSheetResult& result) {
        if (completionHandler)
            completionHandler(result.activityType, result.completed, result.returnedItems, result.error);
    };
    if (!controller) {
        done(kivo::ShareSheetResult{
            std::nullopt, false, {}, std::string("no view controller to present over")});
        return;
    }

    kivo::ShareSheetRequest request;
    request.presenter = controller;
    request.items = std::move(items);
    request.excludedActivityTypes = {
        kivo::UIActivityTypePrint, kivo::UIActivityTypeCopyToPasteboard, kivo::UIActivityTypeAssignToContact,
        kivo::UIActivityTypeSaveToCameraRoll, kivo::UIActivityTypeAddToReadingList};
    // A tablet shows the sheet as a popover, which needs an anchor.
    if (kivo::DeviceInfo::profile().idiom == kivo::UIUserInterfaceIdiom::Pad) {
        auto view = controller->view();
        const kivo::CGRect frame = view->frame();
        // A one by one point rectangle placed at half the view's width and height: a view of 1024
        // by 768 is anchored at (512, 384).
        request.popover =
            kivo::PopoverAnchor{view, kivo::CGRect{{frame.size.width / 2, frame.size.height / 2}, {1, 1}},
                                kivo::UIPopoverArrowDirection::Up};
    }
    request.animated = true;
    kivo::ShareSheetPresenter::shared().present(std::move(request), std::move(done));
}
