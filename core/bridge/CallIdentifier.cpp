/*
 * Reads the "callbackId" of a parsed message or of a raw text by way of its written form, so 17
 * and "17" give the same identifier.
 */
#include "core/bridge/CallIdentifier.h"

#include "core/tools/JsonText.h"
#include "core/tools/Values.h"

namespace kivo {

int64_t callIdentifierOf(const Json& message) {
    const Json* value = member(message, "callbackId");
    return value ? longLongValue(describe(*value)) : 0;
}

int64_t callIdentifierOfText(std::string_view message) {
    auto parsed = parseJsonContainer(message);
    return parsed ? callIdentifierOf(*parsed) : 0;
}

}  // namespace kivo
