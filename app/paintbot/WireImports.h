#pragma once
// The import assignments of the maze, the reward panels and the daily panels, apart from the rest
// of their wiring, for tests that build these parts without a whole run.

// The maze's imports (the record, the ledger, the reward flight, the reward panels) and the level
// flow listening for the won level. The room is left as it is.
void WireMazeImports();
// Only the reward panels the level flow opens (part of WireMazeImports).
void WireMazeRewardPanels();
// What the game screen asks of the reward panels, and the host's wake-up reward.
void WireRewardsImports();
// The daily panels' red envelopes, award pop-up and tip.
void WireDailyImports();
