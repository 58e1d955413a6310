// kivo-sandbox: the maker's backend services on loopback, for development and tests.
//
//   kivo-sandbox --config FILE [--host 127.0.0.1] [--port 18080] [--quiet]
//                [--time-window SECONDS] [--max-records N]
//
// The first line on stdout is "listening HOST:PORT" (port 0 picks a free one). SIGTERM or SIGINT
// stops it at once, and it exits with status 0.

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "tools/sandbox/SandboxConfig.h"
#include "tools/sandbox/SandboxServer.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "kivo-sandbox: %s\n"
                 "usage: kivo-sandbox --config FILE [--host 127.0.0.1] [--port 18080] [--quiet]\n"
                 "                    [--time-window SECONDS] [--max-records N]\n",
                 why);
    return 2;
}

bool parseNumber(const char* text, long long* out) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, *out);
    return ec == std::errc() && p == end;
}

}  // namespace

int main(int argc, char** argv) {
    std::string configPath;
    std::string host = "127.0.0.1";
    long long port = 18080;
    long long window = 300;
    long long maxRecords = 10000;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--quiet") {
            quiet = true;
        } else if (arg == "--config" || arg == "--host" || arg == "--port" || arg == "--time-window" ||
                   arg == "--max-records") {
            const char* v = value();
            if (!v) return usage((arg + " needs a value").c_str());
            if (arg == "--config") {
                configPath = v;
            } else if (arg == "--host") {
                host = v;
            } else if (arg == "--port") {
                if (!parseNumber(v, &port) || port < 0 || port > 65535)
                    return usage("--port takes 0 to 65535");
            } else if (arg == "--time-window") {
                if (!parseNumber(v, &window) || window < 0) return usage("--time-window takes seconds");
            } else if (!parseNumber(v, &maxRecords) || maxRecords < 0) {
                return usage("--max-records takes a count");
            }
        } else {
            return usage(("unknown argument " + arg).c_str());
        }
    }
    if (configPath.empty()) return usage("--config is required");

    std::string error;
    std::vector<std::string> missing;
    auto config = kivo::sandbox::SandboxConfig::read(configPath, &error, &missing);
    if (!config) {
        std::fprintf(stderr, "kivo-sandbox: %s\n", error.c_str());
        return 2;
    }
    // Only the names of missing settings are printed; the secrets themselves never are.
    for (const std::string& key : missing) {
        std::fprintf(stderr, "kivo-sandbox: \"KivoSDK_AppInfo\" has no \"%s\"; it is taken as empty\n",
                     key.c_str());
    }

    // The stop signals are taken by one thread with sigwait, so no handler runs inside the server;
    // the mask is set before any thread starts so every thread inherits it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    kivo::sandbox::ServerOptions options;
    options.logRequests = !quiet;
    options.timeWindow = window;
    options.maxRecords = size_t(maxRecords);
    kivo::sandbox::SandboxServer server(std::move(*config), options);

    int bound = server.bind(host, int(port));
    if (bound < 0) {
        std::fprintf(stderr, "kivo-sandbox: cannot listen on %s:%lld\n", host.c_str(), port);
        return 1;
    }

    // A stop signal ends serving at once (held requests and kept-alive connections included);
    // the process then ends as usual, so that sanitizer builds check it on the way out.
    std::atomic<bool> served{false};
    std::thread stopper([&] {
        int sig = 0;
        sigwait(&stopSignals, &sig);
        // A stop that comes before serving has begun would be lost: asked again until it ends.
        while (!served) {
            server.stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });

    std::printf("listening %s:%d\n", host.c_str(), bound);
    std::fflush(stdout);
    bool ok = server.listen();
    // Serving may also have ended on its own: the stopper then has nothing left to stop.
    served = true;
    pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    std::fflush(stdout);
    std::fflush(stderr);
    return ok ? 0 : 1;
}
