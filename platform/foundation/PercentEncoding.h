#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kivo {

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
