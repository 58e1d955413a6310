#include "core/tools/JsonWriter.h"

#include "platform/foundation/Utf8.h"

#include <charconv>
#include <cmath>

namespace kivo {
namespace {

constexpr char kHex[] = "0123456789abcdef";

// Appends s escaped; invalid UTF-8 bytes become U+FFFD.
void appendString(std::string& out, std::string_view s) {
    out.push_back('"');
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const size_t n = s.size();
    size_t i = 0;
    while (i < n) {
        unsigned char c = p[i];
        if (c < 0x80) {
            switch (c) {
                case '"':
                    out += "\\\"";
                    break;
                case '\\':
                    out += "\\\\";
                    break;
                case '/':
                    out += "\\/";
                    break;
                case '\n':
                    out += "\\n";
                    break;
                case '\r':
                    out += "\\r";
                    break;
                case '\t':
                    out += "\\t";
                    break;
                case '\b':
                    out += "\\b";
                    break;
                case '\f':
                    out += "\\f";
                    break;
                default:
                    if (c < 0x20) {
                        out += "\\u00";
                        out.push_back(kHex[c >> 4]);
                        out.push_back(kHex[c & 0xF]);
                    } else {
                        out.push_back(char(c));
                    }
            }
            ++i;
            continue;
        }
        uint32_t cp = 0;
        const size_t len = kivo::decodeUtf8(s, i, cp);
        const bool valid = len != 0;
        if (valid) {
            out.append(s, i, len);
            i += len;
        } else {
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    out.push_back('"');
}

struct Writer {
    std::string out;
    std::string error;
    bool pretty;
    bool lineFeeds;

    void indent(int depth) {
        if (lineFeeds) out.push_back('\n');
        out.append(size_t(depth) * 2, ' ');
    }

    bool write(const Json& v, int depth) {
        switch (v.type()) {
            case Json::value_t::object:
                return writeContainer(v, depth, '{', '}', true);
            case Json::value_t::array:
                return writeContainer(v, depth, '[', ']', false);
            case Json::value_t::string:
                appendString(out, v.get_ref<const std::string&>());
                return true;
            case Json::value_t::boolean:
                out += v.get<bool>() ? "true" : "false";
                return true;
            case Json::value_t::null:
                out += "null";
                return true;
            case Json::value_t::number_float:
                if (!std::isfinite(v.get<double>())) {
                    error = "Invalid number value (" +
                            std::string(std::isnan(v.get<double>()) ? "NaN" : "infinite") + ") in JSON write";
                    return false;
                }
                out += writeJsonNumber(v);
                return true;
            case Json::value_t::number_integer:
            case Json::value_t::number_unsigned:
                out += writeJsonNumber(v);
                return true;
            case Json::value_t::binary:
                error = "Invalid type in JSON write (binary data)";
                return false;
            default:
                error = "Invalid type in JSON write";
                return false;
        }
    }

    bool writeContainer(const Json& v, int depth, char open, char close, bool isObject) {
        if (depth > 512) {
            error = "JSON nesting too deep";
            return false;
        }
        out.push_back(open);
        if (v.empty()) {
            if (pretty) indent(depth);
            out.push_back(close);
            return true;
        }
        bool first = true;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!first) out.push_back(',');
            first = false;
            if (pretty) indent(depth + 1);
            if (isObject) {
                appendString(out, it.key());
                out += pretty ? " : " : ":";
            }
            if (!write(it.value(), depth + 1)) return false;
        }
        if (pretty) indent(depth);
        out.push_back(close);
        return true;
    }
};

}  // namespace

std::string writeJsonNumber(const Json& number) {
    char buf[64];
    std::to_chars_result r{};
    switch (number.type()) {
        case Json::value_t::number_integer:
            r = std::to_chars(buf, buf + sizeof buf, number.get<int64_t>());
            break;
        case Json::value_t::number_unsigned:
            r = std::to_chars(buf, buf + sizeof buf, number.get<uint64_t>());
            break;
        case Json::value_t::number_float: {
            double d = number.get<double>();
            if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15) {
                r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d));
            } else {
                r = std::to_chars(buf, buf + sizeof buf, d);
            }
            break;
        }
        default:
            return "";
    }
    return std::string(buf, r.ptr);
}

void OneLineTextObject::add(std::string_view key, std::string_view text) {
    if (out_.size() > 1) out_.push_back(',');
    out_ += "  ";
    appendString(out_, key);
    out_ += " : ";
    appendString(out_, text);
}

std::string OneLineTextObject::finish() && {
    out_.push_back('}');
    return std::move(out_);
}

std::optional<std::string> writeJson(const Json& value, JsonStyle style, std::string* error) {
    Writer w;
    w.pretty = style != JsonStyle::compact;
    w.lineFeeds = style == JsonStyle::pretty;
    w.out.reserve(128);
    if (!w.write(value, 0)) {
        if (error) *error = w.error;
        return std::nullopt;
    }
    return std::move(w.out);
}

}  // namespace kivo
