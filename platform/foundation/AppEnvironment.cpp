/*
 * Finds the app's bundle and home folders and reads property lists from the bundle. Paths are
 * settled on first use unless configure sets them: the home folder's default depends on the bundle
 * identifier, which comes from Info.plist, which is found through the bundle path. All of it
 * shares one State behind a non-recursive mutex, so functions here release the lock before calling
 * one another.
 */
#include "platform/foundation/AppEnvironment.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"

namespace kivo {
namespace {

struct State {
    std::mutex mutex;
    std::string bundle;
    std::string home;
    bool infoLoaded = false;
    // infoDictionary() hands out references, so a reload adds a dictionary and never replaces
    // one another thread may be reading.
    std::vector<std::unique_ptr<const Json>> infos;
    // The resource property lists read so far, by path: several readers take the same file at
    // launch, and the bundle does not change while the app runs.
    std::map<std::string, std::shared_ptr<const Json>> lists;
};

// Never deleted, so dictionary references and calls made from static destructors stay valid until
// the process ends.
State& state() {
    static State* s = new State();
    return *s;
}

// Keeps a resource lookup inside the bundle folder: "Info" passes, "../Info" does not. A NUL is
// refused because the system call would cut the path there.
bool isPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Read without the lock, which every path lookup takes: the read may call out (a test's fault
// hook). Two first readers read twice and keep the first.
std::shared_ptr<const Json> readList(State& s, const std::string& path) {
    {
        std::lock_guard lock(s.mutex);
        if (auto it = s.lists.find(path); it != s.lists.end()) return it->second;
    }
    auto read = readPropertyListFile(path);
    // A failed read is not cached, so the next call tries the file again.
    if (!read) return nullptr;
    auto list = std::make_shared<const Json>(std::move(*read));
    std::lock_guard lock(s.mutex);
    return s.lists.emplace(path, std::move(list)).first->second;
}

}  // namespace

// An empty path means the default is worked out at the next use. Dictionaries already handed out
// stay in infos, so references to them remain valid.
void AppEnvironment::configure(const std::string& bundlePath, const std::string& homePath) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.bundle = bundlePath;
    s.home = homePath;
    s.infoLoaded = false;
    s.lists.clear();
}

std::string AppEnvironment::executableFolder() {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable link the current folder serves instead.
    if (ec) return std::filesystem::current_path(ec).string();
    return exe.parent_path().string();
}

// An empty variable counts as unset: with XDG_DATA_HOME empty and HOME=/home/u the base is
// /home/u/.local/share. Apps without an identifier share the "app" folder.
std::string AppEnvironment::defaultHomeFor(const std::string& bundleIdentifier) {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.local/share";
    } else {
        base = "/tmp";
    }
    return base + "/palisk/" + (bundleIdentifier.empty() ? "app" : bundleIdentifier);
}

std::string AppEnvironment::bundlePath() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.bundle.empty()) return s.bundle;
    }
    std::string folder = executableFolder();
    std::lock_guard lock(s.mutex);
    // Another thread or configure may have set the path while the lock was free; that value wins.
    if (s.bundle.empty()) s.bundle = folder;
    return s.bundle;
}

std::string AppEnvironment::homePath() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (!s.home.empty()) return s.home;
    }
    // Must run unlocked: the identifier lookup takes the same mutex and would deadlock. Once
    // settled, the home path survives reload; only configure changes it.
    std::string home = defaultHomeFor(Bundle::bundleIdentifier().value_or(""));
    std::lock_guard lock(s.mutex);
    if (s.home.empty()) s.home = home;
    return s.home;
}

std::string AppEnvironment::documentsPath() {
    std::string path = homePath() + "/Documents";
    makeFolders(path);
    return path;
}

std::string AppEnvironment::preferencesPath() {
    std::string path = homePath() + "/Library/Preferences";
    makeFolders(path);
    return path;
}

std::string AppEnvironment::keychainPath() {
    std::string path = homePath() + "/Library/Keychain";
    // Mode 0700 is for the owner alone.
    makeFolders(path, 0700);
    return path;
}

std::optional<std::string> Bundle::pathForResource(const std::string& name, const std::string& ext) {
    if (!isPlainFileName(name)) return std::nullopt;
    if (!ext.empty() && !isPlainFileName(ext)) return std::nullopt;
    std::string path = AppEnvironment::bundlePath() + "/" + name + (ext.empty() ? "" : "." + ext);
    std::error_code ec;
    // The error_code overload turns a failed check into "not found" instead of an exception; a
    // folder of that name is not found either.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    return path;
}

const Json& Bundle::infoDictionary() {
    State& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.infoLoaded) return *s.infos.back();
    }
    auto info = readList(s, AppEnvironment::bundlePath() + "/Info.plist");
    std::lock_guard lock(s.mutex);
    if (!s.infoLoaded) {
        // A missing file or a list that is not an object becomes an empty object, so callers can
        // search it unchecked. That result also counts as loaded and stays until reload or
        // configure.
        s.infos.push_back(std::make_unique<const Json>(info && info->is_object() ? *info : Json::object()));
        s.infoLoaded = true;
    }
    return *s.infos.back();
}

// Returns a copy, so a caller's changes don't reach the cached list. The file's existence is
// checked on each call, even when its list is cached.
std::optional<Json> Bundle::propertyList(const std::string& name) {
    auto path = pathForResource(name, "plist");
    if (!path) return std::nullopt;
    auto list = readList(state(), *path);
    if (!list) return std::nullopt;
    return *list;
}

std::optional<std::string> Bundle::bundleIdentifier() {
    const Json& info = infoDictionary();
    auto it = info.find("CFBundleIdentifier");
    if (it == info.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

// Keeps both paths and the old dictionaries: a reference taken earlier stays valid but shows the
// old contents until infoDictionary is called again.
void Bundle::reload() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.infoLoaded = false;
    s.lists.clear();
}

}  // namespace kivo
