/*
 * Sends each line to the installed sink, or to standard error when there is none, with one mutex
 * guarding both the sink and the standard error output.
 */
#include "platform/foundation/Console.h"

#include <cstdio>
#include <mutex>

namespace kivo {
namespace {

std::mutex& consoleMutex() {
    static std::mutex m;
    return m;
}

Console::Sink& currentSink() {
    static Console::Sink sink;
    return sink;
}

}  // namespace

void Console::log(std::string_view line) {
    Sink sink;
    {
        std::lock_guard lock(consoleMutex());
        if (!currentSink()) {
            // Written while the lock is held, so the text and its newline are not split by another
            // thread's line.
            std::fwrite(line.data(), 1, line.size(), stderr);
            std::fputc('\n', stderr);
            return;
        }
        sink = currentSink();
    }
    // Called on a copy and without the lock, so a sink may log or replace the sink itself without
    // deadlock.
    sink(line);
}

Console::Sink Console::setSink(Sink sink) {
    std::lock_guard lock(consoleMutex());
    Sink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

}  // namespace kivo
