// Frames drawn and presented in a real window (run it under a display, e.g. xvfb-run -s
// "-screen 0 800x1400x24"): the whole game booted as it starts, the game screen alone and with
// each panel open over it, on the software renderer and on SDL's accelerated one (OpenGL). Each
// benchmark draws a fixed number of frames and reports the median and 99th percentile of one
// frame's draw-and-present time (p50_ms, p99_ms); vsync is off so a frame's own cost shows.
// The frames before the measured ones (the loading screen, the game screen, a panel's pop-in)
// are drawn too, as the game draws them: what the game makes ahead in them (the pictures of
// panels not shown yet) is there when the measured frames start, and no sooner. The row Start
// measures those first frames themselves, from the very first.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <benchmark/benchmark.h>

#include "GameRender.h"
#include "GameRun.h"
#include "GameWiring.h"
#include "core/Singletons.h"
#include "platform/Paths.h"
#include "platform/sdl/SdlVideo.h"
#include "ui/UIBase.h"
#include "ui/UIManager.h"
#include "ui/UiImports.h"

namespace {

constexpr int kFrames = 600;
// Rows with effects playing besides the panels: a level won, panels popping in and out; and the
// game's first frames (the loading screen, then the game screen), in which panels are drawn ahead.
const std::string kWinBeat = "WinBeat", kPopIn = "PopIn", kStart = "Start";
double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double ThreadCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}
// PAINTBOT_BENCH_WINDOW=405x720 measures another window size (the game's default window).
int WindowSize(int part) {
    int w = 720, h = 1280;
    if (const char* env = std::getenv("PAINTBOT_BENCH_WINDOW")) std::sscanf(env, "%dx%d", &w, &h);
    return part == 0 ? w : h;
}
int WindowW() { return WindowSize(0); }
int WindowH() { return WindowSize(1); }

struct WindowGame {
    std::unique_ptr<GameRun> run;
    std::unique_ptr<pb::sdl::Video> video;
    std::filesystem::path data;
    std::string error;

    WindowGame(const std::string& renderer, const std::string& panel) {
        data = std::filesystem::temp_directory_path() / ("paintbot-winbench-" + std::to_string(::getpid()));
        std::filesystem::remove_all(data);
        setenv("PAINTBOT_RENDERER", renderer.c_str(), 1);
        SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
        GameOptions o;
        o.headless = true;  // the bench draws the frames itself
        o.dataDir = data.string();
        o.assetsDir = PAINTBOT_BENCH_ASSETS;
        o.host = "sim";
        o.logFile = (data / "paintbot.log").string();
        run = std::make_unique<GameRun>(o);
        if (!run->Start()) {
            error = "the game did not start";
            return;
        }
        video = pb::sdl::Video::Create(true, WindowW(), WindowH(), "bench", error);
        if (!video) return;
        if (renderer == "accelerated" && video->software()) {
            error = "no accelerated renderer here";
            video.reset();
            return;
        }
        if (panel == kStart) return;
        // Past the loading panel to the game screen, each frame drawn as the game draws it.
        Draw(240);
        if (panel == kWinBeat) {
            // The level won by its solution: the frames measured are the win's beat (confetti,
            // the banner, the light wave) and the envelope panel popping in after it.
            std::string why = UiImports::Get().automation.solve();
            if (!why.empty()) error = "solve: " + why;
        } else if (panel == kPopIn) {
            // Panels opened and closed one after the other in the frames measured (see Frames).
        } else if (!panel.empty()) {
            UIManager::Instance().Show(panel);
            Draw(30);  // the panel's pop-in has ended
        }
    }
    void Draw(int frames) {
        const bool trace = std::getenv("PAINTBOT_BENCH_TRACE") != nullptr;
        for (int i = 0; i < frames; ++i) {
            run->engine().RunFrames(1);
            auto t0 = std::chrono::steady_clock::now();
            RenderWired(*run, *video);
            video->Present();
            if (trace) fprintf(stderr, "before %d %.2f ms\n", i + 1, Ms(std::chrono::steady_clock::now() - t0));
        }
    }
    ~WindowGame() {
        video.reset();
        run.reset();
        singletons::ResetAll();
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
};

void Frames(benchmark::State& state, std::string renderer, std::string panel) {
    WindowGame g(renderer, panel);
    if (!g.video || !g.error.empty()) {
        state.SkipWithError(g.error.c_str());
        return;
    }
    // PopIn: every 40 frames the next panel pops in, and pops out again 24 frames later.
    std::vector<std::pair<std::string, UIBase*>> popping;
    if (panel == kPopIn)
        for (const auto& [key, ui] : UIManager::Instance().allUIs())
            if (key != "GamePanel" && key != "LoginPanel" && ui) popping.emplace_back(key, ui);
    size_t frameNo = 0;
    if (panel != kStart) {
        RenderWired(*g.run, *g.video);  // the text pictures are made once and kept
        g.video->Present();
    }
    std::vector<double> ms, redrawn;
    ms.reserve(kFrames);
    const double screen = static_cast<double>(g.video->width()) * g.video->height();
    const bool trace = std::getenv("PAINTBOT_BENCH_TRACE") != nullptr;
    bool drawnAhead = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (!popping.empty()) {
            const auto& [key, ui] = popping[(frameNo / 40) % popping.size()];
            if (frameNo % 40 == 0) {
                if (trace) fprintf(stderr, "showing %s\n", key.c_str());
                UIManager::Instance().Show(key);
            }
            if (frameNo % 40 == 24) UIManager::Instance().Hide(ui);
        }
        ++frameNo;
        g.run->engine().RunFrames(1);
        state.ResumeTiming();
        auto t0 = std::chrono::steady_clock::now();
        const double c0 = ThreadCpuMs();
        const long long texts0 = g.video->textsMade(), scaled0 = g.video->scaledMade(), layers0 = g.video->layersMade();
        RenderWired(*g.run, *g.video);
        auto t1 = std::chrono::steady_clock::now();
        g.video->Finish();
        auto t2 = std::chrono::steady_clock::now();
        g.video->Present();
        auto t3 = std::chrono::steady_clock::now();
        const double cpu = ThreadCpuMs() - c0;
        ms.push_back(Ms(t3 - t0));
        redrawn.push_back(100.0 * static_cast<double>(g.video->redrawnPixels()) / screen);
        // The split: recording the draws, drawing what changed, sending it to the window; and the
        // thread's own CPU time (wall time above it is waiting).
        if (trace && !drawnAhead && PanelsDrawnAhead()) fprintf(stderr, "panels drawn ahead by frame %zu\n", ms.size());
        drawnAhead = drawnAhead || PanelsDrawnAhead();
        if (trace)
            fprintf(stderr,
                    "frame %zu %.2f ms redrawn %.1f %% record %.2f draw %.2f present %.2f cpu %.2f texts %lld scaled "
                    "%lld layers %lld\n",
                    ms.size(), ms.back(), redrawn.back(), Ms(t1 - t0), Ms(t2 - t1), Ms(t3 - t2), cpu,
                    g.video->textsMade() - texts0, g.video->scaledMade() - scaled0, g.video->layersMade() - layers0);
    }
    if (!redrawn.empty()) {
        // How much of the screen the frame cache drew again (100 with it off).
        double sum = 0;
        for (double r : redrawn) sum += r;
        state.counters["redrawn_pct"] = sum / static_cast<double>(redrawn.size());
    }
    std::sort(ms.begin(), ms.end());
    if (!ms.empty()) {
        state.counters["p50_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
        state.counters["max_ms"] = ms.back();
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        fprintf(stderr, "bench_window: needs a display (run it under xvfb-run)\n");
        return 0;
    }
    // The panels the scene registers, found by booting it once.
    std::vector<std::string> panels = {""};
    {
        WindowGame probe("software", "");
        for (const auto& [key, ui] : UIManager::Instance().allUIs())
            if (key != "GamePanel" && key != "LoginPanel") panels.push_back(key);
    }
    panels.push_back(kWinBeat);
    panels.push_back(kPopIn);
    panels.push_back(kStart);
    for (const char* renderer : {"software", "accelerated"}) {
        for (const auto& p : panels) {
            std::string name = "BM_Window" + std::to_string(WindowW()) + "x" + std::to_string(WindowH()) + "/" +
                               renderer + "/" + (p.empty() ? "GamePanel" : p);
            benchmark::RegisterBenchmark(name.c_str(), Frames, std::string(renderer), p)
                ->Iterations(kFrames)
                ->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
