#include "core/tools/JsonText.h"

#include "platform/foundation/JsonReader.h"

namespace kivo {

bool isBlankText(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t') return false;
    }
    return true;
}

std::optional<Json> parseJsonContainer(std::string_view text) {
    if (isBlankText(text)) return Json::object();
    std::optional<Json> parsed = readJson(text);
    if (!parsed || !(parsed->is_object() || parsed->is_array())) return std::nullopt;
    return parsed;
}

}  // namespace kivo
