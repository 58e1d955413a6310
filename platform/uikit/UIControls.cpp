/*
 * Finds a PNG in the bundle by name and reads it whole; a missing or unopenable file, or
 * unrecognised bytes, gives no image.
 */
#include "platform/uikit/UIControls.h"

#include <fstream>
#include <iterator>

#include "platform/foundation/AppEnvironment.h"

namespace kivo {

std::optional<UIImage> imageNamed(const std::string& name) {
    auto path = Bundle::pathForResource(name, "png");
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    if (!in) return std::nullopt;
    // The extra parentheses keep this from parsing as a function declaration.
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return UIImage::imageWithData(std::move(data));
}

}  // namespace kivo
