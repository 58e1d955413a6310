#pragma once

#include <cstddef>
#include <deque>
#include <utility>
#include <vector>

namespace kivo {

// What a simulated stand-in keeps for tests to read (events, log lines, requests): only the latest
// kLimit, oldest dropped first, so a long session does not grow. Tests read the last few; the call
// journal keeps a longer history. Not locked: its owner guards it as it guards the rest of its state.
template <class T, size_t Limit = 512>
class RecordList {
public:
    static constexpr size_t kLimit = Limit;

    void push_back(T value) {
        if (items_.size() >= kLimit) items_.pop_front();
        items_.push_back(std::move(value));
    }
    size_t size() const { return items_.size(); }
    void clear() { items_.clear(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    // In order, oldest first.
    operator std::vector<T>() const { return {items_.begin(), items_.end()}; }

private:
    std::deque<T> items_;
};

}  // namespace kivo
