#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

// One round of heartbeat probes: every candidate answers once, and the round ends at the last
// answer or at its time-out, whichever comes first. Thread-safe; the outcome is handed out once.
class ProbeCycle {
public:
    struct Outcome {
        // The candidate whose success arrived first; nothing when none succeeded in time.
        std::optional<std::string> winner;
    };

    explicit ProbeCycle(size_t candidates) : waiting_(candidates) {}

    // One candidate's answer. Gives the outcome when this answer ended the round.
    std::optional<Outcome> answer(const std::string& candidate, bool success);
    // The time-out. Gives the outcome when the round was still open.
    std::optional<Outcome> timeOut();
    bool isFinished() const;

private:
    Outcome finishLocked();

    mutable std::mutex mutex_;
    size_t waiting_;
    bool finished_ = false;
    std::vector<std::string> winners_;
};

}  // namespace kivo
