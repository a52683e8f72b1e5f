#pragma once
// Where the maze meets the rest of the game: the level flow, the player record, the ledger and
// the reward flight. The integrator fills these in; each default keeps a bare maze (tests, the
// level tool) playable on its own.
#include <functional>
#include <string>

#include "platform/Math.h"

namespace pb::maze {

struct MazeSeams {
    // The level flow's state is Playing (swipes are read only then).
    std::function<bool()> isPlaying = [] { return true; };
    // The level's win check: every tile painted (the level flow's GameOver).
    std::function<void()> gameOver = [] {};
    // The player record's level-file number (Level) and displayed level index (levelindex);
    // a negative answer means "no record": the built number is kept.
    std::function<int()> recordLevel = [] { return -1; };
    std::function<int()> levelindex = [] { return 0; };
    // Authoring: store a level-file number in the record and save it.
    std::function<void(int)> storeRecordLevel = [](int) {};
    // The first-levels guide goes away at the first accepted swipe.
    std::function<void()> guideDesOBJ = [] {};
    // A red envelope picked up on the floor: the reward flight from this world position;
    // done runs when it lands (the default lands at once).
    std::function<void(Vector3 worldPosition, std::function<void()> done)> goldFlight =
        [](Vector3, std::function<void()> done) {
            if (done) done();
        };
    // Ledger: the level red-envelope bar, the game screen's bar animation, the daily counter
    // of floor red envelopes.
    std::function<void(float)> hbLevelFill = [](float) {};
    std::function<void()> updateHBLevelbar = [] {};
    std::function<void()> addDayTaskLevelHb = [] {};
};

// The one set of seams of the run.
MazeSeams& Seams();
// Back to the defaults (tests).
void ResetSeams();

}  // namespace pb::maze
