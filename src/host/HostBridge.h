#pragma once
// Connects the host bridge to the rest of the game at start-up: the ledger's analytics send and
// progress report, and the stored analytics tally read by the configuration loading.
void InstallHostBridge();
