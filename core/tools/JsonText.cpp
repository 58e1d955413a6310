#include "core/tools/JsonText.h"

namespace kivo {
namespace {

constexpr size_t kMaxJsonDepth = 512;

// Outside input may nest deeply enough to exhaust the stack of every recursive walker.
bool nestingWithinLimit(std::string_view text) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == '}' || c == ']') {
            if (depth > 0) --depth;
        }
    }
    return true;
}

}  // namespace

bool isBlankText(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

std::optional<Json> parseJsonContainer(std::string_view text) {
    if (isBlankText(text)) return Json::object();
    if (!nestingWithinLimit(text)) return std::nullopt;
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) return std::nullopt;
    return parsed;
}

}  // namespace kivo
