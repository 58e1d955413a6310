#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/Json.h"

namespace kivo {

// The one reading of a yes/no flag sent by the engine or a web page.
// A text is true when, after leading blanks, an optional sign and leading zeros, it starts with
// Y, y, T, t or a digit 1-9 ("01" and "+1" are true, "-0" is false).
bool boolValue(std::string_view text);
// A JSON true, a number other than zero, or a text read as above; anything else is false.
bool boolValue(const Json& value);
bool boolValue(const std::optional<Json>& value);

}  // namespace kivo
