#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/ViewHierarchy.h"

namespace kivo {

// The bundle's image <name>.png, when it exists and is an image.
std::optional<UIImage> imageNamed(const std::string& name);

inline constexpr int UIViewContentModeScaleAspectFit = 1;
inline constexpr int NSTextAlignmentCenter = 1;
inline constexpr int NSLineBreakByTruncatingTail = 4;

class UIImageView : public UIView {
public:
    using UIView::UIView;
    std::optional<UIImage> image;
    std::string imageName;  // the name the image was looked up by
    int contentMode = 0;
};

class UILabel : public UIView {
public:
    using UIView::UIView;
    std::string text;
    double systemFontSize = 17;
    int textAlignment = 0;
    int lineBreakMode = NSLineBreakByTruncatingTail;
};

// A view with a tap recogniser. tap() is the driver: it runs the action unless interaction is
// disabled, and says whether it ran.
class TappableView : public UIView {
public:
    using UIView::UIView;
    bool userInteractionEnabled = true;
    bool clearBackground = false;
    std::function<void(const std::shared_ptr<TappableView>& view)> onTap;

    bool tap() {
        if (!userInteractionEnabled || !onTap) return false;
        onTap(std::static_pointer_cast<TappableView>(shared_from_this()));
        return true;
    }
};

}  // namespace kivo
