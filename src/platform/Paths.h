#pragma once
// Where the game's data and assets live for this run.
#include <filesystem>

namespace pb::paths {

// --data-dir, else $XDG_DATA_HOME/paintbot, else ~/.local/share/paintbot.
std::filesystem::path DefaultDataDir();
void SetDataDir(const std::filesystem::path& dir);  // also drops the cached settings
const std::filesystem::path& DataDir();

// --assets, else the installed assets, else the source tree's.
std::filesystem::path DefaultAssetsDir();
void SetAssetsDir(const std::filesystem::path& dir);
const std::filesystem::path& AssetsDir();

}  // namespace pb::paths
