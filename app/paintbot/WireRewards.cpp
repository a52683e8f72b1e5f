// The game screen and the red-envelope panels: what they need from the rest of the game.
#include "GameRun.h"
#include "Wire.h"

void WireRewards(GameRun&) {}
