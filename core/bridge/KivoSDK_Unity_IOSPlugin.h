#pragma once

#include "core/tools/Values.h"

// The class the engine's native plugin calls by name.
class KivoSDK_Unity_IOSPlugin {
public:
    static void pushMsgWithValue(const kivo::OptText& value);
};

namespace kivo {
// Class operations taking one text that are found by class and selector name at run time, as the
// engine's plugin finds its entry and the entry finds its parser.
using TextClassMethod = void (*)(const OptText&);
void registerClassMethod(const char* className, const char* selector, TextClassMethod method);
TextClassMethod findClassMethod(const char* className, const char* selector);
}  // namespace kivo
