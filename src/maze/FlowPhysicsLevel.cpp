#include "maze/FlowPhysicsLevel.h"

#include <optional>
#include <vector>

#include "core/Boot.h"
#include "core/GameData.h"
#include "core/Singletons.h"
#include "core/StaticData.h"
#include "maze/BattelManger.h"
#include "maze/FlowGridLevel.h"
#include "maze/Guide.h"
#include "levels/LevelData.h"
#include "levels/LevelGrid.h"
#include "maze/LevelSimulation.h"
#include "levels/LevelSolver.h"
#include "levels/LevelTemplates.h"
#include "maze/LevelsManager.h"
#include "maze/MazeSeams.h"
#include "maze/MazeTemplates.h"
#include "maze/RobotController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Resources.h"
#include "platform/UiCamera.h"
#include "rewards/GamePanel.h"
#include "ui/GoldAni.h"
#include "ui/UIManager.h"

using namespace pb;
using pb::maze::LevelsManager;
using pb::maze::RobotController;

namespace flowphysics {
namespace {
constexpr const char* kFirstRobot = "Perfabs/Player/Robot0";
// A slide crosses a room of at most 64 tiles in well under a second; this only ends a robot
// that never comes to rest.
constexpr int kMaxSlideFrames = 600;
constexpr float kFrame = 1.f / 60.f;

struct State {
    GameObject* robotObject = nullptr;
    uint64_t robotId = 0;  // a live object at a freed robot's address is not the robot
    RobotController* robot = nullptr;
    int swipes = 0;
    int spawnFrame = -1;
    int rooms = 0;
};
State& S() { return LazyInstance<State>::Instance(); }

LevelsManager* Levels() {
    LevelsManager* lm = LevelsManager::instance;
    return lm && lm->fileIndex > 0 ? lm : nullptr;
}

// A robot made in this frame has not taken its resting place yet (its start hook runs at the
// next frame's start): a swipe now would be undone by it.
void LetRobotStart() {
    if (engine().time().frameCount == S().spawnFrame) engine().Frame(kFrame);
}

// Frames until r rests, or until the room or the robot has been replaced meanwhile (a won
// level that moved on). False only when r never came to rest.
bool RunUntilRest(RobotController* r, int rooms) {
    for (int i = 0; i < kMaxSlideFrames; ++i) {
        if (S().rooms != rooms || Robot() != r) return true;
        if (r->isStop) return true;
        engine().Frame(kFrame);
    }
    if (S().rooms != rooms || Robot() != r) return true;
    return r->isStop;
}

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
std::optional<std::vector<pb::maze::Swipe>> SolveFromRobot(int file, RobotController* r, std::string* error) {
    std::optional<pb::maze::LevelGrid> g = GridOf(file, error);
    if (!g) return std::nullopt;
    Vector3 p = r->transform().position();
    int rx = pb::maze::TileOf(p.x), ry = pb::maze::TileOf(p.z);
    if (!g->Inside(rx, ry) || g->Blocked(g->Index(rx, ry))) {
        *error = "the robot does not stand on the room's floor";
        return std::nullopt;
    }
    std::vector<std::string> rows;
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

bool HasRecord() { return StaticData::Instance().playerInfo != nullptr; }

void WireMazeSeams() {
    auto& m = pb::maze::Seams();
    m.isPlaying = [] {
        return BattelManger::HasInstance() && BattelManger::Instance().gameState() == GameStates::Playing;
    };
    m.gameOver = [] { BattelManger::Instance().GameOver(); };
    m.recordLevel = [] { return HasRecord() ? GameData::Instance().PlayerInfo().Level : -1; };
    m.levelindex = [] { return HasRecord() ? GameData::Instance().PlayerInfo().levelindex : 0; };
    m.storeRecordLevel = [](int level) {
        if (!HasRecord()) return;
        GameData::Instance().PlayerInfo().Level = level;
        GameData::Instance().Save();
    };
    m.guideDesOBJ = [] { Guide::Instance().DesOBJ(); };
    m.goldFlight = [](Vector3 world, std::function<void()> done) {
        // Without the flight's layer the reward lands at once.
        if (!GoldAni::HasInstance() || !Camera::main()) {
            if (done) done();
            return;
        }
        GoldAni::Instance().DoAnim(1, UIManager::Instance().WorldToCanvas(world), std::move(done));
    };
    m.hbLevelFill = [](float v) { GameData::Instance().HbLevelFill(v); };
    m.updateHBLevelbar = [] {
        if (auto* gp = UIManager::Instance().GetBase<GamePanel>()) gp->UpdateHBLevelbar();
    };
    m.addDayTaskLevelHb = [] { GameData::Instance().AddDayTaskNum(DayTaskType::LevelHb); };
}
}  // namespace

void Install(Engine& e) {
    PhysicsWorld::Install(e);
    if (!Resources::HasTemplate(pb::maze::kTileTemplate)) pb::maze::RegisterMazeTemplates();
    auto& h = Boot::Hooks();
    h.sceneObjects.push_back({"Main Camera", [](GameObject* go) {
                                  go->tag = "MainCamera";
                                  go->AddComponent<Camera>();
                              }});
    h.sceneObjects.push_back({"LevelsManager", [](GameObject* go) {
                                  auto* lm = go->AddComponent<LevelsManager>();
                                  lm->mainCamera = engine().Find("Main Camera");
                              }});
    auto& f = Flow();
    f.loadLevel = Load;
    f.levelInfo = Info;
    f.spawnRobot = SpawnRobot;
    f.swipe = Swipe;
    f.solve = Solve;
    WireMazeSeams();
}

void Load(int file) {
    LevelsManager* lm = LevelsManager::instance;
    if (!lm) {
        log::Error("no LevelsManager in the scene: level {} not built", file);
        return;
    }
    lm->LoadLevel(file);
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
    s.swipes = 0;
    s.spawnFrame = engine().time().frameCount;
    return go;
}

RobotController* Robot() {
    State& s = S();
    if (!s.robotObject || !Engine::Current() || !engine().IsAlive(s.robotObject)) return nullptr;
    if (s.robotObject->id() != s.robotId || s.robotObject->destroyed()) return nullptr;
    return s.robot;
}

int SwipesTaken() { return S().swipes; }
int RoomsBuilt() { return S().rooms; }

std::string Swipe(const std::string& dir) {
    auto sw = pb::maze::ParseSwipe(dir);
    if (!sw) return "'" + dir + "' is not left, right, up or down";
    if (!Levels()) return "no room is built";
    if (!Robot()) return "the room has no robot";
    LetRobotStart();
    RobotController* r = Robot();
    if (!r) return "the room has no robot";
    if (!pb::maze::Seams().isPlaying()) {
        log::Info("swipe {} ignored: the game is {}", dir,
                  BattelManger::HasInstance() ? GameStatesName(BattelManger::Instance().gameState()) : "not running");
        return {};
    }
    int rooms = S().rooms;
    if (!r->Swipe(pb::maze::HeadingOf(*sw))) return {};
    ++S().swipes;
    if (!RunUntilRest(r, rooms)) {
        log::Warn("the robot did not come to rest after swipe {}", dir);
        return "the robot did not come to rest";
    }
    return {};
}

std::string Solve() {
    if (!Levels()) return "no room is built";
    if (Levels()->IsWin()) return {};
    if (!Robot()) return "the room has no robot";
    LetRobotStart();
    RobotController* r = Robot();
    if (!r) return "the room has no robot";
    int rooms = S().rooms;
    if (!RunUntilRest(r, rooms)) return "the robot did not come to rest";
    if (S().rooms != rooms) return {};  // the slide in progress won the level
    int file = Levels()->fileIndex;
    std::optional<std::vector<pb::maze::Swipe>> plan;
    if (r->playerDirection == pb::maze::PlayerDirection::Null) plan = flowgrid::ShippedSolution(file);
    if (!plan) {
        std::string error;
        plan = SolveFromRobot(file, r, &error);
        if (!plan) return error;
    }
    for (pb::maze::Swipe sw : *plan) {
        if (S().rooms != rooms || !Levels() || Levels()->IsWin()) break;
        std::string e = Swipe(std::string(pb::maze::SwipeName(sw)));
        if (!e.empty()) return e;
    }
    // A room replaced meanwhile: the win was signalled and the level flow moved on.
    if (S().rooms != rooms || !Levels()) return {};
    if (!Levels()->IsWin())
        return "the solution left " + std::to_string(Levels()->remainingTiles) + " tiles unpainted";
    return {};
}

}  // namespace flowphysics
