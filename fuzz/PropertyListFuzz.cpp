// The reader of stored property lists: whole, and what can be kept of a damaged one.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto parsed = kivo::parsePropertyList(bytes);
    auto salvaged = kivo::salvagePropertyList(bytes);
    // Whatever is read back must be writable again: the stores rewrite what they read.
    if (parsed) {
        (void)kivo::writeBinaryPropertyList(*parsed);
        (void)kivo::writeXmlPropertyList(*parsed);
    }
    if (salvaged) (void)kivo::writeBinaryPropertyList(*salvaged);
    return 0;
}
