// Sign-in, daily tasks, the lottery wheel and the broadcasts: what they need from the rest of the game.
#include "GameRun.h"
#include "Wire.h"

void WireDaily(GameRun&) {}
