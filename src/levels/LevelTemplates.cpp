/*
 * Holds the fixed table of level objects and works out which floor tiles an object covers. A name
 * is looked up in the table, FloorBoxOf turns the template and its placement into a rectangle, and
 * TilesUnder turns that into a range of tiles. They share one convention with TileOf: tile k is
 * centred on the whole coordinate k.
 */
#include "levels/LevelTemplates.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace pb::maze {
namespace {

// One table for every name a level may load. Furniture names follow the authoring palette
// lists; "Coin" is the red envelope lying on the floor.
constexpr std::array kTemplates{
    LevelTemplate{"Table", TemplateKind::Furniture, 2, 2},
    LevelTemplate{"Bed", TemplateKind::Furniture, 2, 3},
    LevelTemplate{"Book", TemplateKind::Furniture, 1, 1},
    LevelTemplate{"Bottle", TemplateKind::Furniture, 1, 1},
    LevelTemplate{"Box", TemplateKind::Furniture, 1, 1},
    LevelTemplate{"Cabinet", TemplateKind::Furniture, 2, 1},
    LevelTemplate{"Cactus", TemplateKind::Furniture, 1, 1},
    LevelTemplate{"Car", TemplateKind::Furniture, 1, 2},
    LevelTemplate{"Chir", TemplateKind::Furniture, 1, 1},
    LevelTemplate{"Clock", TemplateKind::Furniture, 1, 1},
    LevelTemplate{"DeskLamp", TemplateKind::Furniture, 1, 1},
    LevelTemplate{"Sofa", TemplateKind::Furniture, 3, 1},
    LevelTemplate{"Table_Paint", TemplateKind::Furniture, 2, 1},
    LevelTemplate{"Trash_Bin", TemplateKind::Furniture, 1, 1},
    LevelTemplate{"TV", TemplateKind::Furniture, 2, 1},
    LevelTemplate{"Sheep", TemplateKind::Furniture, 1, 1},
    LevelTemplate{"Shelves", TemplateKind::Furniture, 3, 1},
    LevelTemplate{"Coin", TemplateKind::Gold, 1, 1},
    LevelTemplate{"Dirt1", TemplateKind::Dirt, 1, 1},
    LevelTemplate{"Dirt2", TemplateKind::Dirt, 1, 1},
    LevelTemplate{"Dirt3", TemplateKind::Dirt, 1, 1},
    LevelTemplate{"Cat1", TemplateKind::Cat, 1, 1},
    LevelTemplate{"Cat2", TemplateKind::Cat, 1, 1},
    LevelTemplate{"Cat3", TemplateKind::Cat, 1, 1},
};

// A tile centre this close to a box edge counts as outside, so touching boxes cover nothing.
constexpr float kEdgeSlack = 0.01f;

// Whole-number conversion that stays defined for any float a file may hold.
int ToInt(float v) {
    // NaN is the one float unequal to itself. The clamp would let it through, and converting it to
    // int is undefined; infinities are caught by the clamp.
    if (!(v == v)) return 0;
    return static_cast<int>(std::clamp(v, -1.0e6f, 1.0e6f));
}

}  // namespace

std::span<const LevelTemplate> LevelTemplates() { return kTemplates; }

// Matches the exact name, including case. The pointer leads into the constant table, so it stays
// valid for the whole run; an unknown name gives nullptr.
const LevelTemplate* FindLevelTemplate(std::string_view name) {
    for (const auto& t : kTemplates)
        if (t.name == name) return &t;
    return nullptr;
}

// Gold takes the default along with furniture, so red envelopes belong to the obstacle list.
LevelList ListOf(TemplateKind kind) {
    switch (kind) {
        case TemplateKind::Dirt: return LevelList::Dirts;
        case TemplateKind::Cat: return LevelList::Cats;
        default: return LevelList::Obstacles;
    }
}

std::string_view ResourceFolder(TemplateKind kind) {
    switch (kind) {
        case TemplateKind::Dirt: return "DirtPrefabs/";
        case TemplateKind::Cat: return "Cat/";
        default: return "Prefabs/";
    }
}

// Halves go up, so tile k reaches from k - 0.5 up to but not including k + 0.5: 2.5 gives 3 and
// -0.5 gives 0.
int TileOf(float coordinate) { return ToInt(std::floor(coordinate + 0.5f)); }

FloorBox FloorBoxOf(const LevelTemplate& t, Vector3 position, Quaternion rotation, Vector3 scale) {
    if (t.kind != TemplateKind::Furniture) {
        float cx = static_cast<float>(TileOf(position.x)), cz = static_cast<float>(TileOf(position.z));
        return {cx - 0.5f, cx + 0.5f, cz - 0.5f, cz + 0.5f};
    }
    // Rotates the two footprint sides and adds up their extents along each world axis. A 2 by 3
    // bed at scale 1, turned a quarter about the vertical, gets hx = 1.5 and hz = 1. fabs makes a
    // mirrored scale cover the same floor.
    Quaternion q = rotation.Normalized();
    Vector3 ax = q * Vector3{std::fabs(scale.x) * t.sizeX, 0, 0};
    Vector3 az = q * Vector3{0, 0, std::fabs(scale.z) * t.sizeZ};
    float hx = 0.5f * (std::fabs(ax.x) + std::fabs(az.x));
    float hz = 0.5f * (std::fabs(ax.z) + std::fabs(az.z));
    return {position.x - hx, position.x + hx, position.z - hz, position.z + hz};
}

// A box from 0.5 to 2.5 gives ceil(0.51) = 1 and floor(2.49) = 2, so tiles 1 to 2. One from 1.2 to
// 1.8 holds no centre and gives 2 to 1, which empty() reports.
TileRange TilesUnder(const FloorBox& b) {
    TileRange r;
    r.x0 = ToInt(std::ceil(b.minX + kEdgeSlack));
    r.x1 = ToInt(std::floor(b.maxX - kEdgeSlack));
    r.z0 = ToInt(std::ceil(b.minZ + kEdgeSlack));
    r.z1 = ToInt(std::floor(b.maxZ - kEdgeSlack));
    return r;
}

}  // namespace pb::maze
