#pragma once

#include "core/tools/Values.h"

// The class the engine's native plugin calls by name.
class KivoSDK_Unity_IOSPlugin {
public:
    static void pushMsgWithValue(const kivo::OptText& value);
};

namespace kivo {
// Entry points that are found by class name at run time, as the plugin finds its parser.
using RequestEntry = void (*)(const OptText&);
void registerRequestEntry(const char* className, RequestEntry entry);
RequestEntry findRequestEntry(const char* className);
}  // namespace kivo
