// One engine request round trip against its floor: parsing the same request and writing the
// same answer with the same JSON code.
#include <benchmark/benchmark.h>

#include "core/KivoNotifications.h"
#include "core/KivoSDK.h"
#include "core/bridge/KivoSDK_Unity_CommonLib_Handle.h"
#include "core/bridge/KivoSDK_Unity_IOSPlugin.h"
#include "core/routing/KivoSDK_MsgDispather.h"
#include "core/tools/KivoSDK_Tool.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/unity/UnityFramework.h"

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

std::shared_ptr<SinkEngine> setUp() {
    static std::shared_ptr<SinkEngine> engine = [] {
        char tmpl[] = "/tmp/palisk-bench-XXXXXX";
        std::string root = mkdtemp(tmpl);
        kivo::AppEnvironment::configure(root, root);
        auto e = std::make_shared<SinkEngine>();
        kivo::UnityFrameworkSlot::set(e);
        KivoSDK::ShareInstance().initData(std::make_shared<KivoSDK_Unity_CommonLib_Handle>());
        KivoSDK_MsgDispather::ShareInstance().regSubDealerWithSubDealer(std::make_shared<AnswerAtOnce>());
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
