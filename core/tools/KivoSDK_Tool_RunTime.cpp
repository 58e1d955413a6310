/*
 * Hands the query to the given registry, which alone decides what matches.
 */
#include "core/tools/KivoSDK_Tool_RunTime.h"

std::vector<std::string> KivoSDK_Tool_RunTime::findSubClass(const std::string& baseClassName,
                                                            const kivo::ClassRegistry& registry) {
    return registry.subclassesOf(baseClassName);
}
