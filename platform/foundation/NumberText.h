#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/Json.h"

namespace kivo {

// The decimal number a text starts with, as the platform reads a text's double value, in the C
// locale whatever the user's: leading blanks skipped, one optional sign, then digits with an
// optional fraction and exponent. 0 when there is none, or when it is out of range, infinite or not
// a number.
double leadingDouble(std::string_view text);

// A value's double value: a number as it is, true as 1, a text by leadingDouble, anything else 0.
double doubleValue(const std::optional<Json>& value);

}  // namespace kivo
