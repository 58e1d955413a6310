// Reading a large property list (a failed-report store of 50,000 entries) through our reader,
// beside its floor: libplist parsing the same bytes and freeing its tree, nothing else.
#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <cstdlib>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"

namespace {

// Entries shaped as the store keeps them: a key per report, a small dictionary of its fields.
kivo::Json store(int entries) {
    kivo::Json dict = kivo::Json::object();
    auto& list = dict.get_ref<kivo::Json::object_t&>();
    for (int i = 0; i < entries; ++i) {
        kivo::Json report = {
            {"api", 23 + i % 4},
            {"time", 1767225600 + i},
            {"count", i % 5},
            {"params", {{"role_id", "r" + std::to_string(i)}, {"level", i % 90}, {"step", "s"}}}};
        // Appended as the reader does: the keys are unique.
        list.std::vector<kivo::Json::object_t::value_type>::emplace_back(
            "23_" + std::to_string(1767225600 + i) + "_" + std::to_string(i), std::move(report));
    }
    return dict;
}

const std::string& bytes(bool binary, int entries) {
    static std::string xml[2], bin[2];
    std::string& slot = (binary ? bin : xml)[entries == 50000 ? 1 : 0];
    if (slot.empty()) {
        auto written = binary ? kivo::writeBinaryPropertyList(store(entries))
                              : kivo::writeXmlPropertyList(store(entries));
        if (!written) std::abort();
        slot = std::move(*written);
    }
    return slot;
}

void BM_OurReader(benchmark::State& state) {
    const std::string& b = bytes(state.range(0) != 0, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto value = kivo::parsePropertyList(b);
        if (!value || value->size() != static_cast<size_t>(state.range(1))) std::abort();
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}

void BM_LibplistAlone(benchmark::State& state) {
    const std::string& b = bytes(state.range(0) != 0, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        plist_t node = nullptr;
        if (state.range(0)) {
            plist_from_bin(b.data(), static_cast<uint32_t>(b.size()), &node);
        } else {
            plist_from_xml(b.data(), static_cast<uint32_t>(b.size()), &node);
        }
        if (!node) std::abort();
        benchmark::DoNotOptimize(node);
        plist_free(node);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * b.size()));
}

// A list cut off inside its last entry: every other entry is recovered.
void BM_SalvageCutList(benchmark::State& state) {
    const std::string& b = bytes(state.range(0) != 0, static_cast<int>(state.range(1)));
    const std::string_view cut = std::string_view(b).substr(0, b.size() * 999 / 1000);
    for (auto _ : state) {
        auto value = kivo::salvagePropertyList(cut);
        if (!value || value->empty()) std::abort();
        benchmark::DoNotOptimize(value);
    }
}

// Arguments: binary (0 XML, 1 binary), entries.
void sizes(benchmark::internal::Benchmark* b) {
    for (int binary : {0, 1}) {
        for (int entries : {5000, 50000}) b->Args({binary, entries});
    }
    b->ArgNames({"binary", "entries"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OurReader)->Apply(sizes);
BENCHMARK(BM_LibplistAlone)->Apply(sizes);
BENCHMARK(BM_SalvageCutList)->Apply(sizes);

}  // namespace

BENCHMARK_MAIN();
