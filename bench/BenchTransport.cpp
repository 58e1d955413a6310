// 10,000 signed requests through the SDK's transport against the same bodies sent by a bare
// libcurl multi loop, to the same server on loopback. Each run happens in a child process of its
// own, so the peak resident memory of one does not hide the other's.
//
// The server is kivo-sandbox when KIVO_BENCH_BACKEND gives its base URL (KIVO_BENCH_BUNDLE then
// names the bundle whose "KivoSDKConfig.plist" it reads); otherwise a small HTTP server on an
// ephemeral loopback port inside this process.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <httplib.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "core/config/KivoSDK_Cofing.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "server/KivoSDK_Heartbeat_Mgr.h"
#include "server/KivoSDK_PhpApi_Api.h"
#include "server/KivoSDK_PhpApi_HttpTool.h"
#include "server/KivoSDK_PhpApi_HttpTool_Param.h"
#include "server/KivoSDK_Server_IP.h"
#include "server/KivoSDK_Server_TimeStamp.h"

namespace {

constexpr int kRequests = 10000;
constexpr int32_t kApi = 0;  // the heartbeat, which every backend answers
const ESeviceType kService = ESeviceType::loginUrl;

struct RunResult {
    double seconds = 0;
    long peakRssKb = 0;
    long startRssKb = 0;
    int succeeded = 0;
    int failed = 0;
};

long currentRssKb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The in-process backend: answers every heartbeat at once, keeps connections alive.
class LoopbackServer {
public:
    LoopbackServer() {
        server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        server_.set_keep_alive_max_count(1000000);
        server_.Post("/api/common/heartbeat", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"code":200,"msg":"ok","timestamp":1700000000,"result":{}})", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~LoopbackServer() {
        server_.stop();
        thread_.join();
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

std::string backendBase() {
    if (const char* url = getenv("KIVO_BENCH_BACKEND"); url && *url) return url;
    static LoopbackServer* server = new LoopbackServer;  // lives until the process ends
    return server->base();
}

// The child's app: a bundle with the identities to sign with, the backend's base URL, a known
// server time and client address.
void setUpChildApp(const std::string& base) {
    char tmpl[] = "/tmp/palisk-bench-transport-XXXXXX";
    std::string root = mkdtemp(tmpl);
    std::string bundle = root + "/Demo.app";
    kivo::makeFolders(bundle);
    kivo::makeFolders(root + "/home");
    if (const char* given = getenv("KIVO_BENCH_BUNDLE"); given && *given) {
        bundle = given;
    } else {
        kivo::Json urls = {{"loginUrl", base}, {"payUrl", base}, {"toolUrl", base}};
        kivo::Json config = {
            {"KivoSDK_AppInfo",
             {{"App_Id", "1001"},
              {"App_Secret", "bench-login-secret"},
              {"Tool_App_Id", "2001"},
              {"Tool_App_Secret", "bench-tool-secret"},
              {"Trace_App_Id", "3001"},
              {"Trace_App_Secret", "bench-trace-secret"},
              {"Sign_Prefix", "bk"}}},
            {"KivoSDK_HttpUrl", {{"main", urls}}},
            {"KivoSDK_HttpTraceUrl", kivo::Json::array({base})},
        };
        kivo::writeFileAtomically(bundle + "/KivoSDKConfig.plist", *kivo::writeXmlPropertyList(config));
        kivo::writeFileAtomically(bundle + "/Info.plist",
                                  *kivo::writeXmlPropertyList(kivo::Json{{"CFBundleIdentifier", "com.palisk.bench"}}));
    }
    kivo::AppEnvironment::configure(bundle, root + "/home");
    kivo::Bundle::reload();
    KivoSDK_Cofing::reloadForTesting();
    KivoSDK_Heartbeat_Mgr::shareInstance().setServerHeaderUrl(kService, base);
    KivoSDK_Server_IP::shareInstance().setHttpIPObj(KivoSDK_HttpIp_Model{"127.0.0.1", "Loopback", ""});
}

kivo::Json requestParams(int i) {
    return {{"game_id", "3001"}, {"seq", i}};
}

// Counts answers until the last one arrives.
class Tally {
public:
    void add(bool ok) {
        std::lock_guard lock(mutex_);
        (ok ? succeeded : failed)++;
        if (succeeded + failed == kRequests) done_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [this] { return succeeded + failed == kRequests; });
    }
    int succeeded = 0, failed = 0;

private:
    std::mutex mutex_;
    std::condition_variable done_;
};

RunResult runSdkTransport(const std::string& base) {
    setUpChildApp(base);
    RunResult result;
    result.startRssKb = currentRssKb();
    Tally tally;
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRequests; ++i) {
        KivoSDK_PhpApi_HttpTool::postReqWithSeviceType(
            kService, kApi, requestParams(i),
            [&tally](const KivoSDK_PhpApi_ReponsePtr& r) { tally.add(r->o_code == 200); },
            [&tally](const std::string&) { tally.add(false); });
    }
    tally.wait();
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.succeeded = tally.succeeded;
    result.failed = tally.failed;
    return result;
}

size_t discardBody(char*, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(size * count, '\0');
    return size * count;
}

// The floor: the same bodies, already signed, through one multi handle with the same
// per-host connection limit, and nothing done with the answers but checking their status.
RunResult runBareCurl(const std::string& base) {
    setUpChildApp(base);
    const std::string url = KivoSDK_PhpApi_Api::getHttpUrlWithServiceType(kService, kApi);
    std::vector<std::string> bodies;
    bodies.reserve(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        bodies.push_back(KivoSDK_PhpApi_HttpTool::dicChangeToForm(
            KivoSDK_PhpApi_HttpTool_Param::resetHttpPostParam(requestParams(i), kService)));
    }
    RunResult result;
    result.startRssKb = currentRssKb();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    auto start = std::chrono::steady_clock::now();
    CURLM* multi = curl_multi_init();
    curl_multi_setopt(multi, CURLMOPT_MAX_HOST_CONNECTIONS, kivo::HttpClient::maxConnectionsPerHost);
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    std::vector<std::string> replies(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 15000L);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodies[i].size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bodies[i].data());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discardBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &replies[i]);
        curl_multi_add_handle(multi, easy);
    }
    int running = 1;
    while (running) {
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            long status = 0;
            curl_easy_getinfo(message->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            (message->data.result == CURLE_OK && status == 200 ? result.succeeded : result.failed)++;
            curl_multi_remove_handle(multi, message->easy_handle);
            curl_easy_cleanup(message->easy_handle);
        }
        if (running) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return result;
}

// Runs one measurement in a fresh child process and reads back what it measured.
RunResult inChild(RunResult (*run)(const std::string&), const std::string& base) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        RunResult r = run(base);
        r.peakRssKb = peakRssKb();
        ssize_t written = write(fds[1], &r, sizeof r);
        _exit(written == ssize_t(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    RunResult r;
    ssize_t got = read(fds[0], &r, sizeof r);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (got != ssize_t(sizeof r)) r = {};
    return r;
}

double g_sdkRate = 0;
double g_bareRate = 0;

void measure(benchmark::State& state, RunResult (*run)(const std::string&), double& rate) {
    const std::string base = backendBase();
    RunResult last;
    double seconds = 0;
    for (auto _ : state) {
        last = inChild(run, base);
        if (last.seconds <= 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        seconds += last.seconds;
        state.SetIterationTime(last.seconds);
    }
    rate = kRequests * double(state.iterations()) / seconds;
    state.counters["requests_per_second"] = rate;
    state.counters["peak_rss_kb"] = double(last.peakRssKb);
    state.counters["rss_growth_kb"] = double(last.peakRssKb - last.startRssKb);
    state.counters["failed"] = double(last.failed);
}

void BM_SdkTransport(benchmark::State& state) {
    measure(state, &runSdkTransport, g_sdkRate);
}
void BM_BareCurlMulti(benchmark::State& state) {
    measure(state, &runBareCurl, g_bareRate);
}
BENCHMARK(BM_BareCurlMulti)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SdkTransport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_sdkRate > 0 && g_bareRate > 0) {
        std::printf("SDK transport / bare libcurl multi: %.1f%% of the requests per second (goal: 80%%)\n",
                    100.0 * g_sdkRate / g_bareRate);
    }
    return 0;
}
