#pragma once

#include <string>
#include <vector>

#include "core/tools/ClassRegistry.h"

// Registers handler classes of the application module by class name.
class KivoSDK_ModuleTool {
public:
    // Creates one handler of each named class and registers it with the dispatcher; true when
    // every name was registered (also for an empty list). Each failure is a console line.
    static bool registerModuleDealers(const std::vector<std::string>& classNames,
                                      const kivo::ClassRegistry& registry = kivo::ClassRegistry::shared());
};
