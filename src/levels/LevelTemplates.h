#pragma once
// The object templates a level file may name, with what each does in the room: furniture blocks
// the robot and is painted under by contact, red envelopes, dirt and cats sit on one tile and
// never block. The footprint sizes here are what the templates' colliders must cover.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/Math.h"

namespace pb::maze {

enum class TemplateKind { Furniture, Gold, Dirt, Cat };

// The list of the level file an entry of this kind belongs to.
enum class LevelList { Obstacles, Dirts, Cats };

struct LevelTemplate {
    std::string_view name;
    TemplateKind kind;
    int sizeX = 1;  // footprint in tiles at scale 1, unrotated (along world x)
    int sizeZ = 1;  // along world z
};

// Every template the shipped level files may name.
std::span<const LevelTemplate> LevelTemplates();
const LevelTemplate* FindLevelTemplate(std::string_view name);

LevelList ListOf(TemplateKind kind);
// Resource folder the template is loaded from: "Prefabs/", "DirtPrefabs/" or "Cat/".
std::string_view ResourceFolder(TemplateKind kind);

// An axis-aligned rectangle on the floor in world x/z.
struct FloorBox {
    float minX = 0, maxX = 0, minZ = 0, maxZ = 0;
};

// The floor rectangle an object covers: furniture its rotated and scaled footprint (the
// enclosing box for rotations other than quarter turns about the vertical), every other kind
// the unit square of the tile it stands on.
FloorBox FloorBoxOf(const LevelTemplate& t, Vector3 position, Quaternion rotation, Vector3 scale);

// Tiles whose centres lie inside the box, as an inclusive column/row range; empty when none.
struct TileRange {
    int x0 = 0, x1 = -1, z0 = 0, z1 = -1;
    bool empty() const { return x1 < x0 || z1 < z0; }
};
TileRange TilesUnder(const FloorBox& b);

// Column or row of the tile a world coordinate lies on.
int TileOf(float coordinate);

}  // namespace pb::maze
