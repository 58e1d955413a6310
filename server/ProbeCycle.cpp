#include "server/ProbeCycle.h"

namespace kivo {

std::optional<ProbeCycle::Outcome> ProbeCycle::answer(const std::string& candidate, bool success) {
    std::lock_guard lock(mutex_);
    if (finished_) return std::nullopt;
    if (success) winners_.push_back(candidate);
    if (waiting_ > 0) --waiting_;
    if (waiting_ > 0) return std::nullopt;
    return finishLocked();
}

std::optional<ProbeCycle::Outcome> ProbeCycle::timeOut() {
    std::lock_guard lock(mutex_);
    if (finished_) return std::nullopt;
    return finishLocked();
}

bool ProbeCycle::isFinished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

ProbeCycle::Outcome ProbeCycle::finishLocked() {
    finished_ = true;
    Outcome outcome;
    if (!winners_.empty()) outcome.winner = winners_.front();
    return outcome;
}

}  // namespace kivo
