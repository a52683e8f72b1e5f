// The core: tables, record, the ledger's clocks and its reports to the host layer, the per-frame saves.
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include <fmt/format.h>

#include "GameRun.h"
#include "GameWiring.h"
#include "Wire.h"
#include "config/ConfigApi.h"
#include "core/CoreApi.h"
#include "daily/DailyApi.h"
#include "host/HostApi.h"
#include "maze/MazeApi.h"
#include "platform/DeviceClock.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Stores.h"
#include "rewards/RewardsApi.h"
#include "time/TimeApi.h"
#include "ui/UiApi.h"

namespace {
// The workbook: --tables, else the one under the assets (an installed game), else the build's.
std::filesystem::path WorkbookPath(const GameOptions& o) {
    if (!o.tablesFile.empty()) return o.tablesFile;
    auto inAssets = pb::paths::AssetsDir() / "config" / "配置.xlsx";
    std::error_code ec;
    if (std::filesystem::exists(inAssets, ec)) return inAssets;
    return PAINTBOT_BUILD_WORKBOOK;
}

struct Tables {
    pb::config::TableStore store;
};
}  // namespace

bool LoadGameTables(const std::filesystem::path& workbook, std::string& error) {
    auto& t = LazyInstance<Tables>::Instance();
    auto r = t.store.Load(workbook);
    if (!r) {
        error = r.Message();
        return false;
    }
    StaticData::Instance().tableLoader = [](ConfigTables& tables, std::string& err) {
        auto ir = pb::config::IndexTables(LazyInstance<Tables>::Instance().store, tables);
        if (!ir) err = ir.Message();
        return ir.ok();
    };
    return true;
}

void WireCoreClocks() {
    auto& c = CoreImports::Get();
    c.runClock = [] { return GameClock::GetGameTime(); };
    // Always a date: the device's time stands in until the server's answer is in.
    c.serverClock = []() -> std::optional<pb::DateTime> { return GameClock::GetGameTime1(); };
    c.localClock = [] { return pb::clock::Now(); };
}

void WireCoreReports() {
    auto& c = CoreImports::Get();
    c.umStatistics = [](const std::string& name, const std::string& parameter) {
        AdControl::Instance().UMStatistics(name, parameter);
    };
    c.pushCoins = [](int gateLevel, const std::string& key, float progress) {
        WeChatContral::Instance().PushCoins(gateLevel, key, progress);
    };
    StaticData::Instance().analyticsLoader = [] { UmengUtill::ForChu(); };
}

bool WireCore(GameRun& run) {
    auto& e = run.engine();
    auto& h = Boot::Hooks();
    // The game refuses to start on a bad workbook, naming the sheet, row and column.
    std::string tableError;
    auto workbook = WorkbookPath(run.options());
    if (!LoadGameTables(workbook, tableError)) {
        fmt::print(stderr, "paintbot: the configuration workbook cannot be used:\n{}\n", tableError);
        pb::log::Error("configuration workbook {} refused", workbook.string());
        return false;
    }
    // A save file that is there but cannot be read (permissions, a folder in its place) is not
    // damage: starting would put a new player's record over it, so the game does not start.
    auto save = pb::paths::DataDir() / StaticData::kArchiveFileName;
    if (auto why = StaticData::CannotRead(save.string()); !why.empty()) {
        fmt::print(stderr,
                   "paintbot: the save file {} cannot be read: {}\n"
                   "Nothing was changed. Make it readable (or move it away to start a new player) and start again.\n",
                   save.string(), why);
        pb::log::Error("save file {} cannot be read ({}); not starting", save.string(), why);
        return false;
    }
    h.sceneObjects.push_back({"TimerSystem", [](pb::GameObject* go) { go->AddComponent<TimerSystem>(); }});
    h.music = [] { pb::Engine::Get().audio().Play("背景音乐"); };
    WireCoreClocks();
    WireCoreReports();
    h.initInfo = [] {
        auto& sd = StaticData::Instance();
        sd.SetDataFolder(pb::paths::DataDir());
        sd.InitInfo();
    };
    // The player record is written at most once per frame: a ledger change at the end of its
    // frame, the ticking counters every ten seconds at most, everything at quit and pause.
    e.AddFlushHook([&e] {
        auto& sd = StaticData::Instance();
        if (e.FlushingAll()) sd.Flush();
        else sd.FlushDue(e.time().unscaledTime);
    });
    // Settings are written once per frame at most, whatever changed them.
    e.AddFlushHook([] { pb::Settings::Save(); });
    return true;
}
