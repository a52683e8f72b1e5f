#pragma once
// What other folders may use of time: the game's clocks, the start of the time services and the
// day roll-over, and the general delay service.

// The run clock and the server clock.
#include "time/GameClock.h"
// The one run clock of the process.
#include "time/GameClock2.h"
// Foreground seconds of the day.
#include "time/ReckonTime.h"
// What time needs from outside (nothing).
#include "time/TimeImports.h"
// Start-up of the time server, the clocks and the day roll-over.
#include "time/TimeServices.h"
// Callbacks after a delay in time or in frames.
// What other folders may use of time (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
#include "time/TimerSystem.h"
