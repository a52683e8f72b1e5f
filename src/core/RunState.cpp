/*
 * Keeps the two run-state flags and the start-up hooks in one lazily made object, so code may
 * register a hook or watch a flag before AutoRunInit runs. AutoRunInit makes the listener objects
 * first, then runs the hooks in the order they were added.
 */
#include "core/RunState.h"

#include "core/Singletons.h"

namespace {
struct Flags {
    pb::ReactiveProperty<bool> runForward{true};
    pb::ReactiveProperty<bool> beDestroy{false};
    std::vector<std::function<void()>> hooks;
};
Flags& F() { return LazyInstance<Flags>::Instance(); }
}  // namespace

pb::ReactiveProperty<bool>& ListenGameRunState::GameStatue_RunForward() { return F().runForward; }
pb::ReactiveProperty<bool>& ListenGameBeDestroy::GameIsBeDestroy() { return F().beDestroy; }
std::vector<std::function<void()>>& UtilsInit::RunInitHooks() { return F().hooks; }

void UtilsInit::AutoRunInit() {
    auto& e = pb::Engine::Get();
    auto* a = e.CreateObject("ListenGameRunState");
    a->dontDestroyOnLoad = true;
    a->AddComponent<ListenGameRunState>();
    auto* b = e.CreateObject("ListenGameBeDestroy");
    b->dontDestroyOnLoad = true;
    b->AddComponent<ListenGameBeDestroy>();
    // A hook must not add to this list, as growing the vector would invalidate the loop's
    // iterators.
    for (auto& h : RunInitHooks())
        if (h) h();
}
