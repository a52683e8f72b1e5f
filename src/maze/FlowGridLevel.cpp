/*
 * Plays a level on a plain grid, with no physics. One shared State holds the level data, the grid
 * built from it and the play that runs on that grid. Load fills the State through Build, PlaySwipe
 * changes the play and then moves the robot object to match, and Info and SolutionPlan read the
 * result. FillRoom hands these functions to a MazeRoom. A level has to be loaded first: without a
 * room, swipes and plans come back with an error text.
 */
#include "maze/FlowGridLevel.h"

#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "core/CoreApi.h"
#include "levels/LevelsApi.h"
#include "maze/BattelManger.h"
#include "maze/Guide.h"
#include "maze/MazeApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/Resources.h"
#include "platform/UiCanvas.h"

using namespace pb;
using namespace pb::maze;

namespace flowgrid {
namespace {
struct State {
    int file = 0;
    LevelData data;
    std::unique_ptr<LevelGrid> grid;
    std::unique_ptr<LevelPlay> play;
    int swipes = 0;
    bool winSignalled = false;
    uint64_t serial = 0;  // one per built room, so a late win check of an old room does nothing
    // Parsed on first use and kept across rooms. An unusable file is stored as an empty object, so
    // it is not loaded again.
    std::optional<nlohmann::json> solutions;
};
State& S() { return LazyInstance<State>::Instance(); }

// Works on locals until both the read and the grid build have succeeded, so a failing file leaves
// the State untouched.
bool Build(int file) {
    auto path = paths::AssetsDir() / "Level" / LevelFileName(file);
    LevelReadResult r = ReadLevelFile(path);
    if (!r.ok()) return false;
    LevelGridResult g = LevelGrid::Build(*r.level, LevelFileName(file));
    if (!g.ok()) {
        log::Error("{}", g.error);
        return false;
    }
    State& s = S();
    s.file = file;
    s.data = *r.level;
    s.grid = std::make_unique<LevelGrid>(*g.grid);
    // Made from the grid kept in the State, not from the local result, which ends with this
    // function.
    s.play = std::make_unique<LevelPlay>(*s.grid);
    s.swipes = 0;
    s.winSignalled = false;
    ++s.serial;
    return true;
}

// Adds the tile distance from the grid's start tile to the level's start position, one world unit
// per tile. With the start at tile (2, 1) and the robot at (5, 1), x grows by 3 and z stays. The
// grid's y runs along world z, and the height is kept.
Vector3 TilePosition(int index) {
    const LevelGrid& g = *S().grid;
    Vector3 start = S().data.playerPosition;
    int dx = g.X(index) - g.X(g.Start()), dy = g.Y(index) - g.Y(g.Start());
    return {start.x + static_cast<float>(dx), start.y, start.z + static_cast<float>(dy)};
}

// Without a manager or a living robot this does nothing, and the play on the grid still counts.
void PlaceRobot() {
    if (!S().play || !BattelManger::HasInstance()) return;
    GameObject* robot = BattelManger::Instance().player;
    if (robot && engine().IsAlive(robot)) robot->transform().SetPosition(TilePosition(S().play->Robot()));
}
}  // namespace

void Load(int file) {
    if (Build(file)) return;
    log::Error("level {} cannot be built; level 1 instead", LevelFileName(file));
    // Level 1 is the fallback, so it is not tried a second time when it was the level asked for.
    if (file != 1 && Build(1)) return;
    log::Error("no level can be built");
    S().grid.reset();
    S().play.reset();
    S().file = 0;
    // Raised here too, so a win check still waiting from the last room finds another number and
    // stops.
    ++S().serial;
}

FlowLevelInfo Info() {
    FlowLevelInfo i;
    State& s = S();
    if (!s.grid) {
        i.remaining = 1;  // nothing to win without a room
        return i;
    }
    i.file = s.file;
    i.width = s.grid->Width();
    i.height = s.grid->Height();
    i.remaining = s.play->Remaining();
    i.playerPosition = s.data.playerPosition;
    i.playerRotation = s.data.playerRotation;
    return i;
}

const LevelGrid* Grid() { return S().grid.get(); }
const LevelPlay* Play() { return S().play.get(); }
int SwipesTaken() { return S().swipes; }

std::string PlaySwipe(SwipeDirection sw, bool* started) {
    // Cleared before the first return, so each early way out reports that the robot did not move.
    if (started) *started = false;
    State& s = S();
    if (!s.play) return "no room is built";
    auto& bm = BattelManger::Instance();
    if (bm.gameState() != GameStates::Playing) {
        log::Info("swipe {} ignored: the game is {}", SwipeName(sw), GameStatesName(bm.gameState()));
        return {};
    }
    // A refused swipe leaves the count, the guide and the robot object as they were. The text is
    // empty in that case as well, so only *started tells a refused swipe from a taken one.
    if (!s.play->Apply(sw)) return {};
    if (started) *started = true;
    ++s.swipes;
    // The count was raised just above, so 1 means the first swipe taken in this room: the guide
    // goes away with it on the first two levels.
    if (GameData::Instance().PlayerInfo().levelindex <= 2 && s.swipes == 1) Guide::Instance().DesOBJ();
    PlaceRobot();
    // The flag limits a room to one win signal, however many swipes follow the winning one.
    if (s.play->IsWin() && !s.winSignalled) {
        s.winSignalled = true;
        // The level's own check sees the count at 0 in the next frame.
        uint64_t serial = s.serial;
        // The serial is captured by value. If another room is loaded during the wait, the numbers
        // differ and the old room's win is dropped. The level index is read when the callback
        // runs, not when the swipe was made.
        engine().AddFrameWait(1, [serial] {
            if (S().serial != serial || !BattelManger::HasInstance()) return;
            MazeEvents::Get().levelWon.Emit(GameData::Instance().PlayerInfo().levelindex);
        });
    }
    return {};
}

std::optional<std::vector<SwipeDirection>> ShippedSolution(int file) {
    State& s = S();
    if (!s.solutions) {
        auto text = Resources::LoadText("Level/solutions.json");
        // With exceptions off, bad text parses to a discarded value, and a missing file gives a
        // null value. Both fail the test below and end as an empty object.
        s.solutions = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (s.solutions->is_discarded() || !s.solutions->is_object()) {
            log::Warn("Level/solutions.json cannot be used; the solver plays instead");
            s.solutions = nlohmann::json::object();
        }
    }
    // File 12 is looked up as "Level12". A missing key or a value that is not a string gives
    // nullopt.
    auto it = s.solutions->find("Level" + std::to_string(file));
    if (it == s.solutions->end() || !it->is_string()) return std::nullopt;
    return ParseSwipes(it->get<std::string>());
}

std::string SolutionPlan(std::vector<SwipeDirection>* plan) {
    plan->clear();
    State& s = S();
    if (!s.play) return "no room is built";
    if (s.play->IsWin()) return {};
    std::optional<std::vector<SwipeDirection>> shipped;
    // The shipped swipes start from the level's start tile, so they are used only before the first
    // swipe.
    if (s.swipes == 0) shipped = ShippedSolution(s.file);
    if (shipped) {
        *plan = std::move(*shipped);
        return {};
    }
    // From where the robot stands: the same room with the robot on its tile.
    const LevelGrid& g = *s.grid;
    std::vector<std::string> rows;
    // The rows go out with the highest y first: a room of height 3 is written as y = 2, 1, 0.
    for (int y = g.Height() - 1; y >= 0; --y) {
        std::string line;
        for (int x = 0; x < g.Width(); ++x) {
            int i = g.Index(x, y);
            // The robot's tile is tested first, then walls. Painted and unpainted floor are both
            // written as '.', so the solver is not told what has been painted.
            line += i == s.play->Robot() ? 'R' : g.Blocked(i) ? '#' : '.';
        }
        rows.push_back(line);
    }
    LevelGridResult here = LevelGrid::FromRows(rows);
    if (!here.ok()) return here.error;
    SolveResult r = SolveLevel(*here.grid);
    if (!r.solved) return "no solution: " + r.error;
    *plan = r.swipes;
    return {};
}

int RoomsBuilt() { return static_cast<int>(S().serial); }

GameObject* SpawnRobot(const std::string& path, Vector3 pos, Quaternion rot) {
    GameObject* go = Resources::HasTemplate(path) ? Resources::Instantiate(path) : nullptr;
    // The bare object is named after the last part of the path: "Perfabs/Player/Robot0" gives
    // "Robot0". A path without a slash is used whole, because npos + 1 wraps to 0.
    if (!go) {
        // Without the template the robot is a bare object that still reads the player's drags.
        go = engine().CreateObject(path.substr(path.rfind('/') + 1));
        go->tag = "Player";
        go->AddComponent<GridRobotInput>();
    }
    go->transform().SetPosition(pos);
    go->transform().SetRotation(rot);
    return go;
}

void FillRoom(MazeRoom& room) {
    room.loadLevel = Load;
    room.levelInfo = Info;
    room.spawnRobot = SpawnRobot;
    room.startSwipe = PlaySwipe;
    // The grid robot moves at once: it is always ready and at rest.
    room.robotReady = [] { return true; };
    room.robotAtRest = [] { return true; };
    room.roomsBuilt = RoomsBuilt;
    room.solutionPlan = SolutionPlan;
}

void GridRobotInput::Update() {
    Input& in = engine().input();
    // The arrow keys play too (desktop).
    const std::pair<Key, const char*> keys[] = {
        {Key::Left, "left"}, {Key::Right, "right"}, {Key::Up, "up"}, {Key::Down, "down"}};
    for (auto& [k, dir] : keys)
        if (in.GetKeyDown(k)) PlaySwipe(*ParseSwipe(dir), nullptr);
    if (in.touchCount() == 0) return;
    Touch t = in.GetTouch(0);
    if (t.phase == TouchPhase::Began) {
        // A press that begins over the interface leaves down_ false, so its release is not read as
        // a swipe.
        down_ = !UiInputModule::pointerOverUi();
        from_ = t.position;
        return;
    }
    // A cancelled touch counts as a release. Clearing down_ below keeps one press to one swipe at
    // most.
    if (!down_ || (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled)) return;
    down_ = false;
    Vector2 d = t.position - from_;
    // Short on both axes is a tap. With the threshold at 30, a drag of (20, -45) passes on y and
    // becomes Down, since 45 is more than 20. Equal lengths go to the vertical direction.
    if (std::fabs(d.x) < threshold && std::fabs(d.y) < threshold) return;
    SwipeDirection dir = std::fabs(d.x) > std::fabs(d.y) ? (d.x > 0 ? SwipeDirection::Right : SwipeDirection::Left)
                                                         : (d.y > 0 ? SwipeDirection::Up : SwipeDirection::Down);
    PlaySwipe(dir, nullptr);
}

}  // namespace flowgrid
