#pragma once
// Two flags the rest of the game watches: whether the app is in the foreground, and whether it
// is being torn down. Each lives on its own object, made by UtilsInit and kept across scenes.
#include <functional>
#include <vector>

#include "platform/Reactive.h"

class ListenGameRunState : public pb::Component {
public:
    // True in the foreground, false in the background.
    static pb::ReactiveProperty<bool>& GameStatue_RunForward();
    void OnApplicationPause(bool paused) override { GameStatue_RunForward().SetValue(!paused); }
};

class ListenGameBeDestroy : public pb::Component {
public:
    // Turns true at app teardown, so that records kept on a schedule are saved a last time.
    static pb::ReactiveProperty<bool>& GameIsBeDestroy();
    void OnDestroy() override { GameIsBeDestroy().SetValue(true); }
};

// Marks its object to survive scene changes before its first frame.
class DontDestroyObj : public pb::Component {
public:
    void Start() override { gameObject()->dontDestroyOnLoad = true; }
};

class UtilsInit {
public:
    // Makes the two run-state listener objects and starts the run-time clock. Called once.
    static void AutoRunInit();
    // What AutoRunInit starts besides the listeners (the run-time clock registers here).
    static std::vector<std::function<void()>>& RunInitHooks();
};
