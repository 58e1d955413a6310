// kivo-sandbox's decoder of form bodies.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tools/sandbox/FormCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The view copies nothing and has no terminator, so both decoders work from its length,
    // embedded NULs included.
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    (void)kivo::sandbox::formDecode(body);
    (void)kivo::sandbox::parseForm(body);
    return 0;
}
