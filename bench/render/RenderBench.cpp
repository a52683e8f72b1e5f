// A 720 x 1280 frame of the largest shipped level drawn by the software renderer offscreen:
// the room alone, and the room under the interface (the game screen when the scene lists it,
// else the settings panel over the room), with a frame of game time between draws so the
// overlays, the robot and the tweens move as in play.
#include <filesystem>
#include <memory>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "GameRender.h"
#include "core/Singletons.h"
#include "levels/LevelData.h"
#include "maze/LevelSimulation.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Particles.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "platform/sdl/SdlVideo.h"
#include "ui/UIManager.h"
#include "ui/UiScene.h"

namespace {

pb::maze::LevelData Largest() {
    pb::maze::LevelData best;
    int most = 0;
    for (int n = 1; n <= 100; ++n) {
        auto text = pb::Resources::LoadText("Level/Level" + std::to_string(n));
        if (!text) continue;
        auto r = pb::maze::ReadLevel(*text, "Level" + std::to_string(n));
        if (r.level && r.level->levelWidth * r.level->levelHeight > most) {
            most = r.level->levelWidth * r.level->levelHeight;
            best = *r.level;
        }
    }
    return best;
}

struct Frame {
    std::unique_ptr<pb::maze::LevelSimulation> sim;
    std::unique_ptr<pb::sdl::Video> video;
    bool ok = false;

    explicit Frame(bool withUi) {
        pb::log::Init("", false);
        pb::paths::SetAssetsDir(PAINTBOT_BENCH_ASSETS);
        std::string error;
        video = pb::sdl::Video::Create(false, 720, 1280, "", error);
        if (!video) return;
        sim = std::make_unique<pb::maze::LevelSimulation>();
        if (!sim->Build(Largest())) return;
        if (withUi) {
            RegisterUiFramework();
            std::error_code ec;
            bool game = std::filesystem::exists(pb::paths::AssetsDir() / "ui" / "game_scene.json", ec);
            auto scene = BuildUiScene(game ? "ui/game_scene.json" : "ui/scene.json");
            if (!scene.canvas) return;
            auto& ui = UIManager::Instance();
            if (game) {
                ui.Show("GamePanel");
            } else {
                if (UIBase* login = ui.GetBase("LoginPanel")) login->gameObject()->SetActive(false);
                ui.Show("SetPanel");
            }
            sim->Frames(30);
        }
        ok = true;
    }
    ~Frame() {
        video.reset();
        sim.reset();
        singletons::ResetAll();
    }
};

// The busiest moment of the effects: the win's confetti, its banner and light, a paint splash
// and the coins of a credit, started again every half second so that every frame is inside it.
void Celebrate() {
    auto& fx = pb::fx::Effects();
    fx.Clear();
    float k = pb::fx::ScreenScale();
    fx.Start(pb::fx::presets::Confetti(), {360 * k, 1300 * k, 0}, k);
    fx.Start(pb::fx::presets::PaintSplash(), {3, 1, 3});
    fx.ShowBanner("过关", 1.f);
    fx.Note("level_won", 0, 1.2f);
    for (int i = 0; i < 6; ++i) {
        pb::fx::Flight f;
        f.sprite = "coin";
        f.from = {360 * k, 640 * k}, f.to = {180 * k, 1200 * k}, f.delay = 0.06f * static_cast<float>(i);
        f.size = 60 * k;
        fx.Fly(f);
    }
}

void Run(benchmark::State& state, bool withUi, bool celebrating = false) {
    Frame f(withUi);
    if (!f.ok) {
        state.SkipWithError("the level or the offscreen renderer could not be made");
        return;
    }
    RenderGame(*f.video);  // the text pictures are made once and kept
    int frame = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (celebrating && frame++ % 30 == 0) Celebrate();
        f.sim->Frames(1);
        state.ResumeTiming();
        RenderGame(*f.video);
        benchmark::ClobberMemory();
    }
    state.counters["texts_cached"] = static_cast<double>(f.video->cachedTextCount());
}

void BM_RoomFrame720x1280(benchmark::State& state) { Run(state, false); }
void BM_GameFrame720x1280(benchmark::State& state) { Run(state, true); }
void BM_GameFrameCelebrating720x1280(benchmark::State& state) { Run(state, true, true); }

}  // namespace

BENCHMARK(BM_RoomFrame720x1280)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GameFrame720x1280)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_GameFrameCelebrating720x1280)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK_MAIN();
