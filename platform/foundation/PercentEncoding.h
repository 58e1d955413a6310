#pragma once

#include <string>
#include <string_view>

namespace kivo {

// Every byte for which keep is false written as "%XX" (upper-case hex); the others as they are.
// Each caller's keep set is its own rule (form values, queries, file names).
std::string percentEncode(std::string_view text, bool (*keep)(unsigned char c));

// ASCII letters and digits.
bool isAsciiAlphanumeric(unsigned char c);

}  // namespace kivo
