#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace kivo {

// Deeper texts are refused: every walker of a value (copies, the writer, comparisons) recurses.
inline constexpr size_t kMaxJsonDepth = 512;

// Every JSON text from outside the process (the engine, pages, the backend, stored files) is read
// here: strict JSON, scalars included, nested at most kMaxJsonDepth deep. Nothing otherwise, and
// then, when reason is given, why.
std::optional<Json> readJson(std::string_view text, std::string* reason = nullptr);

}  // namespace kivo
