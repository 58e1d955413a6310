/*
 * Keeps one process-wide list of classes with their names, base names and factories, guarded by a
 * mutex, so that objects can be created from a class name.
 */
#include "core/tools/ClassRegistry.h"

namespace kivo {

ClassRegistry& ClassRegistry::shared() {
    // Never deleted, so it stays usable while static objects are being destroyed.
    static ClassRegistry* registry = new ClassRegistry();
    return *registry;
}

void ClassRegistry::add(ClassInfo info) {
    std::lock_guard lock(mutex_);
    for (auto& c : classes_) {
        if (c.name == info.name) {
            // A repeated name replaces the earlier entry in its old position, which keeps names
            // unique.
            c = std::move(info);
            return;
        }
    }
    classes_.push_back(std::move(info));
}

std::vector<std::string> ClassRegistry::subclassesOf(const std::string& baseName) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& c : classes_) {
        // Direct subclasses only, in order of registration.
        if (c.baseName == baseName) out.push_back(c.name);
    }
    return out;
}

bool ClassRegistry::contains(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (const auto& c : classes_) {
        if (c.name == name) return true;
    }
    return false;
}

std::shared_ptr<Object> ClassRegistry::create(const std::string& name) const {
    std::function<std::shared_ptr<Object>()> factory;
    {
        std::lock_guard lock(mutex_);
        for (const auto& c : classes_) {
            if (c.name == name) {
                factory = c.create;
                break;
            }
        }
    }
    // The copied factory runs after the lock is released, so a constructor may use the registry
    // itself. An unknown name gives nullptr.
    return factory ? factory() : nullptr;
}

}  // namespace kivo
