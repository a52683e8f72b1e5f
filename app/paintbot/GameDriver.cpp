#include "GameDriver.h"

#include <vector>

#include "levels/LevelsApi.h"
#include "maze/MazeApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace {
constexpr float kFrame = 1.f / 60.f;
// A slide crosses a room of at most 64 tiles in well under a second; this only ends a robot
// that never comes to rest.
constexpr int kMaxSlideFrames = 600;

MazeRoom& Room() { return MazeImports::Get().room; }

// Frames until the robot rests or the room has been replaced meanwhile (a won level that moved
// on); at least minFrames of them. False only when the robot never came to rest.
bool RunUntilRest(int rooms, int minFrames) {
    for (int i = 0; i < kMaxSlideFrames; ++i) {
        if (i >= minFrames && (Room().roomsBuilt() != rooms || Room().robotAtRest())) return true;
        pb::engine().Frame(kFrame);
    }
    return Room().roomsBuilt() != rooms || Room().robotAtRest();
}

// A robot made in this frame takes its resting place at the next frame's start: a swipe now
// would be undone by it.
void LetRobotStart() {
    if (!Room().robotReady()) pb::engine().Frame(kFrame);
}

// One swipe and its slide. Within a solution every slide is given a frame of its own, so the
// level's win check sees each step as a player's swipe would.
std::string Slide(pb::maze::SwipeDirection dir, int minFrames) {
    LetRobotStart();
    int rooms = Room().roomsBuilt();
    bool started = false;
    std::string e = Room().startSwipe(dir, &started);
    if (!e.empty() || !started) return e;
    if (!RunUntilRest(rooms, minFrames)) {
        pb::log::Warn("the robot did not come to rest after swipe {}", pb::maze::SwipeName(dir));
        return "the robot did not come to rest";
    }
    return {};
}

bool Won(const FlowLevelInfo& i) { return i.file != 0 && i.remaining == 0; }
}  // namespace

std::string DriveSwipe(const std::string& word) {
    auto dir = pb::maze::ParseSwipe(word);
    if (!dir) return "'" + word + "' is not left, right, up or down";
    return Slide(*dir, 0);
}

std::string DriveSolve() {
    if (Won(Room().levelInfo())) return {};
    // The slide in progress first: the plan starts where the robot rests.
    LetRobotStart();
    int rooms = Room().roomsBuilt();
    if (!RunUntilRest(rooms, 0)) return "the robot did not come to rest";
    if (Room().roomsBuilt() != rooms) return {};  // the slide in progress won the level
    std::vector<pb::maze::SwipeDirection> plan;
    if (std::string e = Room().solutionPlan(&plan); !e.empty()) return e;
    for (pb::maze::SwipeDirection dir : plan) {
        FlowLevelInfo i = Room().levelInfo();
        if (Room().roomsBuilt() != rooms || i.file == 0 || i.remaining == 0) break;
        if (std::string e = Slide(dir, 1); !e.empty()) return e;
    }
    // A room replaced meanwhile: the win was signalled and the level flow moved on.
    FlowLevelInfo i = Room().levelInfo();
    if (Room().roomsBuilt() != rooms || i.file == 0) return {};
    if (i.remaining > 0) return "the solution left " + std::to_string(i.remaining) + " tiles unpainted";
    return {};
}
