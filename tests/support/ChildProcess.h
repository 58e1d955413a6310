#pragma once

#include <sys/types.h>

#include <functional>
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

// A child the test talks to while it runs: lines to its standard input, its standard output read
// line by line, and a signal at a point the test chooses. The destructor kills what still runs.
class LiveChild {
public:
    // environment: "NAME=value" entries set for the child, in place of any of the same name.
    explicit LiveChild(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment = {});
    ~LiveChild();
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    void send(const std::string& text);
    // Reads standard output until a line satisfies done (true) or limitSeconds pass (false, a
    // safety limit); every line read is kept.
    bool waitForLine(const std::function<bool(const std::string&)>& done, double limitSeconds = 30);
    const std::vector<std::string>& stdoutLines() const { return lines_; }
    const std::string& stderrText() const { return stderr_; }
    // Sends sig and reaps the child; its exit code, -1 when a signal ended it.
    int killWith(int sig);
    // Reads its output until it ends on its own: true, or false when limitSeconds pass first (a
    // safety limit; it is then killed).
    bool waitForEnd(double limitSeconds = 30);
    // The signal that ended it, 0 when it exited or still runs.
    int endSignal() const { return signal_; }
    // Closes its input and waits (up to limitSeconds) for it to end; its exit code.
    int finish(double limitSeconds = 30);

private:
    bool pump(int timeoutMs);
    int reap();

    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, err_ = -1;
    std::string partial_;
    std::vector<std::string> lines_;
    size_t checked_ = 0;
    std::string stderr_;
    int signal_ = 0;
};

}  // namespace kivo::test
