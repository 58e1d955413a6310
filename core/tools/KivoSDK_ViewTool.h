#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "core/tools/Values.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/ViewHierarchy.h"

// The windows and view controllers SDK screens are presented from, and other user-interface
// facts. Main thread.
class KivoSDK_ViewTool {
public:
    // The first of the application's windows.
    static std::shared_ptr<kivo::UIWindow> getAppWindow();
    // The controller to present over: from the first window of the normal level (or the first
    // window when none is), the controller next to its first subview, else its root controller;
    // nothing for a window without subviews.
    static std::shared_ptr<kivo::UIViewController> getCurrentVC();
    // The end of the chain of controllers presented over getCurrentVC, at most 300 steps away.
    static std::shared_ptr<kivo::UIViewController> getPresentedViewController();
    // Asks the system to open url outside the app; openResult gets whether it was opened, at once
    // (false) for an empty or invalid text, otherwise later on the main thread.
    static void jumpOtherAppWithUrlStr(const kivo::OptText& url, std::function<void(bool)> openResult);
    // A phone whose application-delegate window has a bottom safe-area inset.
    static bool isIPhoneNotchScreen();
    // Whether the main screen is being recorded, mirrored or shared.
    static bool isScreenRecording();
    // The image in the Base64 text (characters outside the alphabet ignored); nothing for nothing
    // or data that is no image.
    static std::optional<kivo::UIImage> convertToImageByBase64String(const kivo::OptText& base64);
};
