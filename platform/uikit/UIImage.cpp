/*
 * Recognises an image by its leading bytes and reads its size from the header without decoding
 * pixels. imageWithData takes over the bytes, picks the format and hands the image to that
 * format's size reader. A recognised image whose size can't be read is still returned, with width
 * and height unset; only an unknown signature gives nothing.
 */
#include "platform/uikit/UIImage.h"

#include <cstring>

namespace kivo {
namespace {

using Bytes = std::vector<uint8_t>;

bool startsWith(const Bytes& d, size_t at, const char* text) {
    const size_t n = std::strlen(text);
    return d.size() >= at + n && std::memcmp(d.data() + at, text, n) == 0;
}

// These readers don't check bounds; callers compare the data size with the highest offset first.
uint32_t be16(const Bytes& d, size_t at) {
    return uint32_t(d[at]) << 8 | d[at + 1];
}
uint32_t be32(const Bytes& d, size_t at) {
    return be16(d, at) << 16 | be16(d, at + 2);
}
uint32_t le16(const Bytes& d, size_t at) {
    return uint32_t(d[at + 1]) << 8 | d[at];
}
uint32_t le24(const Bytes& d, size_t at) {
    return uint32_t(d[at + 2]) << 16 | le16(d, at);
}

void setSize(UIImage& image, uint32_t width, uint32_t height) {
    // Width and height are set together or not at all.
    if (width == 0 || height == 0) return;
    image.width = width;
    image.height = height;
}

void readPngSize(UIImage& image) {
    const Bytes& d = image.data;
    // The 8-byte signature and a 4-byte chunk length put the type at 12, the width at 16 and the
    // height at 20.
    if (d.size() >= 24 && startsWith(d, 12, "IHDR")) setSize(image, be32(d, 16), be32(d, 20));
}

// The first start-of-frame segment holds the size; the markers before it are skipped by length.
void readJpegSize(UIImage& image) {
    const Bytes& d = image.data;
    size_t i = 2;
    while (i + 4 <= d.size()) {
        if (d[i] != 0xFF) return;
        const uint8_t marker = d[i + 1];
        // A marker may be preceded by extra 0xFF fill bytes; step over one at a time.
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        // These markers stand alone, with no length field to skip by.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA) return;
        const size_t length = be16(d, i + 2);
        // C4, C8 and CC lie within the range but don't start a frame.
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // After marker, length and one precision byte, the height comes before the width.
            if (i + 9 <= d.size()) setSize(image, be16(d, i + 7), be16(d, i + 5));
            return;
        }
        // The length counts its own two bytes, so a length of 16 moves i by 18.
        if (length < 2) return;
        i += 2 + length;
    }
}

void readWebpSize(UIImage& image) {
    const Bytes& d = image.data;
    if (startsWith(d, 12, "VP8X") && d.size() >= 30) {
        setSize(image, 1 + le24(d, 24), 1 + le24(d, 27));
    } else if (startsWith(d, 12, "VP8L") && d.size() >= 25 && d[20] == 0x2F) {
        // Two 14-bit values, each stored minus one, are packed from the low bits up: bytes 3F C1
        // 3B 00 give 320 by 240.
        setSize(image, 1 + (d[21] | (uint32_t(d[22] & 0x3F) << 8)),
                1 + ((d[22] >> 6) | (uint32_t(d[23]) << 2) | (uint32_t(d[24] & 0x0F) << 10)));
    } else if (startsWith(d, 12, "VP8 ") && d.size() >= 30 && d[23] == 0x9D && d[24] == 0x01 &&
               d[25] == 0x2A) {
        // The low 14 bits are the dimension; the top two are a scaling hint.
        setSize(image, le16(d, 26) & 0x3FFF, le16(d, 28) & 0x3FFF);
    }
}

}  // namespace

std::optional<UIImage> UIImage::imageWithData(std::vector<uint8_t> data) {
    UIImage image;
    image.data = std::move(data);
    const Bytes& d = image.data;
    if (startsWith(d, 0, "\x89PNG\r\n\x1a\n")) {
        image.format = "png";
        readPngSize(image);
    } else if (d.size() >= 3 && d[0] == 0xFF && d[1] == 0xD8 && d[2] == 0xFF) {
        image.format = "jpeg";
        readJpegSize(image);
    } else if (startsWith(d, 0, "GIF87a") || startsWith(d, 0, "GIF89a")) {
        image.format = "gif";
        if (d.size() >= 10) setSize(image, le16(d, 6), le16(d, 8));
    } else if (startsWith(d, 0, "RIFF") && startsWith(d, 8, "WEBP")) {
        image.format = "webp";
        readWebpSize(image);
    } else {
        return std::nullopt;
    }
    return image;
}

}  // namespace kivo
