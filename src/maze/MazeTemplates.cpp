/*
 * Registers one factory per resource path, each building a fresh object under the given parent
 * when its template is made. RegisterMazeTemplates runs first and only stores the factories. They
 * run later, so they capture names, sizes and colours by value. The tags, layers and child order
 * set here are a contract with the gameplay code: the robot and the tiles tell objects apart by
 * tag, and reach the model or overlay by child index. The helpers Make, AddLook and AddBox do the
 * assembly, and furniture sizes come from the level template list.
 */
#include "maze/MazeTemplates.h"

#include <fmt/format.h>

#include "levels/LevelsApi.h"
#include "maze/Cat.h"
#include "maze/CoinController.h"
#include "maze/HoppingObstacle.h"
#include "maze/JumpObjs.h"
#include "maze/Look.h"
#include "maze/RobotController.h"
#include "maze/Tile.h"
#include "platform/Engine.h"
#include "platform/Physics.h"
#include "platform/Resources.h"

namespace pb::maze {

namespace {

// The tag decides how the robot and the tiles treat the object on contact, so pass "Untagged" for
// children that are only drawn.
GameObject* Make(Transform* parent, const std::string& name, const std::string& tag) {
    GameObject* go = Engine::Get().CreateObject(name, parent);
    go->tag = tag;
    return go;
}

// Returns the component so that a caller can still set its material or sprite, as the tile
// template does.
Look* AddLook(GameObject* go, LookKind kind, const std::string& model, Color c, Vector3 size) {
    auto* l = go->AddComponent<Look>();
    l->kind = kind;
    l->model = model;
    l->color = c;
    l->size = size;
    return l;
}

// Size and center are in the object's local units, so the object's scale stretches the box too.
BoxCollider* AddBox(GameObject* go, Vector3 size, bool trigger, Vector3 center = {}) {
    auto* b = go->AddComponent<BoxCollider>();
    b->size = size;
    b->center = center;
    b->isTrigger = trigger;
    return b;
}

// Name must equal the level template's name exactly. Height affects only the drawn box; the
// collider height is fixed in RegisterFurniture.
struct FurnitureLook {
    const char* name;
    Color color;
    float height;
};
// Colours and heights the renderer draws the furniture with.
constexpr FurnitureLook kFurniture[] = {
    {"Table", Color::Rgb255(176, 122, 76), 0.8f},
    {"Bed", Color::Rgb255(120, 150, 210), 0.6f},
    {"Book", Color::Rgb255(200, 60, 60), 0.3f},
    {"Bottle", Color::Rgb255(90, 180, 120), 0.6f},
    {"Box", Color::Rgb255(190, 150, 90), 0.7f},
    {"Cabinet", Color::Rgb255(140, 100, 70), 1.2f},
    {"Cactus", Color::Rgb255(70, 160, 70), 0.9f},
    {"Car", Color::Rgb255(230, 80, 60), 0.5f},
    {"Chir", Color::Rgb255(160, 110, 80), 0.9f},
    {"Clock", Color::Rgb255(240, 220, 120), 0.5f},
    {"DeskLamp", Color::Rgb255(250, 200, 80), 0.7f},
    {"Sofa", Color::Rgb255(110, 90, 170), 0.7f},
    {"Table_Paint", Color::Rgb255(220, 170, 110), 0.8f},
    {"Trash_Bin", Color::Rgb255(130, 130, 130), 0.6f},
    {"TV", Color::Rgb255(50, 50, 60), 0.9f},
    {"Sheep", Color::Rgb255(240, 240, 235), 0.7f},
    {"Shelves", Color::Rgb255(150, 115, 80), 1.6f},
};
// Small things that hop when the special table beside them is bumped.
bool Hops(std::string_view n) {
    // Whole names are compared, so a new small item must be added here to get its JumpObjs
    // component.
    return n == "Book" || n == "Bottle" || n == "Clock" || n == "DeskLamp" || n == "Cactus" || n == "Trash_Bin";
}

// A name missing from kFurniture still registers, drawn as a grey box 0.8 high. A 2 x 1 "Table"
// gets a collider of 2 x 10 x 1 and a look of 2 x 0.8 x 1.
void RegisterFurniture(const LevelTemplate& t) {
    FurnitureLook look{"", Color::Rgb255(160, 160, 160), 0.8f};
    for (const auto& f : kFurniture)
        if (t.name == f.name) look = f;
    std::string name(t.name);
    Vector3 footprint{static_cast<float>(t.sizeX), 10.f, static_cast<float>(t.sizeZ)};
    Resources::RegisterTemplate("Prefabs/" + name, [name, look, footprint](Transform* parent) {
        GameObject* go = Make(parent, name, "Obstacle");
        AddBox(go, footprint, false);
        // The look is the first child, so a bump's scale pulse leaves the collider alone.
        GameObject* model = Make(&go->transform(), "Model", "Untagged");
        // Must stay ahead of the other children: the robot's Bump scales child 0 of whatever it
        // hits.
        AddLook(model, LookKind::Box, name, look.color, {footprint.x, look.height, footprint.z});
        if (Hops(name)) go->AddComponent<JumpObjs>();
        if (name == "Table") {
            go->AddComponent<SpecilalObstacle>();
            // Reaches half a tile past the table on every side: the furniture next to it.
            GameObject* reach = Make(&go->transform(), "Reach", "Untagged");
            // Reach is larger than the table, 3 x 2 for a 2 x 1 one, so a ray stopping on it would
            // see the table half a unit early.
            reach->layer = kIgnoreRaycastLayer;
            AddBox(reach, {footprint.x + 1.f, footprint.y, footprint.z + 1.f}, true);
            reach->AddComponent<TriggerRelay>();
        }
        return go;
    });
}

}  // namespace

// Bits 1, 2, 4 and 8 of m stand for up, down, left and right. For example, m = 5 gives up and
// left, hence "up_left_mat", and m = 0 gives the plain "darty_mat".
std::vector<std::string> TileSpritePaths() {
    std::vector<std::string> out;
    for (int m = 0; m < 16; ++m) out.push_back(Tile::SpriteFor(m & 1, m & 2, m & 4, m & 8));
    return out;
}

// Sprites are registered before the first LoadSprite below, which asks for one of them by path.
void RegisterMazeTemplates() {
    for (const std::string& p : TileSpritePaths()) Resources::RegisterSprite(p);

    // Looked up once: every tile of a room starts with the same overlay.
    const Sprite dirty = Resources::LoadSprite("Materias/TilePics/darty_mat");
    Resources::RegisterTemplate(kTileTemplate, [dirty](Transform* parent) {
        GameObject* go = Make(parent, "Tile", "Tile");
        AddLook(go, LookKind::Floor, "Tile", Color::White(), {1, 1, 1})->material = "clean_mat";
        // A tile's scale is (1, 0.2, 1): ten units tall locally is y 0..2 in the room.
        AddBox(go, {kTileTriggerSide, 10.f, kTileTriggerSide}, true);
        go->AddComponent<Tile>();
        // Frame has to be created before DirtOverlay. Tile takes child 1 as its overlay, so
        // swapping the two would make it show, shrink and hide the frame instead.
        Make(&go->transform(), "Frame", "Untagged");
        GameObject* dirt = Make(&go->transform(), "DirtOverlay", "Untagged");
        AddLook(dirt, LookKind::Sprite, "DirtOverlay", Color::White(), {1, 1, 1})->sprite = dirty;
        dirt->SetActive(false);  // shown by the tile before its first frame
        return go;
    });
    Resources::RegisterTemplate(kEdgeTemplate, [](Transform* parent) {
        GameObject* go = Make(parent, "Edge", "Edge");
        // A unit box and an equal look, so one scale on the wall object sizes both alike.
        AddBox(go, {1, 1, 1}, false);
        AddLook(go, LookKind::Wall, "Edge", Color::Rgb255(235, 225, 210), {1, 1, 1});
        return go;
    });

    // Entry i colours Robot i, so this list and kRobotCount change together.
    const Color robotColors[kRobotCount] = {Color::Rgb255(80, 160, 240), Color::Rgb255(240, 120, 80),
                                            Color::Rgb255(120, 200, 110), Color::Rgb255(200, 110, 210)};
    for (int i = 0; i < kRobotCount; ++i) {
        std::string name = fmt::format("Robot{}", i);
        Color c = robotColors[i];
        Resources::RegisterTemplate("Perfabs/Player/" + name, [name, c](Transform* parent) {
            GameObject* go = Make(parent, name, "Player");
            // The box reaches 0.05 from the centre line and a tile trigger 0.4 from its tile's
            // centre. The next row's trigger therefore begins 0.6 away, and the 0.7 wide model can
            // overlap that row without painting it.
            AddBox(go, {kRobotBoxSide, kRobotBoxSide, kRobotBoxSide}, false);
            // On the root, because the robot looks for it on its own object to lock the axes for
            // each slide.
            go->AddComponent<Rigidbody>();
            GameObject* model = Make(&go->transform(), "Model", "Untagged");
            AddLook(model, LookKind::Robot, name, c, {0.7f, 0.7f, 0.7f});
            go->AddComponent<RobotController>();
            return go;
        });
    }

    // The kind picks the path prefix as well as the parts: "Prefabs/", "DirtPrefabs/" or "Cat/".
    for (const LevelTemplate& t : LevelTemplates()) {
        std::string name(t.name);
        switch (t.kind) {
            case TemplateKind::Furniture: RegisterFurniture(t); break;
            case TemplateKind::Gold:
                Resources::RegisterTemplate("Prefabs/" + name, [name](Transform* parent) {
                    GameObject* go = Make(parent, name, "Gold");
                    go->layer = kIgnoreRaycastLayer;
                    // A trigger, so the robot slides through it and its OnTriggerEnter sees the
                    // "Gold" tag.
                    AddBox(go, {0.6f, 1.f, 0.6f}, true);
                    GameObject* model = Make(&go->transform(), "Model", "Untagged");
                    AddLook(model, LookKind::Coin, name, Color::Rgb255(230, 40, 40), {0.4f, 0.5f, 0.1f});
                    go->AddComponent<CoinController>();
                    return go;
                });
                break;
            case TemplateKind::Dirt:
                Resources::RegisterTemplate("DirtPrefabs/" + name, [name](Transform* parent) {
                    GameObject* go = Make(parent, name, "Dirt");
                    go->layer = kIgnoreRaycastLayer;
                    AddBox(go, {0.6f, 0.6f, 0.6f}, true);
                    // The look sits on the root itself, and the robot hides dirt by deactivating
                    // that whole object.
                    AddLook(go, LookKind::Dirt, name, Color::Rgb255(110, 85, 60), {0.6f, 0.05f, 0.6f});
                    return go;
                });
                break;
            case TemplateKind::Cat:
                Resources::RegisterTemplate("Cat/" + name, [name](Transform* parent) {
                    GameObject* go = Make(parent, name, "Cat");
                    go->layer = kIgnoreRaycastLayer;
                    // Low enough that it still touches the robot while riding on it.
                    AddBox(go, {0.6f, 0.6f, 0.6f}, true, {0, -0.1f, 0});
                    AddLook(go, LookKind::Cat, name, Color::Rgb255(250, 170, 60), {0.4f, 0.4f, 0.5f});
                    go->AddComponent<Cat>();
                    return go;
                });
                break;
        }
    }
    // Palette only: a flat shadow that blocks nothing.
    Resources::RegisterTemplate("Prefabs/Shadow", [](Transform* parent) {
        // Has no collider, so neither the robot's ray nor a tile's trigger meets it.
        GameObject* go = Make(parent, "Shadow", "Untagged");
        AddLook(go, LookKind::Box, "Shadow", Color(0, 0, 0, 0.3f), {1, 1, 0.01f});
        return go;
    });
}

}  // namespace pb::maze
