#pragma once

#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace kivo::sandbox {

// Decodes one form component the way a web backend does: "+" is a space, "%XX" a byte, and a "%"
// that starts no valid escape stays as it is.
std::string formDecode(std::string_view text);

// An application/x-www-form-urlencoded body as a JSON object of texts, in arrival order. A pair
// without "=" has the empty value; a repeated name keeps its last value.
Json parseForm(std::string_view body);

}  // namespace kivo::sandbox
