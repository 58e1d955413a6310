/*
 * Reads yes/no flags from texts and JSON values; JSON texts go through the text reading, and an
 * absent value is false.
 */
#include "core/tools/BoolValue.h"

namespace kivo {

bool boolValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    // Nothing but blanks, a sign or zeros was there, as in "", "-" or "000".
    if (i == text.size()) return false;
    const char c = text[i];
    // Only this one character decides: " -007" is true by its 7, "true" by its t, and "0.5" is
    // false because the point follows the zero.
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}

bool boolValue(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<int64_t>() != 0;
    if (value.is_number_unsigned()) return value.get<uint64_t>() != 0;
    if (value.is_number_float()) return value.get<double>() != 0.0;
    if (value.is_string()) return boolValue(std::string_view(value.get_ref<const std::string&>()));
    return false;
}

bool boolValue(const std::optional<Json>& value) {
    return value && boolValue(*value);
}

}  // namespace kivo
