/*
 * Ends the process through a replaceable hook that a mutex guards.
 */
#include "platform/foundation/ProcessExit.h"

#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace kivo {
namespace {

struct Hook {
    std::mutex mutex;
    ExitHook hook;
};

Hook& installed() {
    // Never deleted, so it stays usable during static destruction.
    static Hook* h = new Hook();
    return *h;
}

}  // namespace

void flushAndExit(int code) {
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
}

void exitProcess(int code) {
    // Copied under the lock and run after it, since a hook calling setExitHook would otherwise
    // lock the mutex twice.
    ExitHook hook;
    {
        std::lock_guard lock(installed().mutex);
        hook = installed().hook;
    }
    if (hook) {
        hook(code);
    } else {
        flushAndExit(code);
    }
}

ExitHook setExitHook(ExitHook hook) {
    std::lock_guard lock(installed().mutex);
    ExitHook previous = std::move(installed().hook);
    installed().hook = std::move(hook);
    return previous;
}

}  // namespace kivo
