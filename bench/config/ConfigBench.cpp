// Start-up cost of the configuration: read, convert, check and index the shipped workbook.
// Target: 5 ms or less.
#include <benchmark/benchmark.h>

#include "config/TableStore.h"
#include "platform/FileIO.h"
#include "platform/Log.h"

using namespace pb::config;

static void BM_LoadShippedWorkbook(benchmark::State& state) {
    for (auto _ : state) {
        TableStore store;
        auto r = store.Load(PAINTBOT_WORKBOOK_PATH);
        ConfigTables tables;
        auto ix = IndexTables(store, tables);
        if (!r.ok() || !ix.ok()) state.SkipWithError("the shipped workbook does not load");
        benchmark::DoNotOptimize(tables);
    }
}
BENCHMARK(BM_LoadShippedWorkbook)->Unit(benchmark::kMillisecond);

// The same without the file read, to separate the parsing from the disk.
static void BM_LoadShippedWorkbookFromMemory(benchmark::State& state) {
    auto bytes = pb::fs::ReadFile(PAINTBOT_WORKBOOK_PATH).data;
    for (auto _ : state) {
        TableStore store;
        auto r = store.LoadBytes(bytes, "配置.xlsx");
        if (!r.ok()) state.SkipWithError("the shipped workbook does not load");
        benchmark::DoNotOptimize(store);
    }
}
BENCHMARK(BM_LoadShippedWorkbookFromMemory)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    pb::log::Init({}, false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
