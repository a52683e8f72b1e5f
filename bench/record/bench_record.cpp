// One level-win award with its save: draw and credit an amount and a progress gain, report the
// progress, redraw the bar, count the daily task, then write the record. "coalesced" writes once
// (the frame's flush); "per_op" writes after every changing operation, as an unbatched ledger
// would. Arg: 1 = fsync on, 0 = off.
#include <filesystem>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "core/Const.h"
#include "core/CoreImports.h"
#include "core/EventSystem.h"
#include "core/GameData.h"
#include "core/SaveFile.h"
#include "core/StaticData.h"
#include "platform/FileIO.h"
#include "platform/Log.h"

namespace {

namespace stdfs = std::filesystem;

struct Game {
    stdfs::path dir;
    EventCallback bar = MakeEventCallback([](const std::any&) {});

    Game() {
        dir = stdfs::temp_directory_path() / fmt::format("paintbot-bench-record-{}", ::getpid());
        stdfs::remove_all(dir);
        singletons::ResetAll();
        EventSystem::ResetForTests();
        CoreImports::Reset();
        EventSystem::Register(Const::UpdateGamePanelBar, bar);
        auto& sd = StaticData::Instance();
        sd.SetDataFolder(dir);
        sd.tableLoader = [](ConfigTables& t, std::string&) {
            t.hbDic = {{1, {1, 0, 50, 0.3f, 0.5f}}, {2, {2, 50, 1e9f, 0.01f, 0.02f}}};
            t.hbFillDic[1] = {{1, {1, 1, 1, 0, 0.5f, 1}}, {2, {2, 1, 2, 60, 0.1f, 0.2f}}};
            t.unlockDic[1] = UnlockLevelConfig{1, 0.3f, 10, 0, "", 0, "key1"};
            return true;
        };
        sd.InitInfo();
        // A record of a player some hundred levels in: the once-only list dominates its size.
        auto& p = GameData::Instance().PlayerInfo();
        for (int level = 1; level <= 100; ++level)
            for (const char* e : {"level_start", "level_win", "level_hb_show", "level_hb_get", "level_hb_click"})
                p.maiDian.push_back(fmt::format("{}{}", e, level));
        GameData::Instance().SaveNow();
    }
    ~Game() {
        singletons::ResetAll();
        EventSystem::ResetForTests();
        std::error_code ec;
        stdfs::remove_all(dir, ec);
        pb::fs::SetDurable(true);
    }
};

void Award(benchmark::State& state, bool coalesced) {
    Game game;
    pb::fs::SetDurable(state.range(0) != 0);
    auto& gd = GameData::Instance();
    auto after = [&] {
        if (!coalesced) gd.SaveNow();
    };
    auto writes = pb::fs::WriteCount();
    for (auto _ : state) {
        float amount = gd.RanomHB();
        float gain = gd.RandomHbFill();
        after();
        gd.AddHB(amount);
        after();
        gd.AddHBfill(gain);
        after();
        gd.AddDayTaskNum(DayTaskType::PassLevelHB);
        after();
        gd.Flush();
    }
    state.counters["writes_per_award"] =
        static_cast<double>(pb::fs::WriteCount() - writes) / static_cast<double>(state.iterations());
    state.counters["file_bytes"] = static_cast<double>(savefile::Write(gd.PlayerInfo()).size() + 1);
}

void BM_LevelWinAward_coalesced(benchmark::State& s) { Award(s, true); }
void BM_LevelWinAward_per_op(benchmark::State& s) { Award(s, false); }

// The record's text alone, to show what a write costs before it reaches the disk.
void BM_WriteRecordText(benchmark::State& state) {
    Game game;
    const auto& p = GameData::Instance().PlayerInfo();
    for (auto _ : state) benchmark::DoNotOptimize(savefile::Write(p));
}

void BM_ParseRecordText(benchmark::State& state) {
    Game game;
    std::string text = savefile::Write(GameData::Instance().PlayerInfo());
    for (auto _ : state) benchmark::DoNotOptimize(savefile::Parse(text));
}

}  // namespace

BENCHMARK(BM_LevelWinAward_coalesced)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelWinAward_per_op)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteRecordText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParseRecordText)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
