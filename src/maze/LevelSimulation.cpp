/*
 * Plays one level in an engine of its own: the constructor sets up tweens, engine and physics,
 * Build makes the room and places the robot, and Play turns a swipe into a robot move and steps
 * frames until it stops. PhysicsChecker keeps one such simulation per level and reports its paint
 * after each swipe. The current tween manager and LevelsManager::instance are process-wide, so
 * they are saved at construction and put back at destruction.
 */
#include "maze/LevelSimulation.h"

#include <algorithm>

#include <fmt/format.h>

#include "levels/LevelsApi.h"
#include "maze/LevelsManager.h"
#include "maze/MazeTemplates.h"
#include "maze/RobotController.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Resources.h"
#include "platform/Tween.h"

namespace pb::maze {

PlayerDirection HeadingOf(SwipeDirection s) {
    switch (s) {
        case SwipeDirection::Left: return PlayerDirection::Left;
        case SwipeDirection::Right: return PlayerDirection::Right;
        case SwipeDirection::Up: return PlayerDirection::Up;
        case SwipeDirection::Down: return PlayerDirection::Down;
    }
    return PlayerDirection::Null;
}

LevelSimulation::LevelSimulation() {
    previousTweens_ = TweenManager::Current();
    previousLevels_ = LevelsManager::instance;
    tweens_ = std::make_unique<TweenManager>();
    TweenManager::SetCurrent(tweens_.get());
    engine_ = std::make_unique<Engine>();
    TweenManager* tw = tweens_.get();
    // The callback holds a plain pointer, so the tween manager must outlive the engine.
    engine_->SetLateUpdate([tw](float dt, float udt) { tw->Update(dt, udt); });
    PhysicsWorld::Install(*engine_);
    if (!Resources::HasTemplate(kTileTemplate)) RegisterMazeTemplates();
}

LevelSimulation::~LevelSimulation() {
    // The engine goes first, while the tween manager its late update points at still exists. The
    // instance comes back last, since LevelsManager::OnDestroy may null it.
    engine_.reset();
    TweenManager::SetCurrent(previousTweens_);
    tweens_.reset();
    LevelsManager::instance = previousLevels_;
}

bool LevelSimulation::Build(const LevelData& level, std::string* error) {
    GameObject* root = engine_->CreateObject("LevelsManager");
    levels_ = root->AddComponent<LevelsManager>();
    levels_->maxLevel = std::max(1, level.levelIndex);
    if (!levels_->BuildLevel(level, fmt::format("Level{}", level.levelIndex))) {
        if (error) *error = "the room was not built";
        return false;
    }
    levels_->CheckMat();
    GameObject* r = Resources::Instantiate("Perfabs/Player/Robot0");
    if (!r) {
        if (error) *error = "no robot template";
        return false;
    }
    r->transform().SetPosition(level.playerPosition);
    r->transform().SetRotation(level.playerRotation);
    robot_ = r->GetComponent<RobotController>();
    // The first physics steps paint the tiles under furniture and the robot.
    Frames(6);
    return true;
}

void LevelSimulation::Frames(int n) {
    for (int i = 0; i < n; ++i) {
        engine_->Frame(1.f / 60.f);
        // A resting robot counts as 0, whatever its speed field holds.
        if (robot_) maxSpeed_ = std::max(maxSpeed_, robot_->isStop ? 0.f : robot_->speed);
    }
}

bool LevelSimulation::Play(SwipeDirection s) {
    // A refused swipe runs no frames and leaves lastSlideFrames_ as it was.
    if (!robot_ || !robot_->SwipeToward(HeadingOf(s))) return false;
    int frames = 0;
    // The cap of 600 frames is 10 seconds at 1/60 s each; it keeps a robot that never rests from
    // hanging the caller.
    while (!robot_->isStop && frames < kMaxSlideFrames) {
        Frames(1);
        ++frames;
    }
    lastSlideFrames_ = frames;
    Frames(1);  // at rest: held on its tile
    return true;
}

std::vector<bool> LevelSimulation::Painted() const {
    std::vector<bool> out;
    if (!levels_) return out;
    int w = levels_->width, h = levels_->height;
    // Row by row: in a room 5 wide, tile (2, 3) is entry 3 * 5 + 2 = 17. LevelsManager stores its
    // tiles column by column, hence TileAt.
    out.assign(static_cast<size_t>(w * h), false);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (const Tile* t = levels_->TileAt(x, y)) out[static_cast<size_t>(y * w + x)] = t->isDone;
    return out;
}

int LevelSimulation::RobotTile() const {
    if (!robot_ || !levels_) return -1;
    Vector3 p = robot_->transform().position();
    int x = TileOf(p.x), y = TileOf(p.z);
    if (x < 0 || y < 0 || x >= levels_->width || y >= levels_->height) return -1;
    return y * levels_->width + x;
}

bool LevelSimulation::RobotAtRest() const { return robot_ && robot_->isStop; }
int LevelSimulation::Remaining() const { return levels_ ? levels_->remainingTiles : -1; }

bool PhysicsChecker::Begin(const LevelData& level, const LevelGrid&, std::string* error) {
    if (sim_) maxSpeed_ = std::max(maxSpeed_, sim_->maxSpeed());
    // The old simulation must be gone before the new one is made: its destructor restores the
    // earlier tween manager and instance, which would otherwise overwrite the new one's.
    sim_.reset();
    sim_ = std::make_unique<LevelSimulation>();
    return sim_->Build(level, error);
}

std::vector<bool> PhysicsChecker::PaintedAtStart() { return sim_ ? sim_->Painted() : std::vector<bool>{}; }

std::vector<bool> PhysicsChecker::PaintedAfter(SwipeDirection swipe) {
    if (!sim_) return {};
    sim_->Play(swipe);
    maxSpeed_ = std::max(maxSpeed_, sim_->maxSpeed());
    return sim_->Painted();
}

int PhysicsChecker::RobotTile() { return sim_ ? sim_->RobotTile() : -1; }

}  // namespace pb::maze
