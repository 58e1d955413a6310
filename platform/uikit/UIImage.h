#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

// Image data the platform can show: PNG, JPEG, GIF or WebP, recognised by its header. The pixels
// are never decoded; the size is known when the header gives it.
struct UIImage {
    std::string format;  // "png", "jpeg", "gif", "webp"
    std::vector<uint8_t> data;
    std::optional<uint32_t> width;
    std::optional<uint32_t> height;

    // Nothing for data of any other kind.
    static std::optional<UIImage> imageWithData(std::vector<uint8_t> data);
};

}  // namespace kivo
