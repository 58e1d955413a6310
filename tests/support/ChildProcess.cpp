#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <sstream>

extern char** environ;

namespace kivo::test {

ChildResult runChild(const std::vector<std::string>& argv, const std::string& input, double limitSeconds) {
    ChildResult result;
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        close(err[0]);
        return result;
    }
    signal(SIGPIPE, SIG_IGN);
    fcntl(in[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    if (input.empty()) {
        close(in[1]);
        in[1] = -1;
    }
    std::string outText;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    bool outOpen = true, errOpen = true;
    while (outOpen || errOpen) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3] = {{out[0], short(outOpen ? POLLIN : 0), 0},
                         {err[0], short(errOpen ? POLLIN : 0), 0},
                         {in[1], short(in[1] >= 0 ? POLLOUT : 0), 0}};
        if (poll(fds, 3, int(std::min<long>(left.count(), 1000))) < 0) continue;
        char buf[4096];
        if (fds[0].revents) {
            ssize_t n = read(out[0], buf, sizeof buf);
            if (n > 0) outText.append(buf, size_t(n));
            else outOpen = false;
        }
        if (fds[1].revents) {
            ssize_t n = read(err[0], buf, sizeof buf);
            if (n > 0) result.stderrText.append(buf, size_t(n));
            else errOpen = false;
        }
        if (in[1] >= 0 && fds[2].revents) {
            ssize_t n = write(in[1], input.data() + written, input.size() - written);
            if (n > 0) written += size_t(n);
            if (n < 0 || written == input.size()) {
                close(in[1]);
                in[1] = -1;
            }
        }
    }
    if (in[1] >= 0) close(in[1]);
    close(out[0]);
    close(err[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    std::istringstream lines(outText);
    for (std::string line; std::getline(lines, line);) result.stdoutLines.push_back(line);
    return result;
}

}  // namespace kivo::test

namespace kivo::test {

LiveChild::LiveChild(const std::vector<std::string>& argv) {
    int in[2], out[2], err[2];
    if (pipe2(in, O_CLOEXEC) || pipe2(out, O_CLOEXEC) || pipe2(err, O_CLOEXEC)) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err[1], 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    in_ = in[1];
    out_ = out[0];
    err_ = err[0];
    signal(SIGPIPE, SIG_IGN);
    if (rc == 0) pid_ = pid;
}

LiveChild::~LiveChild() {
    if (pid_ > 0) killWith(SIGKILL);
    for (int fd : {in_, out_, err_}) {
        if (fd >= 0) close(fd);
    }
}

void LiveChild::send(const std::string& text) {
    size_t written = 0;
    while (in_ >= 0 && written < text.size()) {
        ssize_t n = write(in_, text.data() + written, text.size() - written);
        if (n <= 0) return;
        written += size_t(n);
    }
}

bool LiveChild::pump(int timeoutMs) {
    pollfd fds[2] = {{out_, short(out_ >= 0 ? POLLIN : 0), 0}, {err_, short(err_ >= 0 ? POLLIN : 0), 0}};
    if (out_ < 0 && err_ < 0) return false;
    if (poll(fds, 2, timeoutMs) <= 0) return true;
    char buf[4096];
    if (fds[0].revents) {
        ssize_t n = read(out_, buf, sizeof buf);
        if (n > 0) {
            partial_.append(buf, size_t(n));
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

bool LiveChild::waitForLine(const std::function<bool(const std::string&)>& done, double limitSeconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    for (;;) {
        for (; checked_ < lines_.size(); ++checked_) {
            if (done(lines_[checked_])) {
                ++checked_;
                return true;
            }
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (!pump(50) && out_ < 0) return false;
        if (out_ < 0 && checked_ == lines_.size()) return false;
    }
}

int LiveChild::reap() {
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    // What it wrote before it ended; bounded, in case something else holds the pipes open.
    for (int i = 0; i < 40 && (out_ >= 0 || err_ >= 0); ++i) pump(50);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int LiveChild::killWith(int sig) {
    if (pid_ <= 0) return -1;
    kill(pid_, sig);
    return reap();
}

int LiveChild::finish(double limitSeconds) {
    if (pid_ <= 0) return -1;
    if (in_ >= 0) {
        close(in_);
        in_ = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(limitSeconds);
    while (out_ >= 0 && std::chrono::steady_clock::now() < deadline) pump(50);
    if (out_ >= 0) kill(pid_, SIGKILL);
    return reap();
}

}  // namespace kivo::test
