#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace kivo {

// Property lists as JSON values: dictionaries, arrays, texts, integers, reals and booleans map
// one to one; data becomes a JSON binary value; a date becomes its Unix time in seconds.
std::optional<Json> parsePropertyList(std::string_view bytes);  // XML or binary
std::optional<std::string> writeXmlPropertyList(const Json& value);
std::optional<std::string> writeBinaryPropertyList(const Json& value);

std::optional<Json> readPropertyListFile(const std::string& path);

}  // namespace kivo
