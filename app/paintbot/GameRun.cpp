#include "GameRun.h"

#include <fstream>
#include <iostream>

#include <fmt/format.h>

#include "GameWiring.h"
#include "core/CoreApi.h"
#include "platform/DeviceClock.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "ui/UiApi.h"

#ifdef PAINTBOT_HAVE_SDL
#include <SDL.h>

#include "platform/sdl/FramePacer.h"
#include "platform/sdl/SdlAudio.h"
#include "platform/sdl/SdlVideo.h"
#endif

GameRun::GameRun(GameOptions opts) : opts_(std::move(opts)) {}

GameRun::~GameRun() {
    if (engine_) engine_->Shutdown();
    engine_.reset();
    pb::log::Shutdown();
}

bool GameRun::Start() {
    // The program refuses these while reading its options; a run made in-process stops here.
    if (std::string problem = AssetsFolderProblem(opts_); !problem.empty()) {
        fmt::print(stderr, "{}\n", problem);
        return false;
    }
    pb::paths::SetDataDir(opts_.dataDir.empty() ? pb::paths::DefaultDataDir() : std::filesystem::path(opts_.dataDir));
    if (!opts_.assetsDir.empty()) pb::paths::SetAssetsDir(opts_.assetsDir);
    if (!pb::fs::EnsureDir(pb::paths::DataDir())) {
        fmt::print(stderr, "paintbot: cannot use the data folder {}\n", pb::paths::DataDir().string());
        return false;
    }
    std::string logFile = opts_.logFile.empty() ? (pb::paths::DataDir() / "paintbot.log").string() : opts_.logFile;
    pb::log::Init(logFile, true);
    pb::log::Info("paintbot {} starting; data folder {}, assets {}", PAINTBOT_VERSION, pb::paths::DataDir().string(),
                  pb::paths::AssetsDir().string());
    // Writes cut short by a killed process leave their temporary files; nothing reads them.
    pb::fs::RemoveStaleTemps(pb::paths::DataDir());
    pb::fs::RemoveStaleTemps(pb::paths::DataDir() / "store");
    pb::random::Seed(opts_.seed);
    // Headless runs keep the clock with the frames so that a run repeats exactly.
    auto pace = opts_.headless ? pb::clock::Pace::Frames : pb::clock::Pace::Wall;
    if (opts_.now) {
        pb::clock::SetStart(*opts_.now, pace);
    } else if (opts_.headless) {
        pb::clock::SetStart(pb::clock::SystemNow(), pace);
    }
    engine_ = std::make_unique<pb::Engine>();
    if (!WireGame(*this)) return false;
    Boot::BuildScene();
    started_ = true;
    return true;
}

int GameRun::RunHeadless() {
    UiImports::Get().automation.screenshot = [this](const std::string& path) { return RenderScreenshot(path); };
    int code = RunWiredHeadless(*this);
    if (!opts_.screenshot.empty() && !WriteScreenshot(opts_.screenshot)) code = code ? code : 1;
    if (!opts_.dumpState.empty() && !WriteDump(opts_.dumpState)) code = code ? code : 1;
    return code;
}

#ifdef PAINTBOT_HAVE_SDL
namespace {
// The pictures load, and every picture a layout names has its art; otherwise what is wrong, one
// line per fault.
std::string CheckArt(pb::sdl::Video& v) {
    if (v.art().empty()) return "no art: " + v.artError();
    std::string out;
    for (const auto& line : pb::sdl::CheckLayoutArt(pb::paths::AssetsDir(), v.art()))
        out += (out.empty() ? "" : "\n") + line;
    return out;
}
}  // namespace

int GameRun::RunWindowed() {
    std::string error;
    auto video = pb::sdl::Video::Create(true, 405, 720, "涂涂机器人", error);
    if (!video) {
        fmt::print(stderr, "paintbot: cannot open a window: {}\n", error);
        return 1;
    }
    if (std::string bad = CheckArt(*video); !bad.empty()) {
        fmt::print(stderr, "paintbot: {}\n", bad);
        return 1;
    }
    if (auto audio = pb::sdl::SdlAudio::Create()) engine_->SetAudio(std::move(audio));
    ApplySoundSettings();
    engine_->input().SetScreenSize({static_cast<float>(video->width()), static_cast<float>(video->height())});
    const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
    // Every frame the engine runs is shown, whoever runs it (the loop below or a script): drawn,
    // presented, kept to the target frame rate without spinning, and the window's events read
    // for the next one. Closing the window ends the run like the game's own quit.
    // Frames are due on a fixed schedule, so the rate holds at the target rather than drifting
    // with the sleep's whole milliseconds.
    auto pacer = std::make_shared<pb::sdl::FramePacer>(pb::sdl::FramePacer::Sdl());
    engine_->SetRenderer([this, v = video.get(), pacer] {
        RenderWired(*this, *v);
        v->Present();
        pacer->Wait(engine_->time().targetFrameRate > 0 ? engine_->time().targetFrameRate : 60);
        if (!v->PumpEvents(*engine_)) engine_->Quit();
    });
    // A script's picture is of the frame as it stands, drawn again and read back before it is shown.
    UiImports::Get().automation.screenshot = [this, v = video.get()](const std::string& path) -> std::string {
        RenderWired(*this, *v);
        std::string err;
        return v->SaveScreenshot(path, err) ? std::string() : err;
    };
    int code = 0;
    if (!video->PumpEvents(*engine_)) engine_->Quit();
    // A script plays first, in the window; when it ends without quitting, the player goes on.
    if (auto scripted = RunWiredScript(*this)) code = *scripted;
    Uint64 last = SDL_GetPerformanceCounter();
    while (code == 0 && !engine_->quitRequested()) {
        Uint64 now = SDL_GetPerformanceCounter();
        float dt = static_cast<float>(static_cast<double>(now - last) / freq);
        last = now;
        engine_->Frame(dt);
    }
    if (!opts_.screenshot.empty()) {
        std::string err;
        if (!video->SaveScreenshot(opts_.screenshot, err)) {
            fmt::print(stderr, "paintbot: screenshot failed: {}\n", err);
            code = code ? code : 1;
        }
    }
    if (!opts_.dumpState.empty() && !WriteDump(opts_.dumpState)) code = code ? code : 1;
    engine_->SetRenderer(nullptr);
    UiImports::Get().automation.screenshot = [](const std::string&) -> std::string { return "the window is closed"; };
    // The teardown runs while the audio device is still open.
    engine_->Shutdown();
    return code;
}

std::string GameRun::RenderScreenshot(const std::string& path) {
    std::string error;
    auto video = pb::sdl::Video::Create(false, 720, 1280, "", error);
    if (!video) return "cannot render: " + error;
    if (std::string bad = CheckArt(*video); !bad.empty()) return bad;
    RenderWired(*this, *video);
    if (!video->SaveScreenshot(path, error)) return "screenshot failed: " + error;
    return {};
}
#else
int GameRun::RunWindowed() {
    fmt::print(stderr, "paintbot: this build has no window front-end; use --headless\n");
    return 1;
}
std::string GameRun::RenderScreenshot(const std::string&) { return "this build cannot render screenshots"; }
#endif

bool GameRun::WriteScreenshot(const std::string& path) {
    std::string error = RenderScreenshot(path);
    if (!error.empty()) fmt::print(stderr, "paintbot: {}\n", error);
    return error.empty();
}

nlohmann::json GameRun::DumpState() const {
    nlohmann::json j = DumpWiredState(*this);
    j["frames"] = engine_ ? engine_->time().frameCount : 0;
    j["gameTime"] = engine_ ? engine_->time().time : 0.f;
    j["logErrors"] = pb::log::ErrorCount();
    return j;
}

bool GameRun::WriteDump(const std::string& target) const {
    std::string text = DumpState().dump(2);
    if (target == "-") {
        std::cout << text << std::endl;
        return true;
    }
    if (!pb::fs::WriteFileAtomic(target, text + "\n")) {
        fmt::print(stderr, "paintbot: cannot write the state dump to {}\n", target);
        return false;
    }
    return true;
}
