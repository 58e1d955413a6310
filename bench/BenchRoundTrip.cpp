// One engine request round trip against its floor: parsing the same request and writing the
// same answer with the same JSON code. Plain, with an observer that only counts events, and with
// palisk's own observer, the step reporter, signing and posting its reports up to the HTTP
// client's queue, where a sink stands in for the network.
#include <benchmark/benchmark.h>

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
#include <filesystem>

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

// What reached the HTTP client's queue.
struct Sunk {
    size_t reports = 0;
    size_t bytes = 0;
} g_sunk;

std::shared_ptr<SinkEngine> setUp() {
    static std::shared_ptr<SinkEngine> engine = [] {
        char tmpl[] = "/tmp/palisk-bench-XXXXXX";
        std::string root = mkdtemp(tmpl);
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
BENCHMARK(BM_EngineRoundTrip);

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
BENCHMARK(BM_EngineRoundTripObserved);

// With the step reporter on the bus, as in palisk: every answer's trace is signed and posted.
void BM_EngineRoundTripStepReporter(benchmark::State& state) {
    auto engine = setUp();
    auto& reporter = KivoSDK_Event_internal_processor::shareInstance();
    reporter.initData();
    const Sunk before = g_sunk;
    for (auto _ : state) {
        KivoSDK_Unity_IOSPlugin::pushMsgWithValue(kRequest);
    }
    reporter.resetForTesting();
    state.counters["reports"] =
        benchmark::Counter(double(g_sunk.reports - before.reports), benchmark::Counter::kAvgIterations);
    state.counters["bytes"] =
        benchmark::Counter(double(g_sunk.bytes - before.bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_EngineRoundTripStepReporter);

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
BENCHMARK(BM_ParseAndWriteFloor);

}  // namespace

BENCHMARK_MAIN();
