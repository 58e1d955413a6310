/*
 * Maps class and selector names to functions and passes the engine's text to the parser found that
 * way. Functions are entered during static initialisation and looked up at run time, with one
 * mutex guarding both.
 */
#include "core/bridge/KivoSDK_Unity_IOSPlugin.h"

#include <map>
#include <mutex>
#include <string>

#include "platform/foundation/Console.h"

namespace kivo {
namespace {

std::mutex& tableMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, TextClassMethod>& table() {
    // Built at first use, because static initialisers in different files run in no fixed order and
    // may register before this file's own have run.
    static auto* t = new std::map<std::string, TextClassMethod>();
    return *t;
}

std::string keyOf(const char* className, const char* selector) {
    return std::string(className ? className : "") + " " + (selector ? selector : "");
}

}  // namespace

void registerClassMethod(const char* className, const char* selector, TextClassMethod method) {
    std::lock_guard lock(tableMutex());
    // Registering the same pair of names again replaces the earlier function.
    table()[keyOf(className, selector)] = method;
}

TextClassMethod findClassMethod(const char* className, const char* selector) {
    std::lock_guard lock(tableMutex());
    auto it = table().find(keyOf(className, selector));
    return it == table().end() ? nullptr : it->second;
}

}  // namespace kivo

namespace {
[[maybe_unused]] const bool g_registered =
    (kivo::registerClassMethod("KivoSDK_Unity_IOSPlugin",
                               "pushMsgWithValue:", &KivoSDK_Unity_IOSPlugin::pushMsgWithValue),
     true);
}  // namespace

void KivoSDK_Unity_IOSPlugin::pushMsgWithValue(const kivo::OptText& value) {
    kivo::TextClassMethod parser = kivo::findClassMethod("KivoSDK_Unity", "unityCallFunc:");
    if (!parser) {
        kivo::Console::log("KivoSDK_IOSPlugin Fail");
        return;
    }
    // The table lock is already released here, so the parser may itself register or look up
    // functions.
    parser(value);
}
