// The failed-report store at 5,000 and 50,000 queued reports: loading it at launch, and one
// re-send pass (51 reports delivered, the store updated on disk), against the floor of reading the
// same file with libplist alone.
#include <benchmark/benchmark.h>
#include <plist/plist.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <memory>

#include "bench/BenchTempFolder.h"
#include "core/tools/KivoSDK_Tool.h"
#include "core/tools/KivoSDK_Tool_File.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/AppEnvironment.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyList.h"
#include "server/KivoSDK_PhpApi_Api.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_Expand.h"
#include "server/trace/KivoSDK_Event_Msg_game_trace_file_Expand.h"
#include "server/trace/TraceTransport.h"

namespace fs = std::filesystem;
using kivo::Json;
using Queue = KivoSDK_Event_Msg_game_trace_Expand;
using Store = KivoSDK_Event_Msg_game_trace_file_Expand;

namespace {

constexpr double kNow = 1767225600.0;

// What one game report carries: the device information and the game's own fields.
std::string reportText(int n) {
    Json params = {{"game_id", "3001"},
                   {"mac", ""},
                   {"udid", "8B2C5E4A-51D4-4F0B-9F62-6E1D2C3B4A59"},
                   {"system", "ios"},
                   {"devres", "1170*2532"},
                   {"cpunum", ""},
                   {"cpumaxf", ""},
                   {"cpuminf", ""},
                   {"os", "17.4"},
                   {"device", "iPhone14,5"},
                   {"language", "en"},
                   {"runm", "212.437500"},
                   {"client_build_tag", "118"},
                   {"client_name", "Demo"},
                   {"version", "1.4.2"},
                   {"adfrom2", "ios_com.palisk.demo"},
                   {"bundleId", "com.palisk.demo"},
                   {"nettype", "WIFI"},
                   {"step", "level_" + std::to_string(n % 300)},
                   {"role_id", "r" + std::to_string(100000 + n)}};
    return KivoSDK_Tool::getJsonStrWithDic(params);
}

std::string folder() {
    return KivoSDK_Tool_File::getDocumentsPath() + "/" + Store::kFolderName;
}

// The store file of n reports, written once per size and copied into place for each launch.
const std::string& storeBytes(int n) {
    static std::map<int, std::string> files;
    auto& bytes = files[n];
    if (bytes.empty()) {
        Json dict = Json::object();
        auto& members = static_cast<Json::object_t::Container&>(dict.get_ref<Json::object_t&>());
        for (int i = 0; i < n; ++i) {
            members.emplace_back(
                "24_" + std::to_string(static_cast<int64_t>(kNow) - 3600 - i) + "_" + std::to_string(i),
                Json(reportText(i)));
        }
        bytes = *kivo::writeXmlPropertyList(dict);
    }
    return bytes;
}

void placeStore(int n) {
    fs::remove_all(folder());
    kivo::makeFolders(folder());
    kivo::writeFileAtomically(folder() + "/" + Store::kFileName, storeBytes(n));
}

void setUp() {
    static bool done = [] {
        std::string root = kivo::bench::tempFolderRemovedAtExit("palisk-store-bench");
        kivo::AppEnvironment::configure(root, root);
        kivo::ManualClock::install(kNow);
        // The trace service answers at once: heartbeat and reports alike.
        kivo::TraceTransport::setPostForTesting([](int32_t api, const std::optional<Json>&,
                                                   KivoSDK_PhpApi_HttpTool::FinishBlock finish,
                                                   KivoSDK_PhpApi_HttpTool::FinishAbnormalBlock) {
            static const Json body = {{"code", 1}, {"msg", "success"}, {"result", Json::object()}};
            if (finish)
                finish(KivoSDK_PhpApi_Reponse::initWithPhpReponse(body, KivoSDK_PhpApi_Api::getHttpApi(api)));
        });
        return true;
    }();
    (void)done;
}

// One launch: the store and the queue loaded from the file.
struct Launch {
    Store store;
    Queue queue{store};
    Launch() { queue.initData(); }
};

void BM_StoreLoad(benchmark::State& state) {
    setUp();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        placeStore(n);
        state.ResumeTiming();
        auto launch = std::make_unique<Launch>();
        benchmark::DoNotOptimize(launch->queue.queueCount());
        state.PauseTiming();
        launch.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreLoad)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// The floor: the same file read and parsed with libplist, nothing more.
void BM_StoreLoadFloor(benchmark::State& state) {
    setUp();
    const int n = static_cast<int>(state.range(0));
    placeStore(n);
    const std::string path = folder() + "/" + Store::kFileName;
    for (auto _ : state) {
        auto bytes = kivo::readWholeFile(path);
        plist_t root = nullptr;
        plist_from_xml(bytes->data(), static_cast<uint32_t>(bytes->size()), &root);
        benchmark::DoNotOptimize(root);
        plist_free(root);
    }
}
BENCHMARK(BM_StoreLoadFloor)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

// One heartbeat pass: 51 reports delivered and deleted from the store, the journal flushed. Each
// iteration then loses 51 new reports (not timed), so the store keeps its size.
void BM_StorePass(benchmark::State& state) {
    setUp();
    const int n = static_cast<int>(state.range(0));
    placeStore(n);
    auto launch = std::make_unique<Launch>();
    int iteration = 0;
    for (auto _ : state) {
        launch->queue.reReportToServer();
        launch->store.syncPass();
        state.PauseTiming();
        for (int i = 0; i < static_cast<int>(Queue::kReportsPerPass); ++i) {
            launch->queue.addFailTraceToQueue(24, Json{{"n", std::to_string(i)}});
        }
        // The journal's folding belongs to the background, not to a pass.
        if (++iteration % 16 == 0) launch->store.writeFailTraceToFile();
        state.ResumeTiming();
    }
    state.counters["store"] = static_cast<double>(launch->store.count());
}
// A file of 50,000 (from before the cap) is cut to the newest 20,000 at load.
BENCHMARK(BM_StorePass)->Arg(5000)->Arg(50000)->Unit(benchmark::kMicrosecond);

// Folding the journal into the property list, as going to the background does.
void BM_StoreFold(benchmark::State& state) {
    setUp();
    const int n = static_cast<int>(state.range(0));
    placeStore(n);
    auto launch = std::make_unique<Launch>();
    for (auto _ : state) {
        state.PauseTiming();
        launch->queue.addFailTraceToQueue(24, Json{{"n", "1"}});
        state.ResumeTiming();
        launch->store.writeFailTraceToFile();
    }
}
BENCHMARK(BM_StoreFold)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
