/*
 * Turns a level file into a room of live objects and back again. LoadLevel reads and checks the
 * file, clears the old room and hands the record to BuildLevel, which lays tiles and walls, sets
 * the camera and spawns the furniture. During play, painting lowers remainingTiles, which Update
 * polls to signal the win, while CheckMat gathers border refreshes into one per frame. The tile
 * array and the painted flags share the index x * height + y, so they belong to one room size and
 * are emptied together. The authoring half goes the other way: it scans the root's children by tag
 * and writes what it finds to a level file.
 */
#include "maze/LevelsManager.h"

#include <fmt/format.h>

#include "levels/LevelsApi.h"
#include "maze/CameraController.h"
#include "maze/Look.h"
#include "maze/MazeApi.h"
#include "platform/Engine.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Stores.h"

namespace pb::maze {

namespace {
// The order must follow ObstacleType, because Awake adds one palette list per name and
// CreatObstacle indexes that palette with the enum value: "Chir" is entry 8 for Chire = 8, "Cat"
// entry 20. The strings are also parts of template paths, so changing a spelling changes what is
// loaded.
const char* const kPaletteNames[] = {"Player",    "Table", "Bed",   "Book",    "Bottle",   "Box",    "Cactus",
                                     "Car",       "Chir",  "Clock", "Coin",    "DeskLamp", "Sofa",   "Table_Paint",
                                     "Trash_Bin", "TV",    "Sheep", "Shelves", "Cabinet",  "Shadow", "Cat"};
}  // namespace

// An object found by name is returned as it is, even without a Camera component; BuildLevel adds
// one in that case.
GameObject* MainCamera() {
    Engine& e = Engine::Get();
    if (GameObject* cam = e.Find("Main Camera")) return cam;
    GameObject* cam = e.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>();
    return cam;
}

// The manager that woke last becomes the shared instance. A palette filled in beforehand is kept,
// so the built-in lists serve only an empty one.
void LevelsManager::Awake() {
    instance = this;
    if (palette.empty()) {
        for (const char* n : kPaletteNames) {
            std::string name = n;
            if (name == "Player") palette.push_back({"Perfabs/Player/Robot0"});
            else if (name == "Cat") palette.push_back({"Cat/Cat1", "Cat/Cat2", "Cat/Cat3"});
            else palette.push_back({"Prefabs/" + name});
        }
    }
}

// The check matters when a newer manager has already taken over: destroying the old one must not
// clear the new one's pointer.
void LevelsManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

void LevelsManager::Start() {
    if (isSaveCurrentLevel) LoadLevel(Settings::GetInt("CurrentLevel", 1));
}

void LevelsManager::Update() {
    if (remainingTiles == 0 && !isWinEffectPlayed) {
        // Set before the signal goes out: a listener that loads the next level at once has
        // LoadLevel clear this flag, and setting it afterwards would keep the new room from ever
        // reporting its win.
        isWinEffectPlayed = true;
        MazeEvents::Get().levelWon.Emit(MazeImports::Get().shownLevel());
    }
}

void LevelsManager::SubtractRemainingTiles() {
    // Never below zero: a stray extra call must not turn a won level back into an unwon one.
    if (remainingTiles > 0) --remainingTiles;
}

// Null means outside the room, no room built, or a cell whose object has no Tile. With height 5,
// tile (2, 3) is at 2 * 5 + 3 = 13.
Tile* LevelsManager::TileAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return nullptr;
    size_t i = static_cast<size_t>(x) * static_cast<size_t>(height) + static_cast<size_t>(y);
    return i < tileCount_.size() ? tileCount_[i] : nullptr;
}

void LevelsManager::CheckMat() {
    // Every refresh asked for before the next frame's does the same work: one is enough.
    if (refreshPending_) return;
    refreshPending_ = true;
    WaitFrames(1, [this] {
        // Lowered before the refresh runs, so a CheckMat call made during it books another frame
        // instead of being dropped.
        refreshPending_ = false;
        RefreshBorders();
    });
}

void LevelsManager::RefreshBorders() {
    ++refreshCount_;
    // An unpainted tile's borders depend only on which of its neighbours are painted, so after
    // the first refresh of a room only the neighbours of tiles painted since the last one change.
    // Whoever painted them (the robot, furniture, the editor), the painted flags are compared with
    // those seen last time.
    const size_t n = tileCount_.size();
    // ClearRoot and CreateRoom empty paintedSeen_, so a new room gets a full refresh even when it
    // has as many tiles as the last one.
    const bool all = paintedSeen_.size() != n;
    if (all) paintedSeen_.assign(n, 0);
    // Cells outside the room and painted tiles are skipped here, so the loop below can pass
    // neighbours without checking bounds.
    auto refresh = [this](int x, int y) {
        if (Tile* t = TileAt(x, y); t && !t->isClean) t->CheckMateral();
    };
    for (int x = 0; x < width; ++x)
        for (int y = 0; y < height; ++y) {
            size_t i = static_cast<size_t>(x) * static_cast<size_t>(height) + static_cast<size_t>(y);
            if (i >= n) continue;
            const Tile* t = tileCount_[i];
            // A cell without a tile counts as unpainted and so never shows up as a change.
            char painted = t && t->isClean ? 1 : 0;
            if (all) {
                paintedSeen_[i] = painted;
                refresh(x, y);
                continue;
            }
            if (painted == paintedSeen_[i]) continue;
            paintedSeen_[i] = painted;
            refresh(x, y + 1);
            refresh(x, y - 1);
            refresh(x - 1, y);
            refresh(x + 1, y);
            // Matters only for a tile that went from painted back to unpainted; a newly painted
            // one is skipped by the lambda.
            refresh(x, y);
        }
}

// The children must be gone at once, not at the end of the frame, because CreateRoom refuses a
// root that still has any. The lists hold plain pointers to those children, so they are emptied in
// the same step.
void LevelsManager::ClearRoot() {
    engine().DestroyChildrenImmediate(transform());
    obstacles.clear();
    dirts.clear();
    cats.clear();
    cleanTiles.clear();
    tileCount_.clear();
    paintedSeen_.clear();
}

void LevelsManager::LoadLevel(int32_t index) {
    if (index > maxLevel || index < 1) {
        // Level 1 is let through even when maxLevel is below 1; otherwise this fallback would call
        // itself without end.
        if (index != 1) return LoadLevel(1);
    }
    std::string asset = LevelAssetName(index);
    std::string why;
    std::optional<LevelData> data;
    if (auto text = Resources::LoadText(asset)) {
        LevelReadResult r = ReadLevel(*text, asset);
        if (r.ok()) {
            // Only rooms the grid model accepts are built: what it refuses would not play right.
            LevelGridResult g = LevelGrid::Build(*r.level, asset);
            if (g.ok()) data = std::move(r.level);
            else why = g.error;
        } else {
            why = r.error;
        }
    } else {
        why = fmt::format("{}: the level file is missing or unreadable", asset);
    }
    // Nothing of the room in hand has been touched so far. If level 1 itself cannot be built, the
    // function stops here and the old room stays.
    if (!data) {
        log::Error("level not built: {}", why);
        if (index != 1) {
            log::Error("building level 1 instead of level {}", index);
            LoadLevel(1);
        }
        return;
    }
    ClearRoot();
    if (!BuildLevel(*data, asset)) return;
    fileIndex = index;
    // The record's number wins over the file's when there is one. If file 7 fails and the record
    // says 7, level 1 is built with fileIndex 1 but levelIndex 7. A negative answer or an unset
    // import keeps the built number.
    int rec = MazeImports::Get().recordLevelFile ? MazeImports::Get().recordLevelFile() : -1;
    levelIndex = rec >= 0 ? rec : index;
    CheckMat();
    // Arms Update's win check again for the new room.
    isWinEffectPlayed = false;
}

// Moves the camera but does not turn it, and works from its current view, so BuildLevel must set
// rotation and field of view first. Width and height must already be the new room's. Without an
// import, a camera or an area, the file's position stands.
void LevelsManager::FitCamera(GameObject& cam, const LevelData& data) {
    RoomScreenArea area;
    auto& ask = MazeImports::Get().roomScreenArea;
    auto* c = cam.GetComponent<Camera>();
    if (!ask || !c || !ask(&area)) return;
    // The floor's outer corners at the tiles' top and the robot where it starts, standing.
    float x0 = -0.5f, x1 = static_cast<float>(width) - 0.5f, z0 = -0.5f, z1 = static_cast<float>(height) - 0.5f;
    // Tiles are one unit wide and centred on whole numbers, so a width of 10 spans -0.5 to 9.5.
    // The height 1.1 is the tile centre at 1 plus half its 0.2 thickness. The last point, 0.8
    // above the start, keeps the standing robot in view.
    std::vector<Vector3> points{{x0, 1.1f, z0}, {x0, 1.1f, z1},      {x1, 1.1f, z0},
                                {x1, 1.1f, z1}, data.playerPosition, data.playerPosition + Vector3{0, 0.8f, 0}};
    cam.transform().SetPosition(FitCameraToArea(c->view(), points, area));
}

// Needs an empty root, so callers run ClearRoot first. The file and level numbers are left to the
// caller.
bool LevelsManager::BuildLevel(const LevelData& data, const std::string& fileName) {
    // The root moves before it has children: they are placed in world coordinates, and moving it
    // later would carry them along.
    transform().SetPosition(data.levelPosition);
    height = data.levelHeight;
    width = data.levelWidth;
    if (!CreateRoom(data)) return false;
    GameObject* cam = mainCamera ? mainCamera : MainCamera();
    mainCamera = cam;
    cam->transform().SetPosition(data.cameraPosition);
    cam->transform().SetRotation(data.cameraRotation);
    if (auto* c = cam->GetComponent<Camera>()) c->fieldOfView = data.cameraFieldOfView;
    else cam->AddComponent<Camera>()->fieldOfView = data.cameraFieldOfView;
    FitCamera(*cam, data);

    for (const auto& o : data.obstaclesList)
        if (auto* go = Spawn("Prefabs/" + o.name, o.name, o.obstaclePosition, o.obstacleRotation, o.obstacleScale))
            obstacles.push_back(go);
    for (const auto& d : data.dirtsList)
        if (auto* go = Spawn("DirtPrefabs/" + d.name, d.name, d.dirtPosition, d.dirtRotation, d.dirtScale))
            dirts.push_back(go);
    for (const auto& c : data.catList)
        if (auto* go = Spawn("Cat/" + c.name, c.name, c.catPosition, c.catRotation, c.catScale)) cats.push_back(go);
    // Only the start pose is kept here; no robot is made.
    playerPosition = data.playerPosition;
    playerRotation = data.playerRotation;
    (void)fileName;
    return true;
}

// World position with local rotation and scale is the same mix SaveLevel writes, so a saved room
// comes back as it was laid out. The name is set because SaveLevel stores it and BuildLevel makes
// the template path from it. Returns null when the template cannot be made.
GameObject* LevelsManager::Spawn(const std::string& path, const std::string& name, Vector3 worldPos,
                                 Quaternion localRot, Vector3 localScale) {
    GameObject* go = Resources::Instantiate(path, &transform());
    if (!go) return nullptr;
    go->name = name;
    go->transform().SetPosition(worldPos);
    go->transform().SetLocalRotation(localRot);
    go->transform().SetLocalScale(localScale);
    return go;
}

bool LevelsManager::CreateRoom(const LevelData& data) {
    if (transform().childCount() > 0) {
        log::Error("Clear all the LevelManager's children before creating new level!");
        return false;
    }
    (void)data;
    // Counts the whole floor, including cells under furniture: an 8 by 10 room starts at 80.
    remainingTiles = width * height;
    obstacles.clear();
    dirts.clear();
    cats.clear();
    cleanTiles.clear();
    // Filled with null first, so a tile that could not be made leaves a gap and the other indices
    // still hold.
    tileCount_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), nullptr);
    paintedSeen_.clear();
    cleanTiles.reserve(tileCount_.size());
    for (int i = 0; i < width; ++i)
        for (int j = 0; j < height; ++j) {
            GameObject* go = Resources::Instantiate(tile, &transform());
            if (!go) continue;
            go->transform().SetPosition({static_cast<float>(i), 1.f, static_cast<float>(j)});
            go->transform().SetLocalScale({1, 0.2f, 1});
            cleanTiles.push_back(go);
            if (auto* t = go->GetComponent<Tile>()) {
                t->x = i;
                t->y = j;
                tileCount_[static_cast<size_t>(i) * static_cast<size_t>(height) + static_cast<size_t>(j)] = t;
            }
        }
    float W = static_cast<float>(width), H = static_cast<float>(height);
    struct Wall {
        Vector3 pos, scale;
    };
    // The walls stand just outside the floor. For H = 8 the first is centred at z = 7.6 and is 0.2
    // thick, so its inner face is at 7.5, where the last row ends. The two at the high x and z
    // sides are centred at 2.5 and reach from 1 to 4; the other two are centred at 1 and end at
    // 2.5, which keeps them lower.
    const Wall walls[] = {
        {{W * 0.5f - 0.5f, 2.5f, H - 0.4f}, {W + 0.4f, 3, 0.2f}},
        {{W - 0.4f, 2.5f, H * 0.5f - 0.5f}, {0.2f, 3, H + 0.4f}},
        {{W * 0.5f - 0.6f, 1, -0.6f}, {W + 0.4f, 3, 0.2f}},
        {{-0.6f, 1, H * 0.5f - 0.6f}, {0.2f, 3, H + 0.4f}},
    };
    for (const Wall& w : walls) {
        GameObject* go = Resources::Instantiate(edge, &transform());
        if (!go) continue;
        go->transform().SetPosition(w.pos);
        go->transform().SetLocalScale(w.scale);
    }
    return true;
}

// ---- authoring ------------------------------------------------------------------------------

void LevelsManager::LoadNowLevel(int32_t index) {
    if (index > maxLevel) {
        LoadLevel(1);
    } else {
        std::string asset = LevelAssetName(index);
        auto text = Resources::LoadText(asset);
        // Only reading is checked here, not the grid model, so an author can open a room that
        // LoadLevel would turn down. A failed read leaves the room in hand alone.
        LevelReadResult r = text ? ReadLevel(*text, asset) : LevelReadResult{std::nullopt, asset + ": missing"};
        if (!r.ok()) {
            log::Error("level not loaded: {}", r.error);
            return;
        }
        ClearRoot();
        if (!BuildLevel(*r.level, asset)) return;
        int rec = MazeImports::Get().recordLevelFile ? MazeImports::Get().recordLevelFile() : -1;
        levelIndex = rec >= 0 ? rec : index;
    }
    // As a child of the root, the robot is among the objects SaveLevel and CheckTileIsClean scan,
    // and ClearRoot removes it with the room.
    if (GameObject* robot = Resources::Instantiate("Perfabs/Player/Robot0", &transform())) {
        robot->transform().SetPosition(playerPosition);
        robot->transform().SetRotation(playerRotation);
    }
}

void LevelsManager::CreatObstacle(ObstacleType type) {
    // A negative enum value turns into a huge unsigned number, so the single check below covers
    // both ends.
    auto i = static_cast<size_t>(type);
    if (i >= palette.size()) return;
    const auto& list = palette[i];
    for (size_t k = 0; k < list.size(); ++k) {
        GameObject* go = Resources::Instantiate(list[k], &transform());
        if (!go) continue;
        // Keeps what follows the last slash: "Cat/Cat2" gives "Cat2". Without a slash, rfind's
        // npos plus one wraps to 0 and the whole path is the name.
        std::string n = list[k].substr(list[k].rfind('/') + 1);
        go->name = n;
        // Laid flat at 1.2, just above the tiles' top at 1.1. Other kinds stand at height 1;
        // either way the list's templates line up along x, so Cat puts three at x = 0, 1 and 2.
        if (type == ObstacleType::Shadow) {
            go->transform().SetEulerAngles({90, 0, 0});
            go->transform().SetLocalScale({0.3f, 0.3f, 0.5f});
            go->transform().SetPosition({static_cast<float>(k), 1.2f, 1});
        } else {
            go->transform().SetPosition({static_cast<float>(k), 1, 1});
        }
    }
}

void LevelsManager::ImportObstacles() {
    obstacles.clear();
    for (Transform* ch : transform().children())
        if (ch->gameObject()->CompareTag("Obstacle")) obstacles.push_back(ch->gameObject());
}

// Casts a box down from each obstacle, player or gold child and marks the tile it hits as painted.
// m_Hit and hitInfo keep the result of the last cast.
void LevelsManager::CheckTileIsClean() {
    PhysicsWorld& w = PhysicsWorld::Of(engine());
    // Brings physics up to date with objects moved by hand since the last step, so the casts meet
    // them where they now stand.
    w.SyncTransforms();
    Vector3 half = transform().localScale();
    Quaternion q = transform().rotation();
    auto kids = transform().children();
    for (Transform* ch : kids) {
        GameObject* go = ch->gameObject();
        if (!go->CompareTag("Obstacle") && !go->CompareTag("Player") && !go->CompareTag("Gold")) continue;
        hitInfo = w.BoxCast(ch->position(), half, Vector3::Down(), &m_Hit, q, 5.f, kAllLayers);
        if (!hitInfo) continue;
        log::Info("碰撞到物体{}", m_Hit.gameObject()->name);
        if (m_Hit.gameObject()->CompareTag("Tile"))
            if (auto* t = m_Hit.gameObject()->GetComponent<Tile>()) t->isClean = true;
    }
}

std::filesystem::path LevelsManager::LevelFilePath() const {
    // Named after levelIndex, not fileIndex, so a number from the player record also decides which
    // file is written.
    return projectDataPath / "Resources" / "Level" / LevelFileName(levelIndex);
}

bool LevelsManager::CheckFileExist() const {
    if (projectDataPath.empty()) return false;
    std::error_code ec;
    // With an error code, a missing folder gives false instead of an exception.
    return std::filesystem::is_regular_file(LevelFilePath(), ec);
}

// Fills levelData from the scene before looking at the project folder, so the record is complete
// even when saving fails for want of one.
bool LevelsManager::SaveLevel() {
    levelData = LevelData{};
    levelData.levelIndex = levelIndex;
    levelData.levelHeight = height;
    levelData.levelWidth = width;
    levelData.levelPosition = transform().position();
    // If several children carry the Player tag, the last one sets the start pose; with none, the
    // record's defaults stay.
    for (Transform* ch : transform().children())
        if (ch->gameObject()->CompareTag("Player")) {
            levelData.playerPosition = ch->position();
            levelData.playerRotation = ch->rotation();
        }
    GameObject* cam = mainCamera ? mainCamera : MainCamera();
    levelData.cameraPosition = cam->transform().position();
    levelData.cameraRotation = cam->transform().rotation();
    if (auto* c = cam->GetComponent<Camera>()) levelData.cameraFieldOfView = c->fieldOfView;
    for (Transform* ch : transform().children()) {
        GameObject* go = ch->gameObject();
        // Gold shares the obstacle list, and BuildLevel spawns both from the same template folder.
        if (go->CompareTag("Obstacle") || go->CompareTag("Gold"))
            levelData.obstaclesList.push_back({ch->position(), ch->localRotation(), ch->localScale(), go->name});
    }
    for (Transform* ch : transform().children())
        if (ch->gameObject()->CompareTag("Dirt"))
            levelData.dirtsList.push_back(
                {ch->position(), ch->localRotation(), ch->localScale(), ch->gameObject()->name});
    for (Transform* ch : transform().children())
        if (ch->gameObject()->CompareTag("Cat"))
            levelData.catList.push_back(
                {ch->position(), ch->localRotation(), ch->localScale(), ch->gameObject()->name});
    // Must run before the loop below, which collects the tiles this call marks.
    CheckTileIsClean();
    for (Transform* ch : transform().children())
        if (ch->gameObject()->CompareTag("Tile"))
            if (auto* t = ch->gameObject()->GetComponent<Tile>(); t && t->isClean)
                levelData.cleanTilesPositions.push_back(ch->position());
    if (projectDataPath.empty()) {
        log::Error("level {} not saved: no project data folder set", levelIndex);
        return false;
    }
    std::string error;
    std::filesystem::path file = LevelFilePath();
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, the write below fails and
    // reports it.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!WriteLevelFile(file, levelData, &error)) {
        log::Error("level {} not saved to {}: {}", levelIndex, file.string(), error);
        return false;
    }
    log::Info("{}", WriteLevel(levelData));
    return true;
}

void LevelsManager::TestLevel() {
    log::Info("levelIndex{}", levelIndex);
    // Number 0 is levelIndex's value before any level is loaded, so it is not stored in the
    // record.
    if (levelIndex != 0 && MazeImports::Get().storeRecordLevelFile) MazeImports::Get().storeRecordLevelFile(levelIndex);
}

}  // namespace pb::maze
