#pragma once
// The one game scene and its start-up order:
//  1. the scene's objects are made; their creation hooks run (Main loads tables and the record,
//     UIRoot registers the panels and shows the loading panel, LevelsManager publishes itself);
//  2. the three start-up functions run (number units, the WeChat answer object, the run clock);
//  3. before their first frame, Main asks the host for splash, banner and identifier, sends
//     "FirstEnterGameLoading", plays the music and starts the level flow's work; MUIRoot starts
//     the run-state listeners and the run-time clock;
//  4. the loading panel fills in about 100 frames and shows the game screen, which starts the level.
// Each subsystem adds its part through the hooks below; Trace() records what ran, in order.
#include <functional>
#include <string>
#include <vector>

#include "platform/Engine.h"

struct BootHooks {
    using Fn = std::function<void()>;
    // Step 1, in this order: objects the scene holds (each a name and a maker).
    std::vector<std::pair<std::string, std::function<void(pb::GameObject*)>>> sceneObjects;
    // Main's creation hook after the frame rate: StaticData.InitInfo().
    Fn initInfo;
    // Step 2: the three start-up functions.
    std::vector<std::pair<std::string, Fn>> afterSceneLoad;
    // Step 3, Main before its first frame, (a) to (f).
    Fn splash, banner, firstEnterEvent, music, androidId, initValues;
};

class Boot {
public:
    static BootHooks& Hooks();
    // Makes the scene in the engine and runs step 2; the frames that follow do the rest.
    static void BuildScene();
    static void Trace(const std::string& step);
    static const std::vector<std::string>& TraceLog();
};

// The start-up component of the scene.
class Main : public pb::Component {
public:
    void Awake() override;
    void Start() override;
};
