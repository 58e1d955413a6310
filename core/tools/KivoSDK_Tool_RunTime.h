#pragma once

#include <string>
#include <type_traits>
#include <vector>

#include "core/tools/ClassRegistry.h"

// Class discovery over the process's class list.
class KivoSDK_Tool_RunTime {
public:
    // Names of the classes whose direct base is baseClassName; classes further down are not
    // included. The order carries no meaning.
    static std::vector<std::string> findSubClass(
        const std::string& baseClassName,
        const kivo::ClassRegistry& registry = kivo::ClassRegistry::shared());

    template <class Base>
    static std::vector<std::string> findSubClass(
        const kivo::ClassRegistry& registry = kivo::ClassRegistry::shared()) {
        static_assert(std::is_same_v<typename Base::KivoSelf, Base>,
                      "declare the class with KIVO_DECLARE_CLASS");
        return findSubClass(Base::kivoClassName(), registry);
    }
};
