/*
 * Picks the data and assets directories on first use and keeps each in a file-level path, where
 * empty means not chosen yet. A path given to a setter beforehand wins over the default lookup,
 * and setting an empty path brings that lookup back at the next read.
 */
#include "platform/Paths.h"

#include <cstdlib>

#include "platform/Stores.h"

namespace pb::paths {
namespace {
std::filesystem::path g_data;
std::filesystem::path g_assets;
}  // namespace

std::filesystem::path DefaultDataDir() {
    // A variable that is set but empty counts as unset and falls through to the next choice.
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return std::filesystem::path(x) / "paintbot";
    if (const char* h = std::getenv("HOME"); h && *h) return std::filesystem::path(h) / ".local/share/paintbot";
    return std::filesystem::current_path() / "paintbot-data";
}

void SetDataDir(const std::filesystem::path& dir) {
    g_data = dir;
    Settings::Reset();
}

const std::filesystem::path& DataDir() {
    if (g_data.empty()) g_data = DefaultDataDir();
    return g_data;
}

std::filesystem::path DefaultAssetsDir() {
    std::error_code ec;
    // Beside the program first (a relocated install), then the install prefix, then the sources.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        // /opt/x/bin/game leads to /opt/x/share/paintbot/assets.
        auto rel = exe.parent_path().parent_path() / "share/paintbot/assets";
        if (std::filesystem::exists(rel / "Level", ec)) return rel;
    }
    if (std::filesystem::exists(std::filesystem::path(PAINTBOT_INSTALLED_ASSETS) / "Level", ec))
        return PAINTBOT_INSTALLED_ASSETS;
    return PAINTBOT_SOURCE_ASSETS;
}

void SetAssetsDir(const std::filesystem::path& dir) { g_assets = dir; }

const std::filesystem::path& AssetsDir() {
    if (g_assets.empty()) g_assets = DefaultAssetsDir();
    return g_assets;
}

}  // namespace pb::paths
