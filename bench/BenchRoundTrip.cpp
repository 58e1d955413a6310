// One engine request round trip against its floor: parsing the same request and writing the
// same answer with the same JSON code. Plain, with an observer that only counts events, and with
// palisk's own observer, the step reporter, signing and posting its reports and handing them to
// the HTTP client's transport thread, where a sink stands in for the network.
#include <benchmark/benchmark.h>

#include "bench/BenchTempFolder.h"
#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/bridge/KivoSDK_Unity_IOSPlugin.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/net/HttpClient.h"
#include "platform/unity/UnityFramework.h"
#include "server/trace/KivoSDK_Event_internal_processor.h"

#include <stdlib.h>
#include <atomic>
#include <filesystem>
#include <utility>

namespace {

const std::string kRequest =
    R"({"mainOrder":"sys","subOrder":"info","callbackId":"1024","args":"{\"tag\":\"deviceInfo\",\"extra\":\"abc\"}"})";
const std::string kResult = R"({"deviceModel":"x86_64","systemVersion":"6.1","lang":"en"})";

// An engine that keeps only the size of what it receives.
class SinkEngine : public kivo::SilentUnityFramework {
public:
    void sendMessageToGOWithName(const std::string&, const std::string&,
                                 const std::string& message) override {
        received += message.size();
    }
    size_t received = 0;
};

class AnswerAtOnce : public KivoSDK_MsgSubDealer_Protocol {
public:
    std::string p_getMainOrderStr() override { return "sys"; }
    std::string p_getSubOrderStr() override { return "info"; }
    void p_dealMsgWithSubOrder(const kivo::OptText&, const kivo::OptText&,
                               const kivo::CommiterPtr& c) override {
        c->commitCallbackMsg(kResult);
    }
};

// What reached the HTTP client's transport thread.
struct Sunk {
    std::atomic<size_t> reports{0};
    std::atomic<size_t> bytes{0};
} g_sunk;

std::shared_ptr<SinkEngine> setUp() {
    static std::shared_ptr<SinkEngine> engine = [] {
        std::string root = kivo::bench::tempFolderRemovedAtExit("palisk-bench");
        // The demo bundle's configuration gives the trace service's address and signing identity.
        kivo::AppEnvironment::configure(KIVO_DEMO_BUNDLE, root);
        auto e = std::make_shared<SinkEngine>();
        kivo::UnityFrameworkSlot::set(e);
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
        KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(std::make_shared<AnswerAtOnce>());
        // Nothing reaches the network; the step reporter observes only where a benchmark says so.
        kivo::HttpClient::shared().setSinkForTesting([](const kivo::HttpRequest& request) {
            g_sunk.reports += 1;
            g_sunk.bytes += request.body.size();
        });
        KivoSDK_Event_internal_processor::shareInstance().resetForTesting();
        return e;
    }();
    return engine;
}

void BM_EngineRoundTrip(benchmark::State& state) {
    auto engine = setUp();
    for (auto _ : state) {
        KivoSDK_Unity_IOSPlugin::pushMsgWithValue(kRequest);
    }
    benchmark::DoNotOptimize(engine->received);
}

// The same with one observer on the SDK event bus, as the trace reporter is in the app.
void BM_EngineRoundTripObserved(benchmark::State& state) {
    auto engine = setUp();
    static int observer;
    size_t events = 0;
    kivo::NotificationCenter::defaultCenter().addObserver(&observer, KivoNotification_KivoSDK_Event_Analytic,
                                                          [&events](const kivo::Notification&) { ++events; });
    for (auto _ : state) {
        KivoSDK_Unity_IOSPlugin::pushMsgWithValue(kRequest);
    }
    kivo::NotificationCenter::defaultCenter().removeObserver(&observer);
    benchmark::DoNotOptimize(events);
}

// With the step reporter on the bus, as in palisk: every answer's trace is signed and posted.
void BM_EngineRoundTripStepReporter(benchmark::State& state) {
    auto engine = setUp();
    auto& reporter = KivoSDK_Event_internal_processor::shareInstance();
    reporter.initData();
    const size_t reportsBefore = g_sunk.reports, bytesBefore = g_sunk.bytes;
    for (auto _ : state) {
        KivoSDK_Unity_IOSPlugin::pushMsgWithValue(kRequest);
    }
    // The timing has ended: the transport thread takes the rest of what was handed to it.
    kivo::HttpClient::shared().waitUntilIdle(600);
    reporter.resetForTesting();
    state.counters["reports"] =
        benchmark::Counter(double(g_sunk.reports - reportsBefore), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] =
        benchmark::Counter(double(g_sunk.bytes - bytesBefore), benchmark::Counter::kAvgIterations);
}

void BM_ParseAndWriteFloor(benchmark::State& state) {
    setUp();
    size_t total = 0;
    for (auto _ : state) {
        auto parsed = KivoSDK_Tool::getJsonWithStr(kRequest);
        benchmark::DoNotOptimize(parsed);
        kivo::Json answer = {{"code", "0"}, {"callbackId", "1024"}, {"content", kResult}};
        total += KivoSDK_Tool::getJsonStrWithDic(answer).size();
    }
    benchmark::DoNotOptimize(total);
}

}  // namespace

// KIVO_BENCH_ITERATIONS=N runs each benchmark for exactly N iterations, as bench/instructions.py
// does to count instructions per request under callgrind.
int main(int argc, char** argv) {
    const char* fixed = std::getenv("KIVO_BENCH_ITERATIONS");
    const std::pair<const char*, void (*)(benchmark::State&)> benchmarks[] = {
        {"BM_EngineRoundTrip", &BM_EngineRoundTrip},
        {"BM_EngineRoundTripObserved", &BM_EngineRoundTripObserved},
        {"BM_EngineRoundTripStepReporter", &BM_EngineRoundTripStepReporter},
        {"BM_ParseAndWriteFloor", &BM_ParseAndWriteFloor},
    };
    for (const auto& [name, run] : benchmarks) {
        auto* registered = benchmark::RegisterBenchmark(name, run);
        if (fixed) registered->Iterations(std::atoll(fixed));
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
