#pragma once
// What other folders may use of levels: the level file, the grid model of a room, the object
// templates, the solver and the proof of a level.

// The level file's record, read and written.
#include "levels/LevelData.h"
// The room as a grid and the robot's rules on it.
#include "levels/LevelGrid.h"
// What levels needs from outside (nothing).
#include "levels/LevelsImports.h"
// Shortest swipe sequences that paint a whole room.
#include "levels/LevelSolver.h"
// The object templates a level file may name.
#include "levels/LevelTemplates.h"
// Replaying a level's solution against the room's checkers.
// What other folders may use of the levels library (minimal; the levels folder's owner completes it).

// Level records, the grid model, swipe directions and their words.

// Also used by other folders.
#include "levels/LevelVerify.h"
