#pragma once
// Builds the room of a level file under its own object (the level root), places the camera,
// keeps the count of tiles still to paint and tells the level flow of the win. Also carries
// the authoring tools that write level files from a room laid out by hand.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "levels/LevelsApi.h"
#include "maze/Tile.h"
#include "platform/Object.h"
#include "platform/Physics.h"

namespace pb::maze {

// The authoring palette: which list of templates each index selects.
enum class ObstacleType : int32_t {
    Player = 0,
    Table = 1,
    Bed = 2,
    Book = 3,
    Bottle = 4,
    Box = 5,
    Cactus = 6,
    Car = 7,
    Chire = 8,
    Clock = 9,
    Coin = 10,
    DeskLamp = 11,
    Sofa = 12,
    Table_Paint = 13,
    Trash_Bin = 14,
    TV = 15,
    Sheep = 16,
    Shelves = 17,
    Cabinet = 18,
    Shadow = 19,
    Cat = 20,
};

class LevelsManager : public Component {
public:
    static inline LevelsManager* instance = nullptr;

    // Settings.
    std::string tile = "Maze/Tile";    // template of one floor tile
    std::string edge = "Maze/Edge";    // template of one wall segment
    GameObject* mainCamera = nullptr;  // "Main Camera" when not set
    int32_t levelIndex = 0;
    int32_t maxLevel = 99;
    bool isSaveCurrentLevel = false;
    // Authoring: the project data folder level files are written under (Resources/Level/).
    std::filesystem::path projectDataPath;

    // State.
    Vector3 playerPosition;
    Quaternion playerRotation;
    bool isWinEffectPlayed = false;
    int32_t width = 0, height = 0;
    int32_t fileIndex = 0;  // the level file the room in hand was built from (0: none yet)
    std::vector<GameObject*> obstacles, dirts, cats;
    // Non-zero until a level is built, so nothing wins before a room exists.
    int32_t remainingTiles = 1;
    std::vector<GameObject*> cleanTiles;
    LevelData levelData;
    RaycastHit m_Hit;
    bool hitInfo = false;

    // The authoring palette, one list of template paths per ObstacleType.
    std::vector<std::vector<std::string>> palette;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Builds level file `index` (numbers above maxLevel build level 1). A file that cannot be
    // read or does not make a room is logged with its name and key, and level 1 is built instead.
    void LoadLevel(int32_t index);
    // Builds a room from a level record already read; false (and the log) when it makes no room.
    bool BuildLevel(const LevelData& data, const std::string& fileName);
    // Moves the camera the file placed so the whole floor and the robot's start show in the free
    // part of the game screen (when the game says where that is).
    void FitCamera(GameObject& cam, const LevelData& data);
    bool IsWin() const { return remainingTiles == 0; }
    void SubtractRemainingTiles();
    void CheckMat();
    Tile* TileAt(int x, int y) const;
    // The refreshes asked for by CheckMat that ran (for tests and benchmarks).
    int refreshCount() const { return refreshCount_; }

    // Authoring.
    void LoadNowLevel(int32_t index);
    bool SaveLevel();
    bool CheckFileExist() const;
    void TestLevel();
    void CreatObstacle(ObstacleType type);
    void ImportObstacles();
    void CheckTileIsClean();
    void Replay() { LoadLevel(levelIndex); }
    int32_t GetCurrentLevel() const { return levelIndex; }
    std::filesystem::path LevelFilePath() const;

private:
    void ClearRoot();
    bool CreateRoom(const LevelData& data);
    void RefreshBorders();
    GameObject* Spawn(const std::string& path, const std::string& name, Vector3 worldPos, Quaternion localRot,
                      Vector3 localScale);

    std::vector<Tile*> tileCount_;   // [x * height + y]
    std::vector<char> paintedSeen_;  // each tile's painted flag at the last border refresh
    bool refreshPending_ = false;
    int refreshCount_ = 0;
};

}  // namespace pb::maze
