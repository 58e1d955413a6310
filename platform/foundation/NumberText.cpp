/*
 * Reads doubles from text and JSON values, giving 0 for whatever cannot be read or is not finite,
 * so a result of 0 does not tell the two cases apart.
 */
#include "platform/foundation/NumberText.h"

#include <charconv>
#include <cmath>

namespace kivo {

double leadingDouble(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    bool negative = false;
    // from_chars takes a minus but no plus, so the sign is consumed here and applied at the end:
    // "-2.5e1x" parses 2.5e1 and returns -25.
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Only digits or a fraction may follow: no second sign, no "inf" or "nan".
    if (i == text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0;
    double parsed = 0;
    if (std::from_chars(text.data() + i, text.data() + text.size(), parsed).ec != std::errc()) return 0;
    if (!std::isfinite(parsed)) return 0;
    return negative ? -parsed : parsed;
}

double doubleValue(const std::optional<Json>& value) {
    if (!value) return 0;
    if (value->is_number()) {
        const double d = value->get<double>();
        return std::isfinite(d) ? d : 0;
    }
    if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
    if (value->is_string()) return leadingDouble(value->get_ref<const std::string&>());
    return 0;
}

}  // namespace kivo
