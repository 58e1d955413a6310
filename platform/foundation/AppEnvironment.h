#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Json.h"

namespace kivo {

// The app's bundle (read-only resources) and home (its sandbox: Documents, Library/Preferences,
// Library/Keychain). Configured once at start-up; tests point both at temporary folders.
class AppEnvironment {
public:
    static void configure(const std::string& bundlePath, const std::string& homePath);

    static std::string bundlePath();
    static std::string homePath();
    static std::string documentsPath();
    static std::string preferencesPath();
    static std::string keychainPath();
    // The folder holding the running executable.
    static std::string executableFolder();
    // The default home for a bundle identifier: a folder under the user's data folder.
    static std::string defaultHomeFor(const std::string& bundleIdentifier);
};

// The main bundle's resources and information property list.
class Bundle {
public:
    // The full path of name.ext among the bundle's top-level resources, when that file exists.
    // name must be a plain file name: no folder separators and no "..".
    static std::optional<std::string> pathForResource(const std::string& name, const std::string& ext);
    // "Info.plist" as read at the first call (an empty dictionary when missing).
    static const Json& infoDictionary();
    static std::optional<std::string> bundleIdentifier();
    // The property list name.plist among the top-level resources, as read at its first call;
    // nothing when the file is missing or is no property list.
    static std::optional<Json> propertyList(const std::string& name);
    // Forgets the cached information list and property lists; for tests that rewrite the bundle.
    static void reload();
};

}  // namespace kivo
