#pragma once
// What other folders may use of the levels library (minimal; the levels folder's owner completes it).

// Level records, the grid model, swipe directions and their words.
#include "levels/LevelData.h"
#include "levels/LevelGrid.h"

// Also used by other folders.
#include "levels/LevelSolver.h"
#include "levels/LevelTemplates.h"
#include "levels/LevelVerify.h"
