#pragma once
// What other folders may use of the maze.
#include "platform/Signal.h"

// The level flow: game states, the tip, start and next level, the robot object.
#include "maze/BattelManger.h"
// The grid model of the room (the default room; its robot input for tools).
#include "maze/FlowGridLevel.h"
// The physics room the game plays in: its installation and its room functions.
#include "maze/FlowPhysicsLevel.h"
// The first-levels guide.
#include "maze/Guide.h"
// The level red-envelope bar widget of the game screen.
#include "maze/LevelBar.h"
// The room as built and drawn (the window's renderer): its manager, tiles and looks.
#include "maze/LevelsManager.h"
#include "maze/Look.h"
#include "maze/RobotController.h"
#include "maze/Tile.h"
// What a won level has paid, kept beside the record (the reward panels note each credit).
#include "maze/LevelPaidMark.h"
// What the maze needs from outside (filled by app); FlowLevelInfo, OpenHBPanelType.
#include "maze/MazeImports.h"

// What the maze tells whoever listens.
struct MazeEvents {
    // The level's last tile was painted (the level shown to the player).
    pb::Signal<int> levelWon;

    static MazeEvents& Get();
    // Drops every listener (a fresh game in one process).
    static void Reset();
};
