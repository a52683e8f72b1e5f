// paintbot in a browser page: the same run as the desktop window, with the page's event loop
// driving the frames (emscripten_set_main_loop) instead of a loop of our own. The page (web/boot.js)
// has mounted the data folder on IndexedDB, put an automation script in place when one was asked
// for, and sized the canvas before this starts.
//
// What the page can call (boot.js wraps them as window.paintbot.*):
//   paintbot_post(object, method, text)   a host answer, taken at the start of the next frame
//   paintbot_back()                         the back key (history back, Escape)
//   paintbot_resize(width, height)          the canvas' new size in device pixels
//   paintbot_run_script(text)               runs an automation script on the frames; "" or why not
//   paintbot_script_status()                "idle", "running", "done" or "failed: line N: ..."
//   paintbot_dump_state()                   the state dump as JSON text
//   paintbot_frame_stats()                  the recent frames' times as JSON (milliseconds):
//                                           {frame: [...], draw: [...], present: [...]}
//   paintbot_where(path)                    "x y" of a button's centre in canvas pixels (top-left
//                                           origin), or "" when the path names none
//   paintbot_synced(ok)                     the page's answer to a sync of the data folder
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <emscripten/emscripten.h>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>
#include <fmt/format.h>

#include "GameOptions.h"
#include "GameRun.h"
#include "GameWiring.h"
#include "platform/FileIO.h"
#include "platform/HostBridgeWeb.h"
#include "platform/Log.h"
#include "platform/UiCanvas.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlVideo.h"
#include "time/TimeApi.h"
#include "ui/UiApi.h"

namespace {

// The page's folders: the preloaded assets, the data folder on IndexedDB (boot.js mounts it),
// the log in memory only (it changes on every line and would make every sync large).
char kAssets[] = "/assets";
constexpr const char* kDataDir = "/data/paintbot";
constexpr const char* kLogFile = "/tmp/paintbot.log";
constexpr const char* kFont = "/font.otf";

std::unique_ptr<GameRun> g_run;
std::unique_ptr<pb::sdl::Video> g_video;
double g_last = 0;
bool g_firstFrame = true;

// --- the data folder's sync to IndexedDB -----------------------------------------------------
// Every completed atomic write (temporary file, then rename, inside the page's file system) marks
// the folder; the frame that made the write starts one sync at its end. IndexedDB takes a sync in
// one transaction, so a tab closed in the middle keeps the record of the sync before.
bool g_persistent = false;
bool g_dirty = false;
bool g_syncing = false;
int g_syncFailures = 0;
size_t g_heldBeforeWrite = 0;  // host calls waiting when the folder last became unsaved

void StartSync() {
    if (!g_persistent || !g_dirty || g_syncing) return;
    g_dirty = false;
    g_syncing = true;
    // clang-format off
    EM_ASM({
        FS.syncfs(false, function (err) {
            if (err) console.warn("paintbot: saving to IndexedDB failed: " + err);
            Module.ccall("paintbot_synced", null, ["number"], [err ? 0 : 1]);
        });
    });
    // clang-format on
}

// --- automation on the frames ----------------------------------------------------------------
// The same script language as the desktop's --script. Waits let the page's frames pass (the
// browser draws and answers requests between them); every other line runs at once, as there.
struct WebScript {
    ScriptRunner runner;
    size_t next = 0;
    long waitFrames = 0;
    double waitUntil = -1;  // game time
    std::string status = "idle";
};
std::unique_ptr<WebScript> g_script;

void StepScript() {
    if (!g_script || g_script->status != "running") return;
    auto& s = *g_script;
    auto& e = g_run->engine();
    if (s.waitFrames > 0) {
        --s.waitFrames;
        return;
    }
    if (s.waitUntil >= 0) {
        if (e.time().time < s.waitUntil && !e.quitRequested()) return;
        s.waitUntil = -1;
    }
    const auto& cmds = s.runner.commands();
    while (s.next < cmds.size()) {
        const ScriptCommand& c = cmds[s.next++];
        if (c.op == ScriptCommand::Op::Wait) {
            s.waitFrames = std::max(0, c.frames - 1);  // this frame is the first
            return;
        }
        if (c.op == ScriptCommand::Op::WaitSeconds) {
            s.waitUntil = e.time().time + c.seconds;
            return;
        }
        bool quit = false;
        std::string err;
        try {
            err = ScriptRunner::Execute(c, &quit);
        } catch (const std::exception& ex) {
            err = std::string("failed: ") + ex.what();
        }
        if (!err.empty()) {
            s.status = fmt::format("failed: line {}: {}", c.line, err);
            pb::log::Error("script line {}: {}", c.line, err);
            emscripten_log(EM_LOG_CONSOLE, "paintbot: script %s", s.status.c_str());
            return;
        }
        if (quit) {
            e.Quit();
            break;
        }
    }
    s.status = "done";
    emscripten_log(EM_LOG_CONSOLE, "paintbot: script done");
}

std::string LoadScript(const std::string& text) {
    auto s = std::make_unique<WebScript>();
    if (!s->runner.Load(text)) return s->runner.loadResult().Describe();
    s->status = "running";
    g_script = std::move(s);
    return {};
}

// --- frame times -----------------------------------------------------------------------------
std::deque<double> g_frameMs, g_renderMs, g_presentMs;
constexpr size_t kFrameTimesKept = 600;

void Tick() {
    if (!g_run) return;
    auto& e = g_run->engine();
    const double start = emscripten_get_now();
    StepScript();
    const double now = emscripten_get_now();
    float dt = g_last > 0 ? static_cast<float>((now - g_last) / 1000.0) : 1.f / 60.f;
    g_last = now;
    // A tab coming back from the background does not run minutes of game in one frame.
    dt = std::clamp(dt, 0.f, 0.25f);
    e.Frame(dt);
    StartSync();
    g_frameMs.push_back(emscripten_get_now() - start);
    if (g_frameMs.size() > kFrameTimesKept) g_frameMs.pop_front();
    if (g_firstFrame) {
        g_firstFrame = false;
        EM_ASM({
            Module.firstFrameAt = performance.now();
            console.log("paintbot: first frame at " + Math.round(Module.firstFrameAt) + " ms");
        });
    }
    if (e.quitRequested()) {
        emscripten_cancel_main_loop();
        StartSync();
        EM_ASM({
            if (window.paintbot && window.paintbot.quit) window.paintbot.quit();
        });
    }
}

SDL_Window* GameWindow() {
    for (Uint32 id = 1; id < 16; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) return w;
    return nullptr;
}

// The window follows the canvas' size in device pixels (SDL alone would keep it at CSS pixels).
void Resize(int w, int h) {
    if (w <= 0 || h <= 0) return;
    if (SDL_Window* win = GameWindow()) SDL_SetWindowSize(win, w, h);
}

// clang-format off
EM_JS(int, page_flag, (const char* name), {
    return Module[UTF8ToString(name)] ? 1 : 0;
});
// The canvas' size in pixels as the page chose it (boot.js: the device's pixel ratio, capped).
EM_JS(int, page_size, (int which), {
    const c = Module.canvas;
    return Math.max(1, which ? c.height : c.width);
});
EM_JS(char*, page_origin, (), {
    return stringToNewUTF8(location.origin);
});
// ?renderer=accelerated (SDL's WebGL renderer) or =software, as PAINTBOT_RENDERER on the desktop:
// for measuring the two; the page's own pick is the software renderer (docs/WEB.md).
EM_JS(char*, page_renderer, (), {
    const r = new URLSearchParams(location.search).get("renderer");
    return r ? stringToNewUTF8(r) : 0;
});
// clang-format on

// clang-format off
EM_JS(int, page_has_host, (), {
    return window.paintbotHost && typeof window.paintbotHost.call === "function" ? 1 : 0;
});
// clang-format on

bool PageHasHost() { return page_has_host() != 0; }

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE void paintbot_back() {
    if (g_run) g_run->engine().input().KeyPress(pb::Key::Back);
}

EMSCRIPTEN_KEEPALIVE void paintbot_resize(int w, int h) { Resize(w, h); }

EMSCRIPTEN_KEEPALIVE void paintbot_synced(int ok) {
    g_syncing = false;
    if (!ok) {
        // Tried again with the next write; the record in memory is whole meanwhile. The host calls
        // waiting for it go on: a record that cannot be kept must not stop the game.
        if (++g_syncFailures == 1) pb::log::Error("the data folder could not be saved to IndexedDB");
        pb::host::web::ReleaseHeldCalls();
        g_dirty = true;
        return;
    }
    if (g_syncFailures > 0) {
        pb::log::Info("the data folder is saved to IndexedDB again after {} failed tries", g_syncFailures);
        g_syncFailures = 0;
    }
    // Calls made after a save reach the host once that save is kept: all of them when nothing was
    // written since the sync began, else those made before the next write (the next sync keeps it).
    pb::host::web::ReleaseHeldCalls(g_dirty ? g_heldBeforeWrite : SIZE_MAX);
    StartSync();
}

EMSCRIPTEN_KEEPALIVE const char* paintbot_run_script(const char* text) {
    static std::string result;
    result = g_run ? LoadScript(text ? text : "") : std::string("the game is not running");
    return result.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* paintbot_script_status() {
    static std::string s;
    s = g_script ? g_script->status : "idle";
    return s.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* paintbot_dump_state() {
    static std::string text;
    text = g_run ? g_run->DumpState().dump(2, ' ', false, nlohmann::json::error_handler_t::replace) : "{}";
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* paintbot_frame_stats() {
    static std::string text;
    nlohmann::json j = {{"frame", g_frameMs}, {"draw", g_renderMs}, {"present", g_presentMs}};
    text = j.dump();
    return text.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* paintbot_where(const char* path) {
    static std::string text;
    text.clear();
    std::string why;
    pb::GameObject* go = g_run && path ? ResolveUiPath(path, &why) : nullptr;
    auto* rt = go && go->activeInHierarchy() ? go->GetComponent<pb::RectTransform>() : nullptr;
    if (rt && g_video) {
        pb::Vector2 at = pb::ScreenCenterOf(*rt);
        text = fmt::format("{} {}", at.x, static_cast<float>(g_video->height()) - at.y);
    }
    return text.c_str();
}

}  // extern "C"

int main(int argc, char** argv) {
    // The page's arguments (boot.js: --script), with the preloaded assets unless they name others.
    std::vector<char*> args(argv, argv + argc);
    std::string assetsFlag = "--assets", assets = kAssets;
    if (std::none_of(args.begin(), args.end(),
                     [](const char* a) { return std::string_view(a).rfind("--assets", 0) == 0; })) {
        args.push_back(assetsFlag.data());
        args.push_back(assets.data());
    }
    int code = 0;
    auto opts = ParseGameOptions(static_cast<int>(args.size()), args.data(), code);
    if (!opts) {
        emscripten_log(EM_LOG_ERROR, "paintbot: the page's arguments were refused (%d)", code);
        return code;
    }
    opts->headless = false;
    if (opts->dataDir.empty()) opts->dataDir = kDataDir;
    if (opts->logFile.empty()) opts->logFile = kLogFile;
    // The host page's bridge when it has one; without it the game answers itself, as with none.
    if (opts->host == "none" && PageHasHost()) opts->host = "web";
    // The clock is asked of the page's own origin (the time server serves the page too).
    if (opts->timeServer.empty()) {
        char* origin = page_origin();
        opts->timeServer = std::string(origin) + "/api/apps/game/timestamp.action";
        std::free(origin);
    }
    g_persistent = page_flag("paintbotStorage") != 0;
    setenv("PAINTBOT_FONT", kFont, 1);
    // The run clock moves with the frames: a page has no thread to tick it.
    GameClock2::UsePace({});
    pb::fs::SetWriteObserver([](const std::filesystem::path&) {
        if (!g_dirty) g_heldBeforeWrite = pb::host::web::HeldCalls();
        g_dirty = true;
    });
    pb::host::web::SetHoldCalls([] { return g_persistent && (g_dirty || g_syncing); });

    g_run = std::make_unique<GameRun>(*opts);
    if (!g_run->Start()) {
        emscripten_log(EM_LOG_ERROR, "paintbot: the game could not start");
        return 1;
    }
    std::string error;
    if (char* renderer = page_renderer()) {
        setenv("PAINTBOT_RENDERER", renderer, 1);
        std::free(renderer);
    }
    const int w = page_size(0), h = page_size(1);
    g_video = pb::sdl::Video::Create(true, w, h, "涂涂机器人", error);
    if (!g_video) {
        emscripten_log(EM_LOG_ERROR, "paintbot: no canvas: %s", error.c_str());
        return 1;
    }
    Resize(w, h);
    if (g_video->art().empty()) {
        emscripten_log(EM_LOG_ERROR, "paintbot: no art: %s", g_video->artError().c_str());
        return 1;
    }
    auto& e = g_run->engine();
    if (auto audio = pb::sdl::SdlAudio::Create()) e.SetAudio(std::move(audio));
    ApplySoundSettings();
    e.input().SetScreenSize({static_cast<float>(g_video->width()), static_cast<float>(g_video->height())});
    e.SetRenderer([] {
        const double t0 = emscripten_get_now();
        RenderWired(*g_run, *g_video);
        const double t1 = emscripten_get_now();
        g_video->Present();
        const double t2 = emscripten_get_now();
        g_renderMs.push_back(t1 - t0);
        g_presentMs.push_back(t2 - t1);
        if (g_renderMs.size() > kFrameTimesKept) g_renderMs.pop_front();
        if (g_presentMs.size() > kFrameTimesKept) g_presentMs.pop_front();
        if (!g_video->PumpEvents(g_run->engine())) g_run->engine().Quit();
    });
    UiImports::Get().automation.screenshot = [](const std::string& path) -> std::string {
        RenderWired(*g_run, *g_video);
        std::string err;
        return g_video->SaveScreenshot(path, err) ? std::string() : err;
    };
    if (!g_video->PumpEvents(e)) e.Quit();
    if (!opts->scriptFile.empty()) {
        std::string text;
        auto r = pb::fs::ReadFile(opts->scriptFile, 1 << 20);
        std::string why = r.ok() ? LoadScript(r.data) : opts->scriptFile + ": " + r.error;
        if (!why.empty()) emscripten_log(EM_LOG_ERROR, "paintbot: script %s", why.c_str());
    }
    pb::log::Info("the page runs the game: canvas {}x{}, host {}, data folder {}", g_video->width(), g_video->height(),
                  opts->host, g_persistent ? "kept in IndexedDB" : "in memory only");
    // The browser calls Tick once per display frame; main returns and the page keeps running.
    emscripten_set_main_loop(Tick, 0, 0);
    return 0;
}
