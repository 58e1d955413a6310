#pragma once

#include <string>
#include <vector>

namespace kivo::test {

struct ChildResult {
    int exitCode = -1;  // -1 when killed or not started
    std::vector<std::string> stdoutLines;
    std::string stderrText;
    bool timedOut = false;
};

// A signal sent to the child once its standard output holds a given text.
struct SignalOnOutput {
    std::string text;
    int signal = 0;
};

// Runs a program with the given standard input and collects its output; kills it after
// limitSeconds (a safety limit for a hung child, not a wait for a timer).
ChildResult runChild(const std::vector<std::string>& argv, const std::string& input, double limitSeconds = 60,
                     const SignalOnOutput& signalOnOutput = {});

}  // namespace kivo::test
