#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/Json.h"
#include "tools/sandbox/ApiTable.h"
#include "tools/sandbox/BackendState.h"
#include "tools/sandbox/SandboxConfig.h"

namespace kivo::sandbox {

// The largest request body accepted, url-encoded forms included (store receipts make large ones).
inline constexpr size_t kPayloadLimit = 8 * 1024 * 1024;

struct ServerOptions {
    bool logRequests = true;    // one line per request on stderr (path and code, never fields)
    int64_t timeWindow = 300;   // seconds a request's "timestamp" may differ from the clock
    size_t maxRecords = 10000;  // requests kept for /__sandbox/requests, oldest dropped first
};

// The backend's clock: the system's, shifted by an offset, or pinned to a fixed second.
class SandboxClock {
public:
    int64_t now() const;
    void pin(int64_t unixTime);
    void shift(int64_t offset);
    void reset();
    Json describe() const;

private:
    mutable std::mutex mutex_;
    std::optional<int64_t> pinned_;
    int64_t offset_ = 0;
};

// The four services behind one HTTP server, plus the control endpoints under /__sandbox/.
class SandboxServer {
public:
    SandboxServer(SandboxConfig config, ServerOptions options);

    // The bound port (the chosen one for port 0), or -1.
    int bind(const std::string& host, int port);
    // Serves until stop(); false when serving could not start.
    bool listen();
    // Ends serving at once, from any thread: held requests go unanswered and the connections that
    // clients keep alive are shut down, so listen() returns without waiting out their keep-alive.
    void stop();

private:
    struct Script {
        std::string path;
        int status = 200;
        std::string body;
        int64_t delayMs = 0;
        int64_t times = 1;  // <= 0: every request until cleared
        bool drop = false;
        // Waits for /__sandbox/release before answering: with the body when one is given, else as
        // the backend would.
        bool hold = false;
    };
    struct Verdict {
        int code = 200;  // 200 when the request may be answered
        std::string msg;
        std::string signature;  // "ok", "bad", "missing", "unknown_app", "unsigned"
    };

    void serveApi(const httplib::Request& req, const std::string& body, httplib::Response& res);
    // A request refused before it reached a route: a JSON error and one log line.
    void refuse(const httplib::Request& req, httplib::Response& res, const std::string& why) const;
    Verdict checkSignature(const ApiPath& api, const Json& fields, int64_t now) const;
    std::optional<Script> takeScript(const std::string& path);
    void record(const httplib::Request& req, const std::string& body, const Json& fields, const Json& code,
                int status, const std::string& signature, bool scripted);
    // Blocks until the held requests are released; false when the server is stopping.
    bool waitForRelease();
    void releaseHeld();
    void log(const std::string& method, const std::string& path, const std::string& outcome) const;
    void writeReply(httplib::Response& res, const Reply& reply, int64_t now) const;

    void routeControl();
    Json requests(const std::string& path, bool clear);
    bool addScript(const Json& body, std::string* error);
    Json pendingScripts() const;

    SandboxConfig config_;
    ServerOptions options_;
    httplib::Server http_;
    BackendState state_;
    SandboxClock clock_;
    int port_ = -1;

    mutable std::mutex mutex_;  // records, scripts and held requests
    std::deque<Json> records_;
    uint64_t seq_ = 0;
    std::deque<Script> scripts_;
    std::condition_variable released_;
    uint64_t releases_ = 0;  // each release lets every request held before it go
    size_t held_ = 0;        // waiting for the next release
    bool stopping_ = false;
};

}  // namespace kivo::sandbox
