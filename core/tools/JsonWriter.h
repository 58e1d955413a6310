#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Json.h"

namespace kivo {

enum class JsonStyle {
    // Pretty-printed with two-space indentation and " : ", then every line feed removed.
    prettyOneLine,
    // The same with its line feeds: a line feed before every indentation.
    pretty,
    // No spaces and no line breaks.
    compact,
};

// Writes a value the way the SDK's texts expect: "/" escaped as "\/", non-ASCII as UTF-8,
// numbers in the C locale. Nothing when the value cannot be JSON (a NaN or infinite number, or
// binary data); error then says why.
std::optional<std::string> writeJson(const Json& value, JsonStyle style, std::string* error = nullptr);

// An object of texts written as writeJson writes it in JsonStyle::prettyOneLine, entry by entry,
// for texts that need no object built first.
class OneLineTextObject {
public:
    void add(std::string_view key, std::string_view text);
    std::string finish() &&;

private:
    std::string out_ = "{";
};

// A number as JSON writes it: integers in decimal, reals in their shortest exact form.
std::string writeJsonNumber(const Json& number);

}  // namespace kivo
