/*
 * Parses JSON in up to three passes: a flat scan that bounds the nesting, the real parse, and,
 * only for a failed text whose caller wants the reason, a second parse that collects the message.
 */
#include "platform/foundation/JsonReader.h"

namespace kivo {
namespace {

// Counts open brackets without recursion, objects and arrays together: "[{" is depth 2, 512 levels
// pass and the 513th is refused. It does not validate; mismatched brackets are left to the parser.
bool nestingWithinLimit(std::string_view text) {
    size_t depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            if (c == '\\') {
                // Skips the escaped character, so that \" does not end the string and brackets
                // after it are still read as text.
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxJsonDepth) return false;
        } else if (c == '}' || c == ']') {
            // A surplus closing bracket must not wrap the unsigned depth below zero.
            if (depth > 0) --depth;
        }
    }
    return true;
}

// Reads a text only to learn why it is not JSON.
class ParseErrorReader : public nlohmann::json_sax<Json> {
public:
    std::string message = "invalid JSON";

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool key(string_t&) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        message = error.what();
        return false;
    }
};

}  // namespace

std::optional<Json> readJson(std::string_view text, std::string* reason) {
    if (!nestingWithinLimit(text)) {
        if (reason) *reason = "JSON text nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
        return std::nullopt;
    }
    // With exceptions off, a syntax error yields a discarded value instead of a throw.
    Json parsed = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        if (reason) {
            ParseErrorReader reader;
            Json::sax_parse(text, &reader);
            *reason = reader.message;
        }
        return std::nullopt;
    }
    return parsed;
}

}  // namespace kivo
