#pragma once
// The level file: one JSON object per level, keys equal to the record's field names in
// declaration order, vectors as {"x","y","z"} and rotations as {"x","y","z","w"}.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace pb::maze {

struct ObstacleData {
    Vector3 obstaclePosition;
    Quaternion obstacleRotation;
    Vector3 obstacleScale = Vector3::One();
    std::string name;
    bool operator==(const ObstacleData&) const = default;
};

struct DirtData {
    Vector3 dirtPosition;
    Quaternion dirtRotation;
    Vector3 dirtScale = Vector3::One();
    std::string name;
    bool operator==(const DirtData&) const = default;
};

struct CatData {
    Vector3 catPosition;
    Quaternion catRotation;
    Vector3 catScale = Vector3::One();
    std::string name;
    bool operator==(const CatData&) const = default;
};

struct LevelData {
    int32_t levelIndex = 0;
    Vector3 levelPosition;
    int32_t levelHeight = 0;
    int32_t levelWidth = 0;
    std::vector<ObstacleData> obstaclesList;
    std::vector<DirtData> dirtsList;
    std::vector<CatData> catList;
    Vector3 playerPosition;
    Quaternion playerRotation;
    Vector3 cameraPosition;
    Quaternion cameraRotation;
    float cameraFieldOfView = 60.f;
    Vector3 leftWinEffectPosition;
    Vector3 rightWinEffectPosition;
    Vector3 tilesShadowPosition;
    Vector3 tilesShadowScale;
    std::vector<Vector3> cleanTilesPositions;
    bool operator==(const LevelData&) const = default;
};

inline constexpr int kMaxLevelSide = 64;
inline constexpr uint64_t kMaxLevelFileBytes = 4u << 20;

struct LevelReadResult {
    std::optional<LevelData> level;
    std::string error;  // "<file>: <key>: <what>" when reading failed
    bool ok() const { return level.has_value(); }
};

// Reads a level file's text; fileName only names the file in errors. Never throws.
LevelReadResult ReadLevel(std::string_view text, std::string_view fileName);
// Reads the file at path (at most kMaxLevelFileBytes) and logs a failure.
LevelReadResult ReadLevelFile(const std::filesystem::path& path);

// The file's text, compact, keys in declaration order.
std::string WriteLevel(const LevelData& level);
// Writes atomically; false with the reason in error (and the log) on failure.
bool WriteLevelFile(const std::filesystem::path& path, const LevelData& level, std::string* error = nullptr);

// "Level/Level" + n: the text asset a level is loaded by.
std::string LevelAssetName(int n);
// "Level" + n + ".json": the file of that asset in the level folder.
std::string LevelFileName(int n);
// The level number of a file named like LevelFileName, or nothing.
std::optional<int> LevelNumberOfFile(std::string_view fileName);

// Fuzzing entry: reads, writes back and re-reads arbitrary bytes, then plays the grid.
int FuzzLevelFile(const uint8_t* data, size_t size);

}  // namespace pb::maze
