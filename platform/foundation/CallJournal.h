#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/foundation/RecordList.h"

namespace kivo {

// What a simulated stand-in was asked to do, in order: one entry per call, with its non-secret
// arguments and the thread it came on. Only the latest kLimit calls are kept, so a long session does
// not grow without bound. Any thread.
class CallJournal {
public:
    struct Call {
        std::string name;    // the call, as the stand-in's interface names it
        std::string detail;  // its arguments, as text; never a secret
        std::thread::id thread;
    };

    // consoleLabel, when not empty, prefixes one console line per call ("<label>: <name> <detail>"),
    // so a person running palisk sees what reached the stand-in.
    static constexpr size_t kLimit = 1024;

    explicit CallJournal(std::string consoleLabel = {}) : label_(std::move(consoleLabel)) {}

    void record(std::string name, std::string detail = {});
    std::vector<Call> calls() const;
    // The names only, in order.
    std::vector<std::string> names() const;
    // "<name> <detail>" (or the name alone when there is no detail), in order.
    std::vector<std::string> lines() const;
    void clear();

private:
    const std::string label_;
    mutable std::mutex mutex_;
    RecordList<Call, kLimit> calls_;
};

}  // namespace kivo
