/*
 * Finds the controller to present over and answers questions about links, the screen and images.
 * The search starts from the application's window list, picks a base controller there and then
 * climbs through the controllers presented above it. With no window the result is null all the way
 * up, so callers must check it. Base64 text passes through a lenient decoder before the image
 * class sees it.
 */
#include "core/tools/KivoSDK_ViewTool.h"

#include <openssl/evp.h>

#include <exception>

#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/Console.h"
#include "platform/uikit/DeviceInfo.h"
#include "platform/uikit/Screen.h"
#include "platform/uikit/UrlOpener.h"

namespace {

// Bounds the climb, so a chain that loops back on itself still ends.
constexpr int kMaxPresentedSteps = 300;

bool isBase64Character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

// Padding ends the data; everything else outside the alphabet is skipped.
std::optional<std::vector<uint8_t>> decodeBase64(const std::string& text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == '=') break;
        if (isBase64Character(c)) clean += c;
    }
    // Four characters carry three bytes, so a remainder of two or three still holds one or two
    // bytes. The padding dropped above is put back because EVP_DecodeBlock accepts only whole
    // groups of four.
    const size_t dangling = clean.size() % 4;
    if (dangling == 1) return std::nullopt;  // six bits cannot make a byte
    const size_t padding = dangling == 0 ? 0 : 4 - dangling;
    clean.append(padding, '=');
    std::vector<uint8_t> out(clean.size() / 4 * 3);
    // Empty input is a success with zero bytes, not a decoding failure.
    if (clean.empty()) return out;
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts padding as zero bytes: "TWE=" returns 3, and taking off 1 leaves the
    // two bytes of "Ma".
    out.resize(static_cast<size_t>(n) - padding);
    return out;
}

}  // namespace

std::shared_ptr<kivo::UIWindow> KivoSDK_ViewTool::getAppWindow() {
    auto windows = kivo::ApplicationWindows::shared().windows();
    return windows.empty() ? nullptr : windows.front();
}

std::shared_ptr<kivo::UIViewController> KivoSDK_ViewTool::getCurrentVC() {
    auto windows = kivo::ApplicationWindows::shared().windows();
    if (windows.empty()) return nullptr;
    auto window = windows.front();
    if (window->windowLevel() != kivo::UIWindowLevelNormal) {
        for (const auto& w : windows) {
            if (w->windowLevel() == kivo::UIWindowLevelNormal) {
                window = w;
                break;
            }
        }
    }
    const auto& subviews = window->subviews();
    if (subviews.empty()) return nullptr;
    // A view that belongs to a controller has it as its next responder; for any other responder
    // the cast gives null and the root controller is used.
    if (auto controller =
            std::dynamic_pointer_cast<kivo::UIViewController>(subviews.front()->nextResponder())) {
        return controller;
    }
    return window->rootViewController();
}

std::shared_ptr<kivo::UIViewController> KivoSDK_ViewTool::getPresentedViewController() {
    auto controller = getCurrentVC();
    try {
        for (int step = 0; controller && step < kMaxPresentedSteps; ++step) {
            auto next = controller->presentedViewController();
            if (!next) break;
            controller = std::move(next);
        }
    } catch (const std::exception& e) {
        // The controller moves on only after a query has succeeded, so after an exception the last
        // one reached is still returned.
        kivo::Console::log(std::string("getPresentedViewController error:") + e.what());
    }
    return controller;
}

void KivoSDK_ViewTool::jumpOtherAppWithUrlStr(const kivo::OptText& url,
                                              std::function<void(bool)> openResult) {
    // Borrows the callback for the immediate refusals only. The later answer needs the closure
    // below, which owns the callback and outlives this call.
    auto answer = [&openResult](bool opened) {
        if (openResult) openResult(opened);
    };
    if (KivoSDK_Tool::isEmpty(url)) return answer(false);
    if (!kivo::isValidUrlText(*url)) return answer(false);
    kivo::UrlOpener::shared().openURL(*url, kivo::Json::object(),
                                      [openResult = std::move(openResult)](bool opened) {
                                          if (openResult) openResult(opened);
                                      });
}

bool KivoSDK_ViewTool::isIPhoneNotchScreen() {
    if (kivo::DeviceInfo::profile().idiom != kivo::UIUserInterfaceIdiom::Phone) return false;
    auto window = kivo::ApplicationWindows::shared().delegateWindow();
    // Without a delegate window there is no inset to read and the answer is false, so ask once the
    // window exists.
    return window && window->safeAreaInsets().bottom > 0;
}

bool KivoSDK_ViewTool::isScreenRecording() {
    return kivo::UIScreen::mainScreen().isCaptured();
}

std::optional<kivo::UIImage> KivoSDK_ViewTool::convertToImageByBase64String(const kivo::OptText& base64) {
    if (!base64) return std::nullopt;
    auto data = decodeBase64(*base64);
    if (!data) return std::nullopt;
    return kivo::UIImage::imageWithData(std::move(*data));
}
