/*
 * Starts a child process with its standard streams on pipes and collects what it writes, in two
 * styles. runChild does everything in one call: it feeds the input, gathers both outputs under a
 * time limit and returns the result. LiveChild keeps the child running between calls; its waiting
 * methods read through pump, which fills the list of complete lines and the error text, and they
 * end it through reap. Both styles read output and error side by side, because a child blocks once
 * a pipe nobody reads is full.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string_view>

extern char** environ;

namespace {

struct Spawned {
    pid_t pid = -1;
    int in = -1, out = -1, err = -1;  // the child's standard input, output and error, our ends
};

// argv[0] started with its standard streams on pipes, in this process's environment with the
// "NAME=value" entries of environment in place of any of the same name; pid -1 when it could not
// start.
Spawned spawnWithPipes(const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment = {}) {
    Spawned child;
    int in[2], out[2], err[2];
    // Close-on-exec keeps our pipe ends out of the child. If it inherited the write end of its own
    // input, it would never see end of file there. The copies made by dup2 as 0, 1 and 2 do not
    // carry the flag and stay open.
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return child;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    // The pointers refer to the caller's strings, so argv and environment must stay unchanged
    // until posix_spawn returns. Both lists end in a null pointer, as the call requires.
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        // Compares the names up to "=" in full: with "LANG=C" given, an inherited "LANG=en" is
        // dropped while "LANGUAGE=en" stays.
        const auto named = [&](const std::string& set) {
            const size_t eq = set.find('=');
            return entry.substr(0, entry.find('=')) == std::string_view(set).substr(0, eq);
        };
        if (std::none_of(environment.begin(), environment.end(), named)) envp.push_back(*e);
    }
    for (const auto& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    // args[0] is taken as a path and not searched for in PATH, and argv must have at least one
    // entry.
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies by now. While this process still held a write end of out or
    // err, reading them would never reach end of file.
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return child;
    }
    child = {pid, in[1], out[0], err[0]};
    return child;
}

}  // namespace

namespace kivo::test {

ChildResult runChild(const std::vector<std::string>& argv, const std::string& input, double limitSeconds,
                     const SignalOnOutput& signalOnOutput) {
    ChildResult result;
    Spawned child = spawnWithPipes(argv);
    if (child.pid <= 0) return result;
    const pid_t pid = child.pid;
    // Without this, writing to a child that has closed its input would kill this process; now
    // write fails with -1 instead. The setting covers the whole process and is not put back.
    signal(SIGPIPE, SIG_IGN);
    // A blocking write of a large input could stall here while the child itself stalls on output
    // we are not reading.
    fcntl(child.in, F_SETFL, O_NONBLOCK);
    size_t written = 0;
    // With nothing to write, the input is closed at once so that a child reading it sees end of
    // file.
    if (input.empty()) {
        close(child.in);
        child.in = -1;
    }
    std::string outText;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    bool outOpen = true, errOpen = true, signalled = false;
    // Runs until both outputs reach end of file; unwritten input does not keep it going.
    while (outOpen || errOpen) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        // On a timeout the text gathered so far is kept, and the waitpid below collects the killed
        // child.
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3] = {{child.out, short(outOpen ? POLLIN : 0), 0},
                         {child.err, short(errOpen ? POLLIN : 0), 0},
                         {child.in, short(child.in >= 0 ? POLLOUT : 0), 0}};
        // Waits at most a second at a time: with 2.5 seconds left and a silent child the waits are
        // 1000, 1000 and about 500 ms. An interrupted poll goes round again and has the deadline
        // checked anew.
        if (poll(fds, 3, int(std::min<long>(left.count(), 1000))) < 0) continue;
        char buf[4096];
        if (fds[0].revents) {
            ssize_t n = read(child.out, buf, sizeof buf);
            if (n > 0)
                outText.append(buf, size_t(n));
            else
                outOpen = false;
            // Searches all the output so far, so a text that arrives split over two reads is still
            // found. The signal is sent once, and a signal of 0 turns this off.
            if (signalOnOutput.signal && !signalled &&
                outText.find(signalOnOutput.text) != std::string::npos) {
                signalled = true;
                kill(pid, signalOnOutput.signal);
            }
        }
        if (fds[1].revents) {
            ssize_t n = read(child.err, buf, sizeof buf);
            if (n > 0)
                result.stderrText.append(buf, size_t(n));
            else
                errOpen = false;
        }
        if (child.in >= 0 && fds[2].revents) {
            ssize_t n = write(child.in, input.data() + written, input.size() - written);
            if (n > 0) written += size_t(n);
            // Closing after the last byte gives the child its end of file; a failed write ends the
            // input in the same way.
            if (n < 0 || written == input.size()) {
                close(child.in);
                child.in = -1;
            }
        }
    }
    if (child.in >= 0) close(child.in);
    close(child.out);
    close(child.err);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal leaves exitCode at its initial value.
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    std::istringstream lines(outText);
    // A last line without a line break counts too: "a\nb" gives two lines. LiveChild differs here
    // and holds such a rest back in partial_.
    for (std::string line; std::getline(lines, line);) result.stdoutLines.push_back(line);
    return result;
}

}  // namespace kivo::test

namespace kivo::test {

// A failed start raises no error; the methods that signal or wait for the child test pid_ first.
LiveChild::LiveChild(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    Spawned child = spawnWithPipes(argv, environment);
    signal(SIGPIPE, SIG_IGN);
    if (child.pid <= 0) return;
    in_ = child.in;
    out_ = child.out;
    err_ = child.err;
    pid_ = child.pid;
}

// Kills and collects a child that is still running, then closes what is left open. pump and finish
// set a descriptor to -1 when they close it, so none is closed twice.
LiveChild::~LiveChild() {
    if (pid_ > 0) killWith(SIGKILL);
    for (int fd : {in_, out_, err_}) {
        if (fd >= 0) close(fd);
    }
}

// The pipe is in blocking mode here and no output is read meanwhile. A failed write drops the rest
// silently.
void LiveChild::send(const std::string& text) {
    size_t written = 0;
    while (in_ >= 0 && written < text.size()) {
        ssize_t n = write(in_, text.data() + written, text.size() - written);
        if (n <= 0) return;
        written += size_t(n);
    }
}

// Does at most one read per stream, each up to 4096 bytes. False means both streams had already
// ended; a timeout or a failed poll still gives true.
bool LiveChild::pump(int timeoutMs) {
    pollfd fds[2] = {{out_, short(out_ >= 0 ? POLLIN : 0), 0}, {err_, short(err_ >= 0 ? POLLIN : 0), 0}};
    if (out_ < 0 && err_ < 0) return false;
    if (poll(fds, 2, timeoutMs) <= 0) return true;
    char buf[4096];
    if (fds[0].revents) {
        ssize_t n = read(out_, buf, sizeof buf);
        if (n > 0) {
            partial_.append(buf, size_t(n));
            // Reading "a\nb" stores the line "a" and keeps "b" until its line break arrives.
            for (size_t at; (at = partial_.find('\n')) != std::string::npos;) {
                lines_.push_back(partial_.substr(0, at));
                partial_.erase(0, at + 1);
            }
        } else {
            close(out_);
            out_ = -1;
        }
    }
    if (fds[1].revents) {
        ssize_t n = read(err_, buf, sizeof buf);
        if (n > 0) {
            stderr_.append(buf, size_t(n));
        } else {
            close(err_);
            err_ = -1;
        }
    }
    return true;
}

// checked_ carries over between calls, so lines passed over are not offered again. After A, B, C a
// wait for B leaves checked_ at 2, and a later wait for A sees just C and what follows.
bool LiveChild::waitForLine(const std::function<bool(const std::string&)>& done, double limitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    for (;;) {
        for (; checked_ < lines_.size(); ++checked_) {
            if (done(lines_[checked_])) {
                ++checked_;
                return true;
            }
        }
        // Comes after the lines at hand have been examined, so even a limit of 0 looks at what has
        // already been read.
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!pump(50) && out_ < 0) return false;
        // Output has ended and nothing is left to examine, so there is no point in waiting on for
        // an error stream that may still be open.
        if (out_ < 0 && checked_ == lines_.size()) return false;
    }
}

// Blocks until the child ends. pid_ becomes -1 so that no later call signals a process number the
// system may have given to another process. Death by signal returns -1 with the number in signal_.
// The closing reads wait at most 40 times 50 ms, about two seconds.
int LiveChild::reap() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    // What it wrote before it ended; bounded, in case something else holds the pipes open.
    for (int i = 0; i < 40 && (out_ >= 0 || err_ >= 0); ++i) pump(50);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The result depends on how the child takes the signal: one that catches SIGTERM and exits with 0
// gives 0, one that dies of it gives -1.
int LiveChild::killWith(int sig) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    return reap();
}

// Leaves the child's input open, unlike finish, so it suits a child that is expected to end by
// itself. The end is judged by its output closing; past the limit it is killed and the result is
// false.
bool LiveChild::waitForEnd(double limitSeconds) {
    if (pid_ <= 0) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (out_ >= 0 && std::chrono::steady_clock::now() < deadline) pump(50);
    const bool ended = out_ < 0;
    if (!ended) kill(pid_, SIGKILL);
    reap();
    return ended;
}

int LiveChild::finish(double limitSeconds) {
    if (pid_ <= 0) return -1;
    // Closing the input tells a child that reads to end of file to stop, so this has to come
    // before the wait.
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (out_ >= 0 && std::chrono::steady_clock::now() < deadline) pump(50);
    // A child still holding its output open at the deadline is killed, and reap then normally
    // reports -1.
    if (out_ >= 0) kill(pid_, SIGKILL);
    return reap();
}

}  // namespace kivo::test
