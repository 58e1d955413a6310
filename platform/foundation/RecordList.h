#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace kivo {

// What a simulated stand-in keeps for tests to read (events, log lines, requests): only the latest
// kLimit, oldest dropped first, as the call journal does, so a long session does not grow. Tests
// read the last few; the journal keeps the longer history. Not locked: its owner guards it as it
// guards the rest of its state.
template <class T>
class RecordList {
public:
    static constexpr size_t kLimit = 512;

    void push_back(T value) {
        if (items_.size() >= kLimit) items_.pop_front();
        items_.push_back(std::move(value));
    }
    size_t size() const { return items_.size(); }
    void clear() { items_.clear(); }
    // In order, oldest first.
    operator std::vector<T>() const { return {items_.begin(), items_.end()}; }

private:
    std::deque<T> items_;
};

}  // namespace kivo
