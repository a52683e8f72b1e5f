#pragma once
// What the maze needs from outside: the room the level flow plays in, the record, the ledger, the
// reward flight and the reward panels the level flow opens, the start-up services. Only the
// composition root (app) and tests assign these; each default keeps a bare maze (tests, the level
// tool) playable on its own.
#include <functional>
#include <string>
#include <vector>

#include "levels/LevelsApi.h"
#include "platform/Math.h"
#include "platform/Object.h"

// The room as built.
struct FlowLevelInfo {
    int file = 0;  // level-file number built (0: none yet)
    int width = 0, height = 0;
    int remaining = 0;  // tiles still to paint
    pb::Vector3 playerPosition{};
    pb::Quaternion playerRotation{};
};

// Where on the screen the room may lie: a rectangle in pixels (top-left origin) of a screen of
// `screen` pixels, clear of the game screen's widgets.
struct RoomScreenArea {
    pb::Vector2 screen{};
    float left = 0, top = 0, right = 0, bottom = 0;
};

// How the red-envelope panel opens.
enum class OpenHBPanelType : int { OnePanel = 0, TwoPanel = 1 };

// The room the level flow plays in. The default is the grid model (the level file's grid, a
// plain robot object, each swipe moves it at once); the game puts the physics room in its place.
// A room never runs frames: a swipe only starts the slide, and whoever drives the frames (the
// script runner, a test) asks robotAtRest to know when it has ended.
struct MazeRoom {
    MazeRoom();  // the grid model

    // Builds the room of a level file.
    std::function<void(int levelFile)> loadLevel;
    // The room as built.
    std::function<FlowLevelInfo()> levelInfo;
    // Creates the robot from its template at the level's start; never null.
    std::function<pb::GameObject*(const std::string& templatePath, pb::Vector3 pos, pb::Quaternion rot)> spawnRobot;
    // Starts one swipe of the robot and returns at once. Empty text when the swipe was read
    // (*started tells whether it began a slide), else why not (bad word, no room, no robot).
    std::function<std::string(pb::maze::SwipeDirection dir, bool* started)> startSwipe;
    // False while the robot of this room was made in this very frame (its start hook, which sets
    // its resting place, runs at the next frame's start: a swipe now would be undone).
    std::function<bool()> robotReady;
    // True when no slide is in progress (or there is no robot to wait for).
    std::function<bool()> robotAtRest;
    // Rooms built so far: a change means the level flow moved on meanwhile.
    std::function<int()> roomsBuilt;
    // The solution from where the robot rests: the shipped one on an untouched room, else the
    // solver's. Empty text on success (*plan empty when the level is already won).
    std::function<std::string(std::vector<pb::maze::SwipeDirection>* plan)> solutionPlan;
};

// The reward panels the level flow opens. Until those panels are in the game each default does
// the least that keeps play going: a level reward (ordinary or level-up) moves on to the next
// level in the next frame, as if the player had taken it and closed the panel; the bubbles and
// the limited-time panel only log.
struct MazeRewardPanels {
    MazeRewardPanels();  // the stand-ins

    // HBPanel.ShowPanel(type, kind, source).
    std::function<void(OpenHBPanelType type, const std::string& kind, const std::string& source)> showHBPanel;
    // UIManager.Show<SuperHbPanel>(): the level-up red envelope of every fifth level.
    std::function<void()> showSuperHb;
    // QPControl.OpenQipao() / CloseQiPao(): the floating bubbles.
    std::function<void()> openQipao, closeQiPao;
    // UIManager.Show<LimitPanel>().
    std::function<void()> showLimitPanel;

    // How often the stand-ins took the place of a reward panel (tests and the dump).
    int defaultRewards = 0;
};

struct MazeImports {
    // The room the level flow plays in.
    MazeRoom room;
    // The reward panels the level flow opens.
    MazeRewardPanels rewardPanels;

    // The level flow's state is Playing (swipes are read only then).
    std::function<bool()> isPlaying = [] { return true; };
    // The player record's level-file number (Level); a negative answer means "no record": the
    // built number is kept.
    std::function<int()> recordLevelFile = [] { return -1; };
    // The level shown to the player (the record's levelindex).
    std::function<int()> shownLevel = [] { return 0; };
    // Authoring: store a level-file number in the record and save it.
    std::function<void(int levelFile)> storeRecordLevelFile = [](int) {};
    // The free part of the screen the camera fits each new room into (keeping the level file's
    // view direction and field of view). Empty, or false from it: the level file's camera as is.
    std::function<bool(RoomScreenArea*)> roomScreenArea;
    // The first-levels guide goes away at the first accepted swipe.
    std::function<void()> hideGuide = [] {};
    // A red envelope picked up on the floor: the reward flight from this world position;
    // done runs when it lands (the default lands at once).
    std::function<void(pb::Vector3 worldPosition, std::function<void()> done)> goldFlight =
        [](pb::Vector3, std::function<void()> done) {
            if (done) done();
        };
    // Ledger: the level red-envelope bar, the daily counter of floor red envelopes.
    std::function<void(float)> hbLevelFill = [](float) {};
    std::function<void()> addDayTaskLevelHb = [] {};
    // The game screen's level red-envelope bar shows the ledger's value again.
    std::function<void()> updateLevelEnvelopeBar = [] {};
    // Start-up services: the server clock and the day roll-over after it (0.1 s later, once the
    // clock's verdict is in).
    std::function<void()> startServerClockAndRollOver;
    // Sound entries. Default: the engine's audio.
    std::function<void(const std::string&)> playSound;

    MazeImports();
    static MazeImports& Get();
    // Back to the defaults.
    static void Reset();
};
