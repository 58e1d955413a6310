#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/foundation/Json.h"

namespace kivo::test {

// The built kivo-sandbox as a child process on an ephemeral loopback port, for integration tests.
// Started by the constructor (which fails the test with a fatal error if it cannot start), stopped
// by the destructor; the child also dies with the test process.
class SandboxBackend {
public:
    // The identities of testConfig(); tests that sign by hand use these.
    static constexpr const char* kAppId = "1001";
    static constexpr const char* kAppSecret = "sandbox-login-secret";
    static constexpr const char* kToolAppId = "2001";
    static constexpr const char* kToolAppSecret = "sandbox-tool-secret";
    static constexpr const char* kTraceAppId = "3001";
    static constexpr const char* kTraceAppSecret = "sandbox-trace-secret";
    static constexpr const char* kSignPrefix = "sb";

    // A whole "KivoSDKConfig" with the identities above and every service pointed at baseUrl
    // (production environment), ready for writeXmlPropertyList.
    static Json testConfig(const std::string& baseUrl);

    explicit SandboxBackend(const std::string& configPath);
    ~SandboxBackend();
    SandboxBackend(const SandboxBackend&) = delete;
    SandboxBackend& operator=(const SandboxBackend&) = delete;

    int port() const { return port_; }
    std::string baseUrl() const;  // "http://127.0.0.1:<port>", no trailing slash

    // Every request received so far, oldest first: {"seq", "method", "path", "remotePort",
    // "contentType", "body" (as it came), "fields" (decoded form fields), "code" (the reply's code,
    // null when scripted), "status", "signature" ("ok", "bad", "missing", "unknown_app",
    // "unsigned"), "scripted"}. path filters; clear empties the log.
    Json requests(const std::string& path = "", bool clear = false) const;
    void clearRequests() const;

    // Makes the next `times` requests to path (0 or less: all, until clearScripts) answer with
    // the HTTP status and body instead, after delayMs; drop closes the connection mid-answer.
    // hold keeps each such request waiting until release(), then answers it with the body, or as
    // the backend would when there is none.
    struct Script {
        std::string path;
        int status = 200;
        std::string body;
        int delayMs = 0;
        int times = 1;
        bool drop = false;
        bool hold = false;
    };
    void script(const Script& script) const;
    void clearScripts() const;
    // Lets the held requests go once at least atLeast of them have arrived; returns how many went.
    int release(int atLeast = 1) const;

    // The backend's clock: pinned to one second, or the system's shifted by an offset.
    void pinTime(int64_t unixTime) const;
    void shiftTime(int64_t offset) const;
    int64_t now() const;

    Json state() const;  // accounts, users, orders, codes, catalogue, trace reports

    struct Response {
        int status = 0;  // 0: no answer (transport failure)
        std::string body;
        Json json() const;  // the body parsed, null when it is not JSON
    };
    Response post(const std::string& path, const std::string& formBody) const;
    Response get(const std::string& path) const;

private:
    Response control(const std::string& method, const std::string& path, const std::string& body) const;

    pid_t pid_ = -1;
    int stdoutFd_ = -1;
    int port_ = 0;
};

}  // namespace kivo::test
