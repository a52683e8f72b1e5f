#include "GameWiring.h"

#include "GameRun.h"
#include "config/TableStore.h"
#include "core/Boot.h"
#include "core/Singletons.h"
#include "core/GameData.h"
#include "core/GameSeams.h"
#include "core/RunState.h"
#include "core/SaveFile.h"
#include "core/StaticData.h"
#include "platform/DeviceClock.h"
#include "platform/Paths.h"
#include "platform/Log.h"

#include <fmt/format.h>
#include "platform/Stores.h"
#include "time/TimerSystem.h"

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

bool WireGame(GameRun& run) {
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
    h.sceneObjects.push_back({"TimerSystem", [](pb::GameObject* go) { go->AddComponent<TimerSystem>(); }});
    h.music = [] { pb::Engine::Get().audio().Play("背景音乐"); };
    Seams().localClock = [] { return pb::clock::Now(); };
    h.initInfo = [] {
        auto& sd = StaticData::Instance();
        sd.SetDataFolder(pb::paths::DataDir());
        sd.InitInfo();
    };
    // The player record is written at most once per frame, and at quit.
    e.AddFlushHook([] {
        if (StaticData::Instance().Dirty()) StaticData::Instance().Flush();
    });
    // Settings are written once per frame at most, whatever changed them.
    e.AddFlushHook([] { pb::Settings::Save(); });
    return true;
}

int RunWiredHeadless(GameRun& run) {
    auto& e = run.engine();
    int frames = run.options().frames;
    if (frames < 0) frames = 600;
    e.RunFrames(frames);
    return 0;
}

nlohmann::json DumpWiredState(const GameRun& run) {
    nlohmann::json j;
    j["state"] = "Prepare";
    j["normal"] = nullptr;
    j["popups"] = nlohmann::json::array();
    j["panels"] = nlohmann::json::object();
    j["tip"] = "";
    j["boot"] = Boot::TraceLog();
    if (auto info = StaticData::Instance().playerInfo) j["record"] = nlohmann::json::parse(savefile::Write(*info), nullptr, false);
    return j;
}

#ifdef PAINTBOT_HAVE_SDL
#include "platform/sdl/SdlVideo.h"
#include "GameRender.h"

void RenderWired(GameRun& run, pb::sdl::Video& v) { RenderGame(v); }
#endif
