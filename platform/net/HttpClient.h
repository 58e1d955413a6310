#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivo {

class WorkQueue;

struct HttpRequest {
    // "GET" or "POST".
    std::string method = "GET";
    std::string url;
    // Sent as it is with a POST.
    std::string body;
    // Whole header lines, "Name: value".
    std::vector<std::string> headers;
    // The whole exchange ends in an error this many seconds after send, waiting for a connection
    // and connecting included.
    double timeoutSeconds = 60.0;
    // A body larger than this once decoded ends the exchange in an error.
    size_t maxBodyBytes = defaultMaxBodyBytes;

    static constexpr size_t defaultMaxBodyBytes = 4 << 20;
};

// The server's answer, whatever its status code.
struct HttpURLResponse {
    // The absolute URL that answered (after redirects).
    std::string url;
    long statusCode = 0;
};

struct HttpError {
    // The HTTP library's error number.
    int code = 0;
    std::string description;
    // The URL of the request that failed.
    std::string failingUrl;
};

// An HTTP client in the manner of a shared URL session: one background thread drives every
// transfer, connections are kept alive and reused (at most maxConnectionsPerHost per host; more
// transfers to one host wait their turn in the order they were sent), certificates and host names
// are verified, cookies are kept in memory, redirects are followed (never from https to http) and
// the environment's proxy settings and trust store (SSL_CERT_FILE) apply. A request goes out at
// most once: when its connection closes after it was sent, the exchange fails. Bodies are capped
// (maxBodyBytes). Completions run on the client's completion queue.
class HttpClient {
public:
    // The body, the response when the server answered, and the error when the exchange failed.
    using Completion = std::function<void(std::string data, std::optional<HttpURLResponse> response,
                                          std::optional<HttpError> error)>;

    static constexpr long maxConnectionsPerHost = 6;

    // The process's client; it completes on WorkQueue::httpCompletion() and is never destroyed.
    static HttpClient& shared();

    explicit HttpClient(WorkQueue& completionQueue);
    // Transfers still running complete with an error.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Returns at once; the completion runs exactly once, on the completion queue. Any thread.
    void send(HttpRequest request, Completion completion);

    // For benchmarks of everything up to the network: while a sink is set, each request sent is
    // handed to the transport thread as usual, which gives it to the sink (on that thread) in
    // place of the network; its completion never runs, and waitUntilIdle waits for the sink to
    // have it. An empty sink puts the transport back. Any thread.
    using Sink = std::function<void(const HttpRequest& request)>;
    void setSinkForTesting(Sink sink);

    // Transfers sent whose completion is not yet on the completion queue.
    size_t transfersInFlight() const;
    // Blocks until every transfer sent has its completion on the completion queue (not necessarily
    // run yet), or until timeoutSeconds have passed; false then. For tests and orderly shutdown.
    bool waitUntilIdle(double timeoutSeconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kivo
