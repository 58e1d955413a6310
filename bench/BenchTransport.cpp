// 10,000 signed requests through the SDK's transport against the same bodies sent by a bare
// libcurl multi loop, to the same kivo-sandbox on loopback. The sandbox checks every signature, so
// a request only counts when the backend accepted it. Each run happens in a child process of its
// own, so the peak resident memory of one does not hide the other's. The SDK and its floor run in
// turn, so a change of load on the machine falls on both alike; each SDK run gives one percentage
// of the floor runs beside it.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "bench/BenchTempFolder.h"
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

// The sandbox's identities: the bench's bundle holds them, and the sandbox reads the same file.
kivo::Json benchConfig(const std::string& base) {
    kivo::Json urls = {{"loginUrl", base}, {"payUrl", base}, {"toolUrl", base}};
    return {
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
}

std::string g_bundle;  // the bench's app bundle, written once by the parent

// The built kivo-sandbox on an ephemeral loopback port, quiet, for the whole run.
class Sandbox {
public:
    explicit Sandbox(const std::string& configPath) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            dup2(fds[1], STDOUT_FILENO);
            execl(KIVO_SANDBOX_BINARY, KIVO_SANDBOX_BINARY, "--config", configPath.c_str(), "--port", "0",
                  "--quiet", nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string line;
        char c;
        pollfd p{fds[0], POLLIN, 0};
        while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') line += c;
        close(fds[0]);
        if (auto colon = line.rfind(':'); line.rfind("listening ", 0) == 0 && colon != std::string::npos)
            port_ = std::atoi(line.c_str() + colon + 1);
    }
    ~Sandbox() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
};

std::string backendBase() {
    static Sandbox* sandbox = [] {
        std::string root = kivo::bench::tempFolderRemovedAtExit("palisk-bench-transport");
        g_bundle = root + "/Demo.app";
        kivo::makeFolders(g_bundle);
        kivo::makeFolders(root + "/home");
        // The sandbox learns its identities before its port is known; the SDK is pointed at the
        // port by hand.
        kivo::writeFileAtomically(g_bundle + "/KivoSDKConfig.plist",
                                  *kivo::writeXmlPropertyList(benchConfig("http://127.0.0.1:1")));
        kivo::writeFileAtomically(
            g_bundle + "/Info.plist",
            *kivo::writeXmlPropertyList(kivo::Json{{"CFBundleIdentifier", "com.palisk.bench"}}));
        return new Sandbox(g_bundle + "/KivoSDKConfig.plist");  // lives until the process ends
    }();
    return sandbox->port() > 0 ? "http://127.0.0.1:" + std::to_string(sandbox->port()) : "";
}

// The child's app: the bench's bundle, the sandbox's base URL and a known client address.
void setUpChildApp(const std::string& base) {
    kivo::AppEnvironment::configure(g_bundle,
                                    std::filesystem::path(g_bundle).parent_path().string() + "/home");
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

size_t keepBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The floor: the same bodies, already signed, through one multi handle with the same per-host
// connection limit, and nothing done with the answers but checking that the backend accepted
// them. window is how many transfers are handed to libcurl at a time (the next one when one ends),
// as the SDK's transport does; 0 hands it all 10,000 at once, which libcurl handles in quadratic
// time.
RunResult runBareCurl(const std::string& base, int window) {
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
    int added = 0;
    auto add = [&] {
        const int i = added++;
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, 15000L);
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(bodies[i].size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, bodies[i].data());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &keepBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &replies[i]);
        curl_easy_setopt(easy, CURLOPT_PRIVATE, &replies[i]);
        curl_multi_add_handle(multi, easy);
    };
    while (added < kRequests && (window == 0 || added < window)) add();
    int running = 1;
    while (running) {
        curl_multi_perform(multi, &running);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            std::string* reply = nullptr;
            curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &reply);
            bool accepted =
                message->data.result == CURLE_OK && reply->find("\"code\":200") != std::string::npos;
            (accepted ? result.succeeded : result.failed)++;
            curl_multi_remove_handle(multi, message->easy_handle);
            curl_easy_cleanup(message->easy_handle);
            if (added < kRequests) {
                add();
                running = 1;
            }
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

constexpr double kGoalPercent = 90.0;

// The SDK's requests per second as a percentage of the floor's, one per interleaved pair of runs.
std::vector<double> g_percents;
double g_bareAllAtOnceRate = 0;
double g_sdkRate = 0;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

std::string percentsText() {
    std::string text;
    char buffer[32];
    for (double p : g_percents) {
        std::snprintf(buffer, sizeof buffer, "%.1f%% ", p);
        text += buffer;
    }
    std::snprintf(buffer, sizeof buffer, "%.1f%%", median(g_percents));
    return text + "(median " + buffer + ", goal: at least " + std::to_string(int(kGoalPercent)) + "%)";
}

RunResult runBareCurlWindowed(const std::string& base) {
    return runBareCurl(base, int(2 * kivo::HttpClient::maxConnectionsPerHost));
}

// Runs alternate, floor first and last: each SDK run is set against the floor runs just before and
// after it, so that a load on the machine that grows or shrinks meanwhile falls on both alike. An
// iteration's time is its SDK run's.
void BM_SdkTransport(benchmark::State& state) {
    const std::string base = backendBase();
    if (base.empty()) {
        state.SkipWithError("kivo-sandbox did not start");
        return;
    }
    RunResult sdk, bare = inChild(&runBareCurlWindowed, base);
    double sdkSeconds = 0, bareSeconds = bare.seconds;
    int bareRuns = 1;
    g_percents.clear();
    for (auto _ : state) {
        const double before = bare.seconds;
        sdk = inChild(&runSdkTransport, base);
        bare = inChild(&runBareCurlWindowed, base);
        if (before <= 0 || sdk.seconds <= 0 || bare.seconds <= 0) {
            state.SkipWithError("a child process failed");
            return;
        }
        sdkSeconds += sdk.seconds;
        bareSeconds += bare.seconds;
        ++bareRuns;
        // The SDK's rate against the mean of its neighbours' rates.
        const double floorRate = (kRequests / before + kRequests / bare.seconds) / 2;
        g_percents.push_back(100.0 * (kRequests / sdk.seconds) / floorRate);
        state.SetIterationTime(sdk.seconds);
    }
    g_sdkRate = kRequests * double(state.iterations()) / sdkSeconds;
    state.counters["requests_per_second"] = g_sdkRate;
    state.counters["floor_requests_per_second"] = kRequests * double(bareRuns) / bareSeconds;
    state.counters["peak_rss_kb"] = double(sdk.peakRssKb);
    state.counters["rss_growth_kb"] = double(sdk.peakRssKb - sdk.startRssKb);
    state.counters["floor_peak_rss_kb"] = double(bare.peakRssKb);
    state.counters["failed"] = double(sdk.failed + bare.failed);
    state.SetLabel("of the bare libcurl multi loop: " + percentsText());
}

// For reference: libcurl given every transfer at once.
void BM_BareCurlMultiAllAtOnce(benchmark::State& state) {
    const std::string base = backendBase();
    if (base.empty()) {
        state.SkipWithError("kivo-sandbox did not start");
        return;
    }
    RunResult last;
    double seconds = 0;
    for (auto _ : state) {
        last = inChild([](const std::string& b) { return runBareCurl(b, 0); }, base);
        if (last.seconds <= 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        seconds += last.seconds;
        state.SetIterationTime(last.seconds);
    }
    g_bareAllAtOnceRate = kRequests * double(state.iterations()) / seconds;
    state.counters["requests_per_second"] = g_bareAllAtOnceRate;
    state.counters["peak_rss_kb"] = double(last.peakRssKb);
    state.counters["failed"] = double(last.failed);
}
BENCHMARK(BM_SdkTransport)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BareCurlMultiAllAtOnce)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (!g_percents.empty()) {
        std::printf("SDK transport / bare libcurl multi, requests per second, interleaved runs: %s\n",
                    percentsText().c_str());
    }
    if (g_sdkRate > 0 && g_bareAllAtOnceRate > 0) {
        std::printf("SDK transport / bare libcurl multi given all at once: %.1f%%\n",
                    100.0 * g_sdkRate / g_bareAllAtOnceRate);
    }
    return 0;
}
