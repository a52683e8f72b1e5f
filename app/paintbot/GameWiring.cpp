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

#include <iostream>
#include <iterator>
#include "core/Const.h"
#include "core/EventSystem.h"
#include "host/AdControl.h"
#include "host/AndroidHelper.h"
#include "host/HostBridge.h"
#include "host/UmengUtill.h"
#include "host/WeChat_AndroidHelps.h"
#include "maze/BattelManger.h"
#include "maze/FlowPhysicsLevel.h"
#include "maze/FlowSeams.h"
#include "platform/Host.h"
#include "platform/Stores.h"
#include "rewards/GamePanel.h"
#include "rewards/RewardPanels.h"
#include "daily/DailyPanels.h"
#include "rewards/RewardSeams.h"
#include "time/TimeServices.h"
#include "time/TimerSystem.h"
#include "ui/Automation.h"
#include "ui/ScriptRunner.h"
#include "ui/StateDump.h"
#include "ui/UIPanelManager.h"
#include "ui/UiScene.h"
#include "ui/UiSeams.h"
#include "withdrawal/WithdrawalSeams.h"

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

// ---- the core: tables, record, clocks of the ledger, the per-frame saves ----
namespace {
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
    Seams().localClock = [] { return pb::clock::Now(); };
    h.initInfo = [] {
        auto& sd = StaticData::Instance();
        sd.SetDataFolder(pb::paths::DataDir());
        sd.InitInfo();
    };
    // The player record is written at most once per frame: a ledger change at the end of its
    // frame, the ticking counters every ten seconds at most, everything at quit and pause.
    e.AddFlushHook([&e] {
        auto& sd = StaticData::Instance();
        if (e.FlushingAll())
            sd.Flush();
        else
            sd.FlushDue(e.time().unscaledTime);
    });
    // Settings are written once per frame at most, whatever changed them.
    e.AddFlushHook([] { pb::Settings::Save(); });
    return true;
}
}  // namespace

// ---- the host bridge: transport, receivers, the host calls of the start-up ----
namespace {
bool WireHost(GameRun& run) {
    auto transport = pb::host::MakeTransport(run.options().host);
    if (!transport) {
        fmt::print(stderr, "paintbot: unknown host '{}' (none, script or sim)\n", run.options().host);
        return false;
    }
    pb::host::SetTransport(transport);
    InstallHostBridge();
    auto& h = Boot::Hooks();
    h.sceneObjects.push_back({"AndroidHelper", [](pb::GameObject* go) { go->AddComponent<AndroidHelper>(); }});
    h.afterSceneLoad.emplace_back("WeChat_AndroidHelps", [] { WeChat_AndroidHelps::Create(); });
    // The simulated splash on the very first start only.
    h.splash = [] {
        auto& p = GameData::Instance().PlayerInfo();
        if (p.showSplash) {
            AdControl::Instance().ShowSplash();
        } else {
            AdControl::Instance().MoNiKiaping();
            p.showSplash = true;
            GameData::Instance().Save();
        }
    };
    h.banner = [] { AdControl::Instance().ShowBanner(); };
    h.androidId = [] { AdControl::Instance().GetAndroidID([] { pb::log::Info("获取成功"); }); };
    return true;
}

// ---- the time services: server clock, run clock, the day roll-over gate ----
bool WireTime(GameRun& run) {
    TimeServicesOptions o;
    o.timeServerUrl = run.options().timeServer;
    o.headless = run.options().headless;
    // A server that cannot start leaves the game on the device's time; it still plays.
    if (!InstallTimeServices(o)) pb::log::Warn("time services started without their server");
    return true;
}

// ---- the interface: panels from assets/ui, their seams into the ledger, ads and level flow ----
void WireUi(GameRun& run) {
    RegisterUiFramework();
    RegisterGameScreenComponents();
    WireWithdrawal();
    WithdrawalSeams::Get().testControls = run.options().dev;
    auto& h = Boot::Hooks();
    h.sceneObjects.push_back({"UI", [](pb::GameObject* go) {
        go->hidden = true;
        // The game's scene: the framework's panels and the game screen's.
        UiSceneResult r = BuildUiScene("ui/game_scene.json");
        for (auto& e : r.errors) pb::log::Error("interface: {}", e);
        // The red-envelope panels, and the seams of the level flow pointed at them.
        for (auto& e : InstallRewardPanels()) pb::log::Error("interface: {}", e);
        InstallDailyPanels();
    }});
    h.sceneObjects.push_back({"MUIRoot", [](pb::GameObject* go) { go->AddComponent<MUIRoot>(); }});
    auto& u = PanelSeams();
    auto& gd = GameData::Instance();
    u.androidID = [] { return GameData::Instance().PlayerInfo().androidID; };
    u.isPlayYX = [] { return GameData::Instance().PlayerInfo().isPlayYX; };
    u.isPlayYY = [] { return GameData::Instance().PlayerInfo().isPlayYY; };
    u.isShock = [] { return GameData::Instance().PlayerInfo().isShock; };
    u.setPanel = [&gd](const std::string& key, bool on) { gd.SetPanel(key, on); };
    u.addSkipPaper = [&gd](int n) { gd.AddSkipPaper(n); };
    u.addPhonePieceis = [&gd](int n) { gd.AddPhonePieceis(n); };
    u.getAndroidID = [](std::function<void()> ok) { AdControl::Instance().GetAndroidID(std::move(ok)); };
    u.showIntAd = [](const std::string& pos) { AdControl::Instance().ShowIntAd(pos); };
    u.hideBanner = [] { AdControl::Instance().HideBanner(); };
    u.showBanner = [] { AdControl::Instance().ShowBanner(); };
    u.hideMessageAd = [] { AdControl::Instance().HideMessageAd(); };
    u.showMessageAdWithDP = [](const std::string& pos) { AdControl::Instance().ShowMessageAdWithDP(pos, {}, 0, 0); };
    u.defaultTx = [] { return BattelManger::Instance().defaultTx; };
    u.defaulNike = [] { return BattelManger::Instance().defaulNike; };
}

// ---- the level flow: its start-up work and the analytics event of the loading ----
// A record that had to be replaced or repaired at start is told to the player once, as a tip
// when the game screen is up (the log has the details).
void ShowLoadNotice() {
    if (StaticData::Instance().loadNotice.empty()) return;
    static uint64_t timer = 0;
    timer = pb::engine().AddTimer(2.f, 0.5f, [] {
        auto& notice = StaticData::Instance().loadNotice;
        auto& bm = BattelManger::Instance();
        if (!notice.empty() && bm.isShow) return;  // another tip is up: the next try
        if (!notice.empty()) bm.ShowTip(notice);
        notice.clear();
        pb::engine().CancelTimer(timer);
    });
}

void WireLevelFlow(GameRun& run) {
    auto& h = Boot::Hooks();
    h.firstEnterEvent = [] { GameData::Instance().SaveMai("FirstEnterGameLoading", ""); };
    h.initValues = [] {
        BattelManger::Instance().InitValues();
        ShowLoadNotice();
    };
    // The physics room: its world, templates, LevelsManager in the scene, and the seams of the
    // level flow and the maze. The grid room stays the default for the tools.
    flowphysics::Install(run.engine());
}

// ---- the script runner and the state dump ----
std::string HostAnswer(const std::string& object, const std::string& method, const std::string& text) {
    auto* script = dynamic_cast<pb::ScriptHostTransport*>(&pb::host::Transport());
    if (!script) return "the run has no scripted host (use --host script)";
    script->PostAnswer(object, method, text);
    // Delivered at the start of the next frame, as a host's answer would be.
    pb::engine().Frame(1.f / 60.f);
    return {};
}

void WireAutomation(GameRun&) {
    auto& a = Automation();
    a.swipe = [](const std::string& dir) {
        std::string r = Flow().swipe(dir);
        if (r.empty()) pb::engine().Frame(1.f / 60.f);
        return r;
    };
    a.solve = [] { return Flow().solve(); };
    a.host = HostAnswer;
    a.record = []() -> nlohmann::json {
        auto info = StaticData::Instance().playerInfo;
        if (!info) return nullptr;
        return nlohmann::json::parse(savefile::Write(*info), nullptr, false);
    };
    a.state = [] {
        return std::string(BattelManger::HasInstance() ? GameStatesName(BattelManger::Instance().gameState()) : "Prepare");
    };
    a.tip = [] { return BattelManger::HasInstance() ? BattelManger::Instance().lastTip() : std::string(); };
    a.level = []() -> nlohmann::json {
        FlowLevelInfo i = Flow().levelInfo();
        if (i.file == 0) return nullptr;
        return {{"file", i.file}, {"width", i.width}, {"height", i.height}, {"remaining", i.remaining}};
    };
    a.analytics = [] { return UmengUtill::umengSave().ToJson(); };
    a.hostCalls = [] { return pb::host::CallsJson(); };
}
}  // namespace

bool WireGame(GameRun& run) {
    if (!WireCore(run)) return false;
    if (!WireHost(run)) return false;
    if (!WireTime(run)) return false;
    WireUi(run);
    WireDevice();
    WireLevelFlow(run);
    WireAutomation(run);
    return true;
}

std::optional<int> RunWiredScript(GameRun& run) {
    const auto& o = run.options();
    if (o.scriptFile.empty()) return std::nullopt;
    ScriptRunner runner;
    bool loaded = false;
    if (o.scriptFile == "-") {
        std::string text((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
        loaded = runner.Load(text);
    } else {
        loaded = runner.LoadFile(o.scriptFile);
    }
    if (!loaded) {
        fmt::print(stderr, "paintbot: {}\n", runner.loadResult().Describe());
        return 2;
    }
    ScriptResult r = runner.Run();
    if (!r.ok) {
        fmt::print(stderr, "paintbot: {}: {}\n", o.scriptFile, r.Describe());
        return r.exitCode();
    }
    return 0;
}

int RunWiredHeadless(GameRun& run) {
    auto& e = run.engine();
    const auto& o = run.options();
    if (auto code = RunWiredScript(run)) {
        if (*code == 0 && o.frames > 0 && !e.quitRequested()) e.RunFrames(o.frames);
        return *code;
    }
    int frames = o.frames;
    if (frames < 0) frames = 600;
    e.RunFrames(frames);
    return 0;
}

nlohmann::json DumpWiredState(const GameRun& run) {
    nlohmann::json j = StateDump::Snapshot();
    j["boot"] = Boot::TraceLog();
    return j;
}

#ifdef PAINTBOT_HAVE_SDL
#include "platform/sdl/SdlVideo.h"
#include "GameRender.h"

void RenderWired(GameRun& run, pb::sdl::Video& v) { RenderGame(v); }
#endif
