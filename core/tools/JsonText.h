#pragma once

#include <optional>
#include <string_view>

#include "platform/foundation/Json.h"

namespace kivo {

// True when text holds nothing but spaces and tabs.
bool isBlankText(std::string_view text);

// A JSON text read as the SDK reads every text it is handed: a blank text is the empty
// dictionary; invalid JSON, a scalar, or nesting deeper than kMaxJsonDepth give nothing.
std::optional<Json> parseJsonContainer(std::string_view text);

}  // namespace kivo
