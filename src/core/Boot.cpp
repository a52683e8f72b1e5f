/*
 * Builds the start-up scene from the registered hooks and runs each named step, writing its name
 * to a trace first. BuildScene makes the Main object, then the listed objects in order, then the
 * after-load functions; Main's own Awake and Start run the remaining hooks. The lists are read
 * while BuildScene runs, so hooks must be in place before it is called.
 */
#include "core/Boot.h"

#include "core/Singletons.h"
#include "platform/Log.h"

namespace {
struct BootState {
    BootHooks hooks;
    std::vector<std::string> trace;
};
BootState& B() { return LazyInstance<BootState>::Instance(); }

// An unset hook still leaves its name in the trace. A std::exception ends only its own step, so
// the later steps still run; object makers in BuildScene do not pass through here, so what they
// throw reaches the caller.
void Run(const char* name, const BootHooks::Fn& fn) {
    Boot::Trace(name);
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        pb::log::Error("start-up step {} failed: {}", name, e.what());
    }
}
}  // namespace

BootHooks& Boot::Hooks() { return B().hooks; }
void Boot::Trace(const std::string& step) { B().trace.push_back(step); }
const std::vector<std::string>& Boot::TraceLog() { return B().trace; }

void Boot::BuildScene() {
    auto& e = pb::Engine::Get();
    auto* main = e.CreateObject("Main");
    main->AddComponent<Main>();
    for (auto& [name, make] : Hooks().sceneObjects) {
        Trace("create " + name);
        auto* go = e.CreateObject(name);
        if (make) make(go);
    }
    for (auto& [name, fn] : Hooks().afterSceneLoad) Run(name.c_str(), fn);
}

void Main::Awake() {
    engine().time().targetFrameRate = 60;
    Run("InitInfo", Boot::Hooks().initInfo);
}

void Main::Start() {
    auto& h = Boot::Hooks();
    Run("splash", h.splash);
    Run("banner", h.banner);
    Run("FirstEnterGameLoading", h.firstEnterEvent);
    Run("背景音乐", h.music);
    Run("getAndroidId", h.androidId);
    Run("InitValues", h.initValues);
}
