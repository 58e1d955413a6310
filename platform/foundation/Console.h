#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kivo {

// The process console: one line per call, standard error unless a sink is installed.
class Console {
public:
    using Sink = std::function<void(std::string_view line)>;

    static void log(std::string_view line);
    // Replaces the sink; an empty sink restores standard error. Returns the previous sink.
    static Sink setSink(Sink sink);
};

}  // namespace kivo
