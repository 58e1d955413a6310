#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace kivo {

// Property lists as JSON values: dictionaries, arrays, texts, integers, reals and booleans map
// one to one; data becomes a JSON binary value; a date becomes its Unix time in seconds.
// A list nested deeper than 512 containers, or holding a NUL in a text or key, counts as unreadable.
std::optional<Json> parsePropertyList(std::string_view bytes);  // XML or binary
// What can be kept of a damaged list whose top is a dictionary or an array: its whole top-level
// entries that are still readable (a cut-off file keeps those before the cut), in their order.
// An intact list comes back whole; nothing when no entry can be recovered.
std::optional<Json> salvagePropertyList(std::string_view bytes);
std::optional<std::string> writeXmlPropertyList(const Json& value);
std::optional<std::string> writeBinaryPropertyList(const Json& value);

std::optional<Json> readPropertyListFile(const std::string& path);

}  // namespace kivo
