#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/foundation/Json.h"

namespace kivo {

// A text that may be absent; absent is distinct from "".
using OptText = std::optional<std::string>;

// "%@" of a text: an absent one is written "(null)".
std::string orNull(const OptText& text);
// "%@" of a value: texts as they are, numbers in decimal, booleans 1 or 0, the null value
// "<null>", containers as compact JSON.
std::string describe(const Json& value);
std::string describe(const std::optional<Json>& value);

// Reads leading decimal digits (after blanks and an optional sign) as a signed 64-bit integer,
// saturating; no digits give 0.
int64_t longLongValue(std::string_view text);

// Tolerant reads from a value that may not be a dictionary.
const Json* member(const Json& dict, std::string_view key);
// The member when it is a text.
OptText textMember(const Json& dict, std::string_view key);
// The member when it is a text, or any other non-null scalar written in decimal.
OptText scalarText(const Json& dict, std::string_view key);
// A text as it is, a container given in its place as its one-line JSON text; anything else is
// nothing.
OptText textOrContainerText(const Json* value);

// A dictionary built from pairs, skipping every pair whose value is missing.
Json dictOf(std::initializer_list<std::pair<std::string_view, std::optional<Json>>> pairs);
// Sets key to value when value is present; a missing value leaves the entry alone.
void setIfPresent(Json& dict, std::string_view key, const std::optional<Json>& value);
std::optional<Json> asJson(const OptText& text);
// An array element by index; past the end gives nothing and a console line.
std::optional<Json> elementAt(const Json& array, size_t index);

// Decimal text of a number in the C locale.
std::string decimal(int64_t value);

}  // namespace kivo
