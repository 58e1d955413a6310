#pragma once

#include <optional>
#include <string>

#include "core/tools/Values.h"
#include "platform/foundation/Json.h"

namespace kivo::test {

// The JSON value of a text: null for nothing; the text "not JSON" for a text that does not
// parse, so that a comparison with any expected value fails and says why.
inline Json parsed(const OptText& text) {
    if (!text) return Json();
    Json out = Json::parse(*text, nullptr, /*allow_exceptions=*/false);
    return out.is_discarded() ? Json("not JSON") : out;
}

inline Json parsed(const std::string& text) {
    return parsed(OptText(text));
}
inline Json parsed(const char* text) {
    return parsed(OptText(text));
}

// The JSON value of a JSON string that holds JSON text (an answer's "content"); null when the value
// is no string.
inline Json parsed(const Json& content) {
    if (!content.is_string()) return Json();
    return parsed(OptText(content.get<std::string>()));
}

}  // namespace kivo::test
