#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kivo {

// Decodes the UTF-8 sequence that starts at text[at]: its length in bytes, with its code point in
// codePoint; 0 for a byte that starts no well-formed sequence (a stray continuation byte, a cut-off
// sequence, an overlong form, a surrogate or a value past U+10FFFF).
size_t decodeUtf8(std::string_view text, size_t at, uint32_t& codePoint);

// True when every byte belongs to a well-formed sequence.
bool isValidUtf8(std::string_view text);

}  // namespace kivo
