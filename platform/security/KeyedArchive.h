#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/foundation/Json.h"

namespace kivo {

// The classes an archived value may be of.
enum class ArchivedClass { Text, Array, Dictionary, Number, Data };

// Values as archive data: a binary property list {"$archiver": "NSKeyedArchiver",
// "$version": 100000, "root": value}.
class NSKeyedArchiver {
public:
    // Nothing, with the reason in error, for a value a property list cannot hold.
    static std::optional<std::vector<uint8_t>> archivedDataWithRootObject(const Json& root,
                                                                          bool requiringSecureCoding,
                                                                          std::string* error);
};

class NSKeyedUnarchiver {
public:
    // The root value when it and everything inside it is of an allowed class; otherwise nothing,
    // with the reason in error.
    static std::optional<Json> unarchivedObjectOfClasses(const std::set<ArchivedClass>& classes,
                                                         const std::vector<uint8_t>& data,
                                                         std::string* error);
};

}  // namespace kivo
