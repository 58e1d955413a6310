/*
 * Taps the close button of the presented view controller, but only if a cast shows it is an
 * SFSafariViewController.
 */
#include "app/BrowserDriver.h"

#include "core/tools/KivoSDK_ViewTool.h"
#include "platform/safariservices/SafariServices.h"

namespace kivo {

bool tapBrowserCloseButton() {
    auto browser =
        std::dynamic_pointer_cast<SFSafariViewController>(KivoSDK_ViewTool::getPresentedViewController());
    if (!browser) return false;
    browser->tapCloseButton();
    return true;
}

}  // namespace kivo
