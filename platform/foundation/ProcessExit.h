#pragma once

#include <functional>

namespace kivo {

// Ends the process at once, without the lifecycle steps. The hook is replaceable so that a test
// can watch a quit instead of ending.
using ExitHook = std::function<void(int code)>;

// Runs the installed hook with code.
void exitProcess(int code);
// Installs hook (an empty one restores the default) and returns the previous one.
ExitHook setExitHook(ExitHook hook);
// The default: flushes standard output and error, then _exit(code).
void flushAndExit(int code);

}  // namespace kivo
