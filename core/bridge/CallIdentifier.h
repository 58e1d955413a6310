#pragma once

#include <cstdint>
#include <string_view>

#include "platform/foundation/Json.h"

namespace kivo {

// The call identifier of an engine request or answer as the SDK reads it: its "callbackId"
// written as text, then the leading digits of that text as a saturating signed 64-bit value;
// 0 (no answer wanted) when absent.
int64_t callIdentifierOf(const Json& message);
// The same for a request text; 0 when the SDK cannot read the text (it reports an error then).
int64_t callIdentifierOfText(std::string_view message);

}  // namespace kivo
