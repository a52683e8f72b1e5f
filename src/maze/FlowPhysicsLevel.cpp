/*
 * Lets the level flow drive the physics room. The room itself lives in LevelsManager, reached
 * through its static instance, while the State here remembers the robot made last, its spawn
 * frame, its swipe count and the rooms loaded. A slide runs over later frames, so a caller waits
 * for RobotReady, starts a swipe, and waits for RobotAtRest before the next swipe or before asking
 * for a plan. Install has to run before the scene is built, because it adds the hooks that make
 * the camera and the manager.
 */
#include "maze/FlowPhysicsLevel.h"

#include <optional>
#include <vector>

#include "core/CoreApi.h"
#include "levels/LevelsApi.h"
#include "maze/BattelManger.h"
#include "maze/FlowGridLevel.h"
#include "maze/LevelSimulation.h"
#include "maze/LevelsManager.h"
#include "maze/MazeImports.h"
#include "maze/MazeTemplates.h"
#include "maze/RobotController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Resources.h"
#include "platform/UiCamera.h"

using namespace pb;
using pb::maze::LevelsManager;
using pb::maze::RobotController;

namespace flowphysics {
namespace {
constexpr const char* kFirstRobot = "Perfabs/Player/Robot0";

struct State {
    GameObject* robotObject = nullptr;
    uint64_t robotId = 0;  // a live object at a freed robot's address is not the robot
    // Null when the object made has no RobotController, as with the bare fallback object.
    RobotController* robot = nullptr;
    int swipes = 0;
    int spawnFrame = -1;
    int rooms = 0;
};
State& S() { return LazyInstance<State>::Instance(); }

// A manager counts only once its fileIndex is above 0; before that, callers get null, the same as
// with no manager.
LevelsManager* Levels() {
    LevelsManager* lm = LevelsManager::instance;
    return lm && lm->fileIndex > 0 ? lm : nullptr;
}

// Reads the level file again and builds a plain grid from it, because the solver takes a LevelGrid
// and not the objects in the scene. Each stage that fails puts its reason in *error and returns
// nullopt.
std::optional<pb::maze::LevelGrid> GridOf(int file, std::string* error) {
    std::string asset = pb::maze::LevelAssetName(file);
    auto text = Resources::LoadText(asset);
    if (!text) {
        *error = asset + ": the level file is missing or unreadable";
        return std::nullopt;
    }
    pb::maze::LevelReadResult r = pb::maze::ReadLevel(*text, asset);
    if (!r.ok()) {
        *error = r.error;
        return std::nullopt;
    }
    pb::maze::LevelGridResult g = pb::maze::LevelGrid::Build(*r.level, asset);
    if (!g.ok()) {
        *error = g.error;
        return std::nullopt;
    }
    return std::move(g.grid);
}

// The solver's answer for the room with the robot moved to the tile it rests on.
std::optional<std::vector<pb::maze::SwipeDirection>> SolveFromRobot(int file, RobotController* r, std::string* error) {
    std::optional<pb::maze::LevelGrid> g = GridOf(file, error);
    if (!g) return std::nullopt;
    Vector3 p = r->transform().position();
    // World x and z become the tile's x and y.
    int rx = pb::maze::TileOf(p.x), ry = pb::maze::TileOf(p.z);
    // Inside has to be tested first: beyond the edge, Index would not name a tile of this grid.
    if (!g->Inside(rx, ry) || g->Blocked(g->Index(rx, ry))) {
        *error = "the robot does not stand on the room's floor";
        return std::nullopt;
    }
    std::vector<std::string> rows;
    // Highest y first, the same row order the grid model hands to FromRows. Floor that is already
    // painted is written like any other floor.
    for (int y = g->Height() - 1; y >= 0; --y) {
        std::string line;
        for (int x = 0; x < g->Width(); ++x) line += x == rx && y == ry ? 'R' : g->Blocked(g->Index(x, y)) ? '#' : '.';
        rows.push_back(std::move(line));
    }
    pb::maze::LevelGridResult here = pb::maze::LevelGrid::FromRows(rows);
    if (!here.ok()) {
        *error = here.error;
        return std::nullopt;
    }
    pb::maze::SolveResult s = pb::maze::SolveLevel(*here.grid);
    if (!s.solved) {
        *error = "no solution: " + s.error;
        return std::nullopt;
    }
    return s.swipes;
}

}  // namespace

void Install(Engine& e) {
    PhysicsWorld::Install(e);
    // The tile template stands for the whole set: if it is registered, the templates already there
    // are kept.
    if (!Resources::HasTemplate(pb::maze::kTileTemplate)) pb::maze::RegisterMazeTemplates();
    auto& h = Boot::Hooks();
    // Listed ahead of LevelsManager, whose hook looks this object up by name and so needs it to
    // exist.
    h.sceneObjects.push_back({"Main Camera", [](GameObject* go) {
                                  go->tag = "MainCamera";
                                  go->AddComponent<Camera>();
                              }});
    h.sceneObjects.push_back({"LevelsManager", [](GameObject* go) {
                                  auto* lm = go->AddComponent<LevelsManager>();
                                  lm->mainCamera = engine().Find("Main Camera");
                              }});
}

void FillRoom(MazeRoom& room) {
    room.loadLevel = Load;
    room.levelInfo = Info;
    room.spawnRobot = SpawnRobot;
    room.startSwipe = StartSwipe;
    room.robotReady = RobotReady;
    room.robotAtRest = RobotAtRest;
    room.roomsBuilt = RoomsBuilt;
    room.solutionPlan = SolutionPlan;
}

void Load(int file) {
    LevelsManager* lm = LevelsManager::instance;
    if (!lm) {
        log::Error("no LevelsManager in the scene: level {} not built", file);
        return;
    }
    lm->LoadLevel(file);
    // Counts the loads passed on to the manager; a call without a manager leaves the number as it
    // was.
    ++S().rooms;
}

FlowLevelInfo Info() {
    FlowLevelInfo i;
    LevelsManager* lm = Levels();
    if (!lm) {
        i.remaining = 1;  // nothing to win without a room
        return i;
    }
    i.file = lm->fileIndex;
    i.width = lm->width;
    i.height = lm->height;
    i.remaining = lm->remainingTiles;
    i.playerPosition = lm->playerPosition;
    i.playerRotation = lm->playerRotation;
    return i;
}

GameObject* SpawnRobot(const std::string& templatePath, Vector3 pos, Quaternion rot) {
    std::string path = templatePath;
    if (!Resources::HasTemplate(path)) {
        log::Error("robot template {} is missing; {} plays instead", templatePath, kFirstRobot);
        path = kFirstRobot;
    }
    // Also reached when the first robot's template is missing. A null result then leads to the
    // bare object, so the caller still gets an object to place.
    GameObject* go = Resources::Instantiate(path);
    if (!go) {
        log::Error("no robot template can be made; the level has a robot that cannot move");
        go = engine().CreateObject("Robot");
        go->tag = "Player";
    }
    go->transform().SetPosition(pos);
    go->transform().SetRotation(rot);
    State& s = S();
    s.robotObject = go;
    s.robotId = go->id();
    s.robot = go->GetComponent<RobotController>();
    // The count and the spawn frame start afresh with each robot, so SwipesTaken and RobotReady
    // speak of the present one.
    s.swipes = 0;
    s.spawnFrame = engine().time().frameCount;
    return go;
}

// The order of the tests matters: the engine is asked whether the address is alive before anything
// is read through the pointer, and only then is the id compared, since a new object may sit at the
// old address. The result is also null for a living robot that has no RobotController.
RobotController* Robot() {
    State& s = S();
    if (!s.robotObject || !Engine::Current() || !engine().IsAlive(s.robotObject)) return nullptr;
    if (s.robotObject->id() != s.robotId || s.robotObject->destroyed()) return nullptr;
    return s.robot;
}

int SwipesTaken() { return S().swipes; }
int RoomsBuilt() { return S().rooms; }

// A robot made in frame 100 is ready from frame 101. With no robot there is nothing to wait for,
// so the answer is true.
bool RobotReady() { return !Robot() || engine().time().frameCount != S().spawnFrame; }

bool RobotAtRest() {
    RobotController* r = Robot();
    return !r || r->isStop;
}

std::string StartSwipe(pb::maze::SwipeDirection sw, bool* started) {
    if (started) *started = false;
    if (!Levels()) return "no room is built";
    RobotController* r = Robot();
    if (!r) return "the room has no robot";
    if (!MazeImports::Get().isPlaying()) {
        // The state name is only for the log, and HasInstance is asked first so that logging does
        // not depend on a manager being there.
        log::Info("swipe {} ignored: the game is {}", pb::maze::SwipeName(sw),
                  BattelManger::HasInstance() ? GameStatesName(BattelManger::Instance().gameState()) : "not running");
        return {};
    }
    // A refused swipe is no error: the text is empty, *started stays false and the count does not
    // rise.
    if (!r->SwipeToward(pb::maze::HeadingOf(sw))) return {};
    ++S().swipes;
    if (started) *started = true;
    return {};
}

std::string SolutionPlan(std::vector<pb::maze::SwipeDirection>* plan) {
    plan->clear();
    if (!Levels()) return "no room is built";
    // A won room gives an empty plan with an empty text, so callers must allow for a plan with no
    // swipes.
    if (Levels()->IsWin()) return {};
    RobotController* r = Robot();
    if (!r) return "the room has no robot";
    int file = Levels()->fileIndex;
    std::optional<std::vector<pb::maze::SwipeDirection>> shipped;
    // A Null direction is taken to mean that the robot has not moved yet. The shipped swipes begin
    // at the start tile, so after a move the plan is solved from the robot's present tile.
    if (r->playerDirection == pb::maze::PlayerDirection::Null) shipped = flowgrid::ShippedSolution(file);
    if (shipped) {
        *plan = std::move(*shipped);
        return {};
    }
    std::string error;
    // Uses the robot's position at this moment. In mid-slide that would be whichever tile it is
    // passing, so call this with the robot at rest.
    std::optional<std::vector<pb::maze::SwipeDirection>> solved = SolveFromRobot(file, r, &error);
    if (!solved) return error;
    *plan = std::move(*solved);
    return {};
}

}  // namespace flowphysics
