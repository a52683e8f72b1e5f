#pragma once
// Where the subsystems meet: every hook of the start-up order, the folders' imports and the
// state dump are filled here, so that the program and the end-to-end tests run the same game.
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class GameRun;

// Reads and checks the workbook and hands the tables to StaticData's start-up; false with the
// faults (file, sheet, row, column) in `error`.
bool LoadGameTables(const std::filesystem::path& workbook, std::string& error);

// Fills the start-up hooks and every folder's imports; false when the game cannot start.
bool WireGame(GameRun& run);
// The audio follows the record's sound switches (WireDevice.cpp; at start and when a switch changes).
void ApplySoundSettings();
// Empties everything a run keeps process-wide (GameReset.cpp).
void ResetProcessWorld();
// The run's --script, when it has one, on the current engine: nothing without a script,
// otherwise the exit code (0 when it ran to its end or its quit).
std::optional<int> RunWiredScript(GameRun& run);
// Headless frames (and the script, when there is one); returns the exit code.
int RunWiredHeadless(GameRun& run);
#ifdef PAINTBOT_HAVE_SDL
namespace pb::sdl {
class Video;
}
// Draws the room and the interface of this frame.
void RenderWired(GameRun& run, pb::sdl::Video& video);
#endif
// The subsystems' parts of the state dump.
nlohmann::json DumpWiredState(const GameRun& run);
