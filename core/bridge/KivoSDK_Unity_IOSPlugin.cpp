#include "core/bridge/KivoSDK_Unity_IOSPlugin.h"

#include <cstring>
#include <map>
#include <mutex>
#include <string>

#include "platform/foundation/Console.h"

namespace kivo {
namespace {

std::mutex& entriesMutex() {
    static std::mutex m;
    return m;
}

std::map<std::string, RequestEntry>& entries() {
    static auto* table = new std::map<std::string, RequestEntry>();
    return *table;
}

}  // namespace

void registerRequestEntry(const char* className, RequestEntry entry) {
    std::lock_guard lock(entriesMutex());
    entries()[className] = entry;
}

RequestEntry findRequestEntry(const char* className) {
    std::lock_guard lock(entriesMutex());
    auto it = entries().find(className);
    return it == entries().end() ? nullptr : it->second;
}

}  // namespace kivo

void KivoSDK_Unity_IOSPlugin::pushMsgWithValue(const kivo::OptText& value) {
    kivo::RequestEntry entry = kivo::findRequestEntry("KivoSDK_Unity");
    if (!entry) {
        kivo::Console::log("KivoSDK_IOSPlugin Fail");
        return;
    }
    entry(value);
}
