#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivo {

// Every byte for which keep is false written as "%XX" (upper-case hex); the others as they are.
// Each caller's keep set is its own rule (form values, queries, file names).
std::string percentEncode(std::string_view text, bool (*keep)(unsigned char c));

// ASCII letters and digits.
bool isAsciiAlphanumeric(unsigned char c);

// The text with every "%XX" replaced by its byte; nothing when a "%" is not followed by two hex
// digits or the result is not UTF-8, as the platform's percent decoding.
std::optional<std::string> percentDecoded(std::string_view text);

// The name-value pairs of a URL's query (after the first "?", up to any "#"), each percent-decoded
// ("+" stays "+"); a pair without "=" has an empty value; a part that does not decode is left out.
std::vector<std::pair<std::string, std::string>> queryItems(std::string_view url);

// The URL without its query and fragment: what a log or trace may show of an address whose
// query carries credentials.
std::string withoutQuery(std::string_view url);

}  // namespace kivo
