#pragma once
// The composition root: one function per game folder fills that folder's imports, and WireGame
// (GameWiring.cpp) calls them in the order below, lowest layer first. No game folder fills
// another folder's imports; tests fill them through the same structs.
class GameRun;

bool WireCore(GameRun& run);     // tables, record, the ledger's clocks and reports, the per-frame saves
bool WireHost(GameRun& run);     // transport, receivers, the host calls of the start-up
bool WireTime(GameRun& run);     // server clock, run clock, the day roll-over gate
void WireUi(GameRun& run);       // panels from assets/ui and what they need from the game; sound follows its switches
void WireDevice();               // toasts on screen
void WireMaze(GameRun& run);     // the level flow and the room in play
void WireRewards(GameRun& run);  // the game screen and the red-envelope panels
void WireDaily(GameRun& run);    // sign-in, tasks, the wheel, broadcasts
void WireWithdrawal(GameRun& run);  // withdrawal, new-player and pocket-money panels
void WireAutomation(GameRun& run);  // the script runner's and the state dump's view of the game

// Parts of WireCore that tests wire on their own:
void WireCoreClocks();   // the ledger's clocks: the run clock, the server clock, the device's clock
void WireCoreReports();  // the ledger's analytics send, progress report and stored tally, to the host layer
