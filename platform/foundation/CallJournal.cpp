/*
 * Appends each call to a bounded list under a lock and hands out copies, so a caller can go
 * through a result while other threads keep recording.
 */
#include "platform/foundation/CallJournal.h"

#include "platform/foundation/Console.h"

namespace kivo {

void CallJournal::record(std::string name, std::string detail) {
    // Runs before the lock is taken, so a console sink may use this journal, and before name and
    // detail are moved from. The label is const and needs no lock.
    if (!label_.empty()) Console::log(label_ + ": " + name + (detail.empty() ? "" : " " + detail));
    std::lock_guard lock(mutex_);
    calls_.push_back({std::move(name), std::move(detail), std::this_thread::get_id()});
}

std::vector<CallJournal::Call> CallJournal::calls() const {
    std::lock_guard lock(mutex_);
    return {calls_.begin(), calls_.end()};
}

std::vector<std::string> CallJournal::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const auto& c : calls_) out.push_back(c.name);
    return out;
}

std::vector<std::string> CallJournal::lines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const auto& c : calls_) out.push_back(c.detail.empty() ? c.name : c.name + " " + c.detail);
    return out;
}

void CallJournal::clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

}  // namespace kivo
