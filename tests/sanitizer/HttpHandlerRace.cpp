// A deliberate data race between a cpp-httplib handler, as kivo-sandbox registers them, and the
// thread that asked. Built only with the thread sanitizer: the test passes when the race is
// reported through the project's suppressions, which must cover the library's own work and never
// a handler that it calls.
#include <httplib.h>

#include <thread>

namespace {

// Volatile, so that the compiler keeps the stores nothing reads.
volatile int g_unguarded = 0;

[[gnu::noinline]] void writeFromHandler() {
    g_unguarded = 1;
}

[[gnu::noinline]] void writeFromClient() {
    g_unguarded = 2;
}

}  // namespace

int main() {
    httplib::Server server;
    server.Get("/race", [](const httplib::Request&, httplib::Response& res) {
        writeFromHandler();
        res.set_content("{}", "application/json");
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) return 2;
    std::thread serving([&] { server.listen_after_bind(); });
    httplib::Client client("127.0.0.1", port);
    const bool answered = static_cast<bool>(client.Get("/race"));
    writeFromClient();
    server.stop();
    serving.join();
    return answered ? 0 : 2;
}
