#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "core/tools/Object.h"

namespace kivo {

struct ClassInfo {
    std::string name;
    std::string baseName;  // the direct base class
    std::function<std::shared_ptr<Object>()> create;
};

// The process's class list: what classes exist, their direct base, and how to create one by name.
class ClassRegistry {
public:
    static ClassRegistry& shared();

    void add(ClassInfo info);
    // Names of the classes whose direct base is baseName, in registration order.
    std::vector<std::string> subclassesOf(const std::string& baseName) const;
    bool contains(const std::string& name) const;
    std::shared_ptr<Object> create(const std::string& name) const;

    template <class T>
    std::shared_ptr<T> createAs(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(create(name));
    }

private:
    mutable std::mutex mutex_;
    std::vector<ClassInfo> classes_;
};

template <class T>
struct ClassRegistration {
    explicit ClassRegistration(ClassRegistry& registry = ClassRegistry::shared()) {
        static_assert(std::is_same_v<typename T::KivoSelf, T>, "declare the class with KIVO_DECLARE_CLASS");
        static_assert(std::is_base_of_v<typename T::KivoBase, T>, "KIVO_DECLARE_CLASS names a wrong base");
        static_assert(std::is_base_of_v<Object, T>, "registered classes derive from kivo::Object");
        registry.add(ClassInfo{T::kivoClassName(), T::kivoBaseName(),
                               [] { return std::static_pointer_cast<Object>(std::make_shared<T>()); }});
    }
};

}  // namespace kivo

// Inside a class body: names the class and its direct base for the class registry.
#define KIVO_DECLARE_CLASS(T, Base)                \
public:                                            \
    using KivoSelf = T;                            \
    using KivoBase = Base;                         \
    static constexpr const char* kivoClassName() { \
        return #T;                                 \
    }                                              \
    static constexpr const char* kivoBaseName() {  \
        return #Base;                              \
    }

// In the class's .cpp: joins the process's class list at start-up.
#define KIVO_REGISTER_CLASS(T) \
    [[maybe_unused]] static const ::kivo::ClassRegistration<T> kivo_class_registration_##T{};
