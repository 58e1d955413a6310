#include "tests/support/SandboxBackend.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace kivo::test {
namespace {

// Reads the child's first stdout line, giving up after the time-out.
std::string readLine(int fd, std::chrono::milliseconds timeout) {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) return "";
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, int(left.count())) <= 0) continue;
        char c;
        ssize_t n = read(fd, &c, 1);
        if (n <= 0) return "";
        if (c == '\n') return line;
        line += c;
    }
}

}  // namespace

Json SandboxBackend::testConfig(const std::string& baseUrl) {
    Json urls = {{"loginUrl", baseUrl}, {"payUrl", baseUrl}, {"toolUrl", baseUrl}};
    return {{"KivoSDK_AppInfo",
             {{"App_Id", kAppId},
              {"App_Secret", kAppSecret},
              {"Tool_App_Id", kToolAppId},
              {"Tool_App_Secret", kToolAppSecret},
              {"Trace_App_Id", kTraceAppId},
              {"Trace_App_Secret", kTraceAppSecret},
              {"Sign_Prefix", kSignPrefix},
              {"HttpUrl_Type", 3}}},
            {"KivoSDK_HttpUrl", {{"sandbox", urls}}},
            {"KivoSDK_HttpTraceUrl", Json::array({baseUrl})}};
}

SandboxBackend::SandboxBackend(const std::string& configPath) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "kivo-sandbox: no pipe";
        return;
    }
    const std::string binary = KIVO_SANDBOX_BINARY;
    pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // Only async-signal-safe calls until exec: the test process has other threads.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        dup2(fds[1], STDOUT_FILENO);
        const char* argv[] = {binary.c_str(), "--config", configPath.c_str(), "--port", "0", nullptr};
        execv(binary.c_str(), const_cast<char* const*>(argv));
        _exit(127);
    }
    close(fds[1]);
    stdoutFd_ = fds[0];
    if (pid_ < 0) {
        ADD_FAILURE() << "kivo-sandbox: fork failed";
        return;
    }
    std::string line = readLine(stdoutFd_, std::chrono::seconds(10));
    auto colon = line.rfind(':');
    if (line.rfind("listening ", 0) == 0 && colon != std::string::npos)
        port_ = std::atoi(line.c_str() + colon + 1);
    if (port_ <= 0) ADD_FAILURE() << "kivo-sandbox did not start: \"" << line << "\" (" << binary << ")";
}

SandboxBackend::~SandboxBackend() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (waitpid(pid_, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A sanitizer's report (a leak, a race) ends it with another status.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "kivo-sandbox did not end cleanly on SIGTERM (wait status " << status
            << "); see its output above";
    }
    if (stdoutFd_ >= 0) close(stdoutFd_);
}

std::string SandboxBackend::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

Json SandboxBackend::Response::json() const {
    Json parsed = Json::parse(body, nullptr, false);
    return parsed.is_discarded() ? Json() : parsed;
}

SandboxBackend::Response SandboxBackend::control(const std::string& method, const std::string& path,
                                                 const std::string& body) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    httplib::Result result = method == "GET"      ? client.Get(path)
                             : method == "DELETE" ? client.Delete(path)
                                                  : client.Post(path, body, "application/json");
    if (!result) return {};
    return {result->status, result->body};
}

SandboxBackend::Response SandboxBackend::post(const std::string& path, const std::string& formBody) const {
    httplib::Client client("127.0.0.1", port_);
    client.set_connection_timeout(5);
    client.set_read_timeout(30);
    httplib::Result result = client.Post(path, formBody, "application/x-www-form-urlencoded");
    if (!result) return {};
    return {result->status, result->body};
}

SandboxBackend::Response SandboxBackend::get(const std::string& path) const {
    return control("GET", path, "");
}

Json SandboxBackend::requests(const std::string& path, bool clear) const {
    std::string target = "/__sandbox/requests?clear=" + std::string(clear ? "1" : "0");
    if (!path.empty()) target += "&path=" + httplib::detail::encode_query_param(path);
    return control("GET", target, "").json();
}

void SandboxBackend::clearRequests() const {
    control("DELETE", "/__sandbox/requests", "");
}

void SandboxBackend::script(const Script& s) const {
    Json body = {{"path", s.path},   {"code", s.status}, {"body", s.body}, {"delayMs", s.delayMs},
                 {"times", s.times}, {"drop", s.drop},   {"hold", s.hold}};
    Response r = control("POST", "/__sandbox/script", body.dump());
    EXPECT_EQ(r.status, 200) << r.body;
}

void SandboxBackend::clearScripts() const {
    control("DELETE", "/__sandbox/script", "");
}

int SandboxBackend::release(int atLeast) const {
    Json answer = control("POST", "/__sandbox/release", Json{{"atLeast", atLeast}}.dump()).json();
    int released = answer.is_object() && answer["released"].is_number() ? answer["released"].get<int>() : 0;
    EXPECT_GE(released, atLeast) << "fewer requests held than expected";
    return released;
}

void SandboxBackend::pinTime(int64_t unixTime) const {
    control("POST", "/__sandbox/time", Json{{"now", unixTime}}.dump());
}

void SandboxBackend::shiftTime(int64_t offset) const {
    control("POST", "/__sandbox/time", Json{{"offset", offset}}.dump());
}

int64_t SandboxBackend::now() const {
    Json t = control("GET", "/__sandbox/time", "").json();
    return t.is_object() && t["now"].is_number() ? t["now"].get<int64_t>() : 0;
}

Json SandboxBackend::state() const {
    return control("GET", "/__sandbox/state", "").json();
}

}  // namespace kivo::test
