/*
 * Converts between JSON values, optional texts and plain text, keeping an absent value apart from
 * an empty one. Reads of dictionary members go through member, which tolerates a value that is not
 * an object, and the typed readers then accept or refuse what it found. describe settles how a
 * scalar is spelled, so scalarText gives the same text as a direct call. The functions share no
 * state.
 */
#include "core/tools/Values.h"

#include <charconv>
#include <limits>

#include "core/tools/JsonWriter.h"
#include "platform/foundation/Console.h"

namespace kivo {

std::string orNull(const OptText& text) {
    return text ? *text : std::string("(null)");
}

std::string describe(const Json& value) {
    switch (value.type()) {
        case Json::value_t::string:
            return value.get<std::string>();
        case Json::value_t::boolean:
            return value.get<bool>() ? "1" : "0";
        case Json::value_t::null:
            return "<null>";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float:
            return writeJsonNumber(value);
        default:
            // Objects, arrays and binary values land here; when the writer yields nothing the
            // result is an empty text.
            return writeJson(value, JsonStyle::compact).value_or("");
    }
}

std::string describe(const std::optional<Json>& value) {
    return value ? describe(*value) : "(null)";
}

int64_t longLongValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    uint64_t magnitude = 0;
    // The negative range reaches one further than the positive, so "-9223372036854775808" is read
    // exactly and not as an overflow.
    const uint64_t limit = negative ? uint64_t(std::numeric_limits<int64_t>::max()) + 1
                                    : uint64_t(std::numeric_limits<int64_t>::max());
    // Checked before multiplying: twenty digits can wrap an unsigned 64-bit value.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const uint64_t digit = uint64_t(text[i] - '0');
        // With the positive limit and magnitude 922337203685477580, a next digit 7 still passes,
        // while 8 lowers the quotient to 922337203685477579 and saturates.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // The smallest value is returned directly because its magnitude has no positive int64_t to
    // negate.
    if (negative) return magnitude == limit ? std::numeric_limits<int64_t>::min() : -int64_t(magnitude);
    return int64_t(magnitude);
}

// The pointer refers into dict itself, so it must not outlive dict or the removal of that entry.
const Json* member(const Json& dict, std::string_view key) {
    if (!dict.is_object()) return nullptr;
    auto it = dict.find(key);
    return it == dict.end() ? nullptr : &*it;
}

OptText textMember(const Json& dict, std::string_view key) {
    const Json* v = member(dict, key);
    if (!v || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

OptText scalarText(const Json& dict, std::string_view key) {
    const Json* v = member(dict, key);
    if (!v || v->is_null() || v->is_object() || v->is_array() || v->is_binary()) return std::nullopt;
    return describe(*v);
}

Json dictOf(std::initializer_list<std::pair<std::string_view, std::optional<Json>>> pairs) {
    Json out = Json::object();
    for (const auto& [key, value] : pairs) {
        // A present JSON null is still stored; only an empty optional is skipped. A repeated key
        // keeps its last present value.
        if (value) out[std::string(key)] = *value;
    }
    return out;
}

void setIfPresent(Json& dict, std::string_view key, const std::optional<Json>& value) {
    if (!value) return;
    // Anything that is not an object is replaced here, losing its old content, but only once there
    // is a value to store.
    if (!dict.is_object()) dict = Json::object();
    dict[std::string(key)] = *value;
}

std::optional<Json> asJson(const OptText& text) {
    if (!text) return std::nullopt;
    return Json(*text);
}

std::optional<Json> elementAt(const Json& array, size_t index) {
    if (!array.is_array() || index >= array.size()) {
        Console::log("index " + std::to_string(index) + " beyond bounds [0 .. " +
                     std::to_string(array.is_array() && !array.empty() ? array.size() - 1 : 0) + "]");
        return std::nullopt;
    }
    return array[index];
}

std::string decimal(int64_t value) {
    // The longest result, "-9223372036854775808", has 20 characters, so the conversion fits;
    // to_chars writes no terminator, hence the end pointer.
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

OptText textOrContainerText(const Json* value) {
    if (!value) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    if (value->is_object() || value->is_array()) return writeJson(*value, JsonStyle::prettyOneLine);
    return std::nullopt;
}

}  // namespace kivo
