#pragma once

#include <nlohmann/json.hpp>

namespace kivo {

// Insertion-ordered, so every text written from a value is deterministic.
using Json = nlohmann::ordered_json;

}  // namespace kivo
