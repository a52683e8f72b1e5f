#pragma once
// What other folders may use of time (minimal: the headers the maze, reward, daily and
// withdrawal folders use; the folder's owner completes it).
#include "time/GameClock.h"
#include "time/TimeServices.h"
#include "time/TimerSystem.h"
