#include "platform/uikit/Screen.h"

#include <algorithm>
#include <vector>

#include "platform/foundation/InstalledService.h"
#include "platform/foundation/NotificationCenter.h"

namespace kivo {
namespace {

bool isLandscape(UIInterfaceOrientation o) {
    return o == UIInterfaceOrientation::LandscapeLeft || o == UIInterfaceOrientation::LandscapeRight;
}

}  // namespace

UIScreen& UIScreen::mainScreen() {
    return InstalledService<UIScreen>::global().getOr([] { return std::make_shared<SimulatedScreen>(); });
}

void UIScreen::install(std::shared_ptr<UIScreen> screen) {
    InstalledService<UIScreen>::global().install(std::move(screen));
}

CGRect SimulatedScreen::bounds() const {
    const DeviceProfile p = DeviceInfo::profile();
    const double shorter = std::min(p.screenWidth, p.screenHeight);
    const double longer = std::max(p.screenWidth, p.screenHeight);
    const bool landscape = isLandscape(interfaceOrientation());
    return CGRect{{0, 0}, landscape ? CGSize{longer, shorter} : CGSize{shorter, longer}};
}

double SimulatedScreen::scale() const {
    return DeviceInfo::profile().screenScale;
}

bool SimulatedScreen::isCaptured() const {
    std::lock_guard lock(mutex_);
    return captured_;
}

UIInterfaceOrientation SimulatedScreen::interfaceOrientation() const {
    {
        std::lock_guard lock(mutex_);
        if (orientation_) return *orientation_;
    }
    return DeviceInfo::profile().orientation;
}

void SimulatedScreen::setInterfaceOrientation(UIInterfaceOrientation orientation) {
    std::lock_guard lock(mutex_);
    orientation_ = orientation;
}

void SimulatedScreen::setCaptured(bool captured) {
    {
        std::lock_guard lock(mutex_);
        if (captured_ == captured) return;
        captured_ = captured;
    }
    NotificationCenter::defaultCenter().post(UIScreenCapturedDidChangeNotification,
                                             static_cast<UIScreen*>(this));
}

}  // namespace kivo
