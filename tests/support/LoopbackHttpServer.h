#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivo::test {

// A small HTTP/1.1 server on an ephemeral loopback port, plain or over TLS, for what a hostile
// backend does: each request, read whole (headers and a Content-Length body), goes to the handler,
// whose answer is written back byte for byte; no answer closes the connection at once. Connections
// stay open between requests. Every request is recorded before it is answered.
class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string target;  // path and query, as sent
        std::string body;
        int connection = 0;  // which connection it came on, counting from 1
    };
    using Handler = std::function<std::optional<std::string>(const Request& request)>;

    // With a caFile the server speaks TLS with a certificate for 127.0.0.1 that a certificate
    // authority made for it has signed; that authority's certificate is written to caFile (PEM).
    explicit LoopbackHttpServer(Handler handler, const std::string& caFile = "");
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>" or "https://...", no trailing slash.
    std::string baseUrl() const;
    std::vector<Request> requests() const;
    int connections() const;

    // A whole answer: the status line, Content-Length, the extra header lines and the body.
    static std::string answer(int status, const std::string& body,
                              const std::vector<std::string>& headers = {});

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kivo::test
