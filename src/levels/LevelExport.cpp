/*
 * Carries a maze room from its line-based text to a LevelData record. ParseRoomText yields a
 * RoomLayout in whole tiles, ToExportRoom turns that into tagged children with positions, and
 * ExportLevel sorts the children into the record's lists by tag; FormatRoomText writes a layout as
 * text again. The functions share no state, but they must agree on the tags and on columns running
 * along x and rows along z. An unknown template name is refused by the parser and skipped by
 * ToExportRoom.
 */
#include "levels/LevelExport.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>

#include "levels/LevelTemplates.h"
#include "util/UtilApi.h"

namespace pb::maze {
namespace {

// Heights above the level root: tiles stand at 1 and are 0.2 thick.
constexpr float kFurnitureY = 1.f;
constexpr float kGoldY = 1.5f;
// 1 + 0.2 / 2 = 1.1, the upper face of a tile centred at 1.
constexpr float kFloorObjectY = 1.1f;
constexpr float kRobotY = 1.1f;

}  // namespace

LevelData ExportLevel(const ExportRoom& room) {
    LevelData d;
    d.levelIndex = room.levelIndex;
    d.levelHeight = room.height;
    d.levelWidth = room.width;
    d.levelPosition = room.levelPosition;
    for (const auto& c : room.children)
        if (c.tag == "Player") {
            // With several Player children the last one sets the start, though each marks its tile
            // below.
            d.playerPosition = c.position;
            d.playerRotation = c.rotation;
        }
    d.cameraPosition = room.cameraPosition;
    d.cameraRotation = room.cameraRotation;
    d.cameraFieldOfView = room.cameraFieldOfView;

    // Pairs sort by column, then row, so (0, 5) comes before (1, 0), and a tile marked twice is
    // written once.
    std::set<std::pair<int, int>> clean;  // (column, row), in the tiles' creation order
    auto markTile = [&](Vector3 p) { clean.insert({TileOf(p.x), TileOf(p.z)}); };
    for (const auto& c : room.children) {
        if (c.tag == "Obstacle" || c.tag == "Gold") {
            d.obstaclesList.push_back({c.position, c.rotation, c.scale, c.name});
            const LevelTemplate* t = FindLevelTemplate(c.name);
            // Furniture marks every tile in the range under its floor box. Gold, and obstacles
            // without a furniture template, mark only the tile they stand on.
            if (t && t->kind == TemplateKind::Furniture) {
                TileRange r = TilesUnder(FloorBoxOf(*t, c.position, c.rotation, c.scale));
                for (int x = r.x0; x <= r.x1; ++x)
                    for (int z = r.z0; z <= r.z1; ++z) clean.insert({x, z});
            } else {
                markTile(c.position);
            }
        } else if (c.tag == "Player") {
            markTile(c.position);
        }
    }
    // Dirt and cats go to their own lists and mark no tile.
    for (const auto& c : room.children)
        if (c.tag == "Dirt") d.dirtsList.push_back({c.position, c.rotation, c.scale, c.name});
    for (const auto& c : room.children)
        if (c.tag == "Cat") d.catList.push_back({c.position, c.rotation, c.scale, c.name});
    // An obstacle may stick out of the room, so marked tiles beyond its sides are dropped here.
    for (auto [x, z] : clean)
        if (x >= 0 && z >= 0 && x < room.width && z < room.height)
            d.cleanTilesPositions.push_back({static_cast<float>(x), 1.f, static_cast<float>(z)});
    return d;
}

void FrameCamera(int width, int height, Vector3& position, Quaternion& rotation, float& fieldOfView) {
    constexpr float pitch = 70.f, fov = 60.f, aspect = 9.f / 16.f;
    float halfV = std::tan(fov * 0.5f * kDeg2Rad), halfH = halfV * aspect;
    float w = static_cast<float>(width), h = static_cast<float>(height);
    // Takes the larger of the distances that fit the width and the depth, each with one tile to
    // spare per side. The depth is shortened by sin(70°) because the floor is seen at a slant. For
    // 8 x 10 tiles the width needs 5 / 0.325 = 15.4 and the depth 6 * 0.94 / 0.577 = 9.8, so 15.4
    // is used.
    float dist = std::max((w * 0.5f + 1.f) / halfH, (h * 0.5f + 1.f) * std::sin(pitch * kDeg2Rad) / halfV);
    // Tile centres run from 0 to width - 1, so 8 columns have their middle at 3.5.
    Vector3 centre{w * 0.5f - 0.5f, 1.f, h * 0.5f - 0.5f};
    rotation = Quaternion::Euler(pitch, 0, 0);
    Vector3 forward = rotation * Vector3::Forward();
    position = centre - forward * dist;
    // Round to centimetres so the files stay readable.
    auto cm = [](float v) { return std::round(v * 100.f) / 100.f; };
    position = {cm(position.x), cm(position.y), cm(position.z)};
    fieldOfView = fov;
}

ExportRoom ToExportRoom(const RoomLayout& l) {
    ExportRoom room;
    room.levelIndex = l.levelIndex;
    room.width = l.width;
    room.height = l.height;
    room.children.push_back(
        {"Player", "Robot", {static_cast<float>(l.robotX), kRobotY, static_cast<float>(l.robotY)}, {}, Vector3::One()});
    for (const auto& p : l.pieces) {
        const LevelTemplate* t = FindLevelTemplate(p.name);
        // A piece without a template has no kind or size to place it by, so it is left out without
        // an error.
        if (!t) continue;
        Quaternion rot = Quaternion::Euler(0, static_cast<float>(p.rotation), 0);
        // Quarter turns are written exactly.
        switch (((p.rotation % 360) + 360) % 360) {
            // The double remainder brings negative turns into 0 to 359: -90 becomes 270. Computed
            // sines and cosines would leave tiny remainders where these values have zeros.
            case 0: rot = {}; break;
            case 90: rot = {0, std::sqrt(0.5f), 0, std::sqrt(0.5f)}; break;
            case 180: rot = {0, 1, 0, 0}; break;
            case 270: rot = {0, -std::sqrt(0.5f), 0, std::sqrt(0.5f)}; break;
            default: break;
        }
        float x = static_cast<float>(p.x), z = static_cast<float>(p.y);
        switch (t->kind) {
            case TemplateKind::Furniture: {
                // A quarter turn either way swaps the sides; -90 also gives 90 here.
                bool turned = (((p.rotation % 180) + 180) % 180) == 90;
                int sx = turned ? t->sizeZ : t->sizeX, sz = turned ? t->sizeX : t->sizeZ;
                // The layout names the piece's lowest column and row, while the child needs its
                // centre. A 2 x 1 piece at (3, 4) is centred at (3.5, 4), and after a quarter turn
                // at (3, 4.5).
                room.children.push_back({"Obstacle",
                                         std::string(t->name),
                                         {x + (sx - 1) * 0.5f, kFurnitureY, z + (sz - 1) * 0.5f},
                                         rot,
                                         Vector3::One()});
                break;
            }
            case TemplateKind::Gold:
                room.children.push_back({"Gold", std::string(t->name), {x, kGoldY, z}, rot, Vector3::One()});
                break;
            case TemplateKind::Dirt:
                room.children.push_back({"Dirt", std::string(t->name), {x, kFloorObjectY, z}, rot, Vector3::One()});
                break;
            case TemplateKind::Cat:
                room.children.push_back({"Cat", std::string(t->name), {x, kFloorObjectY, z}, rot, Vector3::One()});
                break;
        }
    }
    FrameCamera(l.width, l.height, room.cameraPosition, room.cameraRotation, room.cameraFieldOfView);
    return room;
}

// Each line is a keyword or template name followed by whole numbers. Lines may come in any order,
// and a repeated index, size or robot line replaces the earlier one. Pieces are not checked
// against the room here; ReadLevel does that for the exported level.
std::optional<RoomLayout> ParseRoomText(std::string_view text, std::string_view fileName, std::string* error) {
    RoomLayout l;
    bool haveSize = false, haveRobot = false;
    int lineNo = 0;
    auto fail = [&](std::string_view what) -> std::optional<RoomLayout> {
        if (error) *error = fmt::format("{}: line {}: {}", fileName, lineNo, what);
        return std::nullopt;
    };
    size_t pos = 0;
    // A last line without a newline sets end to the text's size, which puts pos one past it and
    // ends the loop.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        std::vector<std::string_view> words;
        size_t i = 0;
        // The carriage return counts as a blank, so text with Windows line ends reads the same.
        while (i < line.size()) {
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
            size_t j = i;
            while (j < line.size() && !(line[j] == ' ' || line[j] == '\t' || line[j] == '\r')) ++j;
            if (j > i) words.push_back(line.substr(i, j - i));
            i = j;
        }
        if (words.empty()) continue;
        std::vector<int> nums;
        // Numbers are converted before the first word is looked at, so a bad number is reported
        // ahead of an unknown name.
        for (size_t k = 1; k < words.size(); ++k) {
            auto v = numtext::ReadInt(words[k]);
            if (!v) return fail(fmt::format("\"{}\" is not a whole number", words[k]));
            nums.push_back(*v);
        }
        std::string_view w = words[0];
        if (w == "index") {
            if (nums.size() != 1) return fail("index takes one number");
            l.levelIndex = nums[0];
        } else if (w == "size") {
            if (nums.size() != 2) return fail("size takes a width and a height");
            if (nums[0] < 1 || nums[1] < 1 || nums[0] > kMaxLevelSide || nums[1] > kMaxLevelSide)
                return fail(fmt::format("size must be 1 to {} each way", kMaxLevelSide));
            l.width = nums[0];
            l.height = nums[1];
            haveSize = true;
        } else if (w == "robot") {
            if (nums.size() != 2) return fail("robot takes a column and a row");
            l.robotX = nums[0];
            l.robotY = nums[1];
            haveRobot = true;
        } else {
            const LevelTemplate* t = FindLevelTemplate(w);
            if (!t) return fail(fmt::format("unknown template \"{}\"", w));
            if (nums.size() != 2 && nums.size() != 3)
                return fail(fmt::format("{} takes a column, a row and an optional turn", w));
            int rot = nums.size() == 3 ? nums[2] : 0;
            // Negative turns and turns beyond 360 pass, such as -90 or 450; ToExportRoom reduces
            // them.
            if (rot % 90 != 0) return fail("turns are multiples of 90 degrees");
            l.pieces.push_back({std::string(w), nums[0], nums[1], rot});
        }
        if (end == text.size()) break;
    }
    lineNo = 0;
    if (!haveSize) return fail("no size line");
    if (!haveRobot) return fail("no robot line");
    if (l.robotX < 0 || l.robotY < 0 || l.robotX >= l.width || l.robotY >= l.height)
        return fail("robot outside the room");
    return l;
}

// Comments and the original line order are not part of the layout, so they do not come back. A
// turn of 0 is left out, since the parser takes a missing turn as 0.
std::string FormatRoomText(const RoomLayout& l) {
    std::string out =
        fmt::format("index {}\nsize {} {}\nrobot {} {}\n", l.levelIndex, l.width, l.height, l.robotX, l.robotY);
    for (const auto& p : l.pieces) {
        out += fmt::format("{} {} {}", p.name, p.x, p.y);
        if (p.rotation) out += fmt::format(" {}", p.rotation);
        out += '\n';
    }
    return out;
}

}  // namespace pb::maze
