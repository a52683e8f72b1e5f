#pragma once
// Writing a level file from a room: the authoring export walks the level root's children (tags,
// names, placements) and the main camera, and fills the record the way the level designers'
// save does. Rooms come from the scene, from the generator, or from a designer's text layout.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "levels/LevelData.h"

namespace pb::maze {

// One child of the level root as the export sees it.
struct ExportObject {
    std::string tag;  // "Player", "Obstacle", "Gold", "Dirt", "Cat" (others are skipped)
    std::string name;
    Vector3 position;     // world
    Quaternion rotation;  // world for "Player", local otherwise
    Vector3 scale = Vector3::One();
};

struct ExportRoom {
    int levelIndex = 0;
    int width = 0, height = 0;
    Vector3 levelPosition;
    std::vector<ExportObject> children;  // in child order
    Vector3 cameraPosition;
    Quaternion cameraRotation;
    float cameraFieldOfView = 60.f;
};

// The level record of the room. cleanTilesPositions lists the tiles the robot, furniture and red
// envelopes stand on, column by column like the tiles are made.
LevelData ExportLevel(const ExportRoom& room);

// A camera above the near edge looking down at the room, wide enough for a portrait screen.
void FrameCamera(int width, int height, Vector3& position, Quaternion& rotation, float& fieldOfView);

// A room laid out on the tile grid: every object by the tile it stands on.
struct RoomPiece {
    std::string name;  // a template of the level template table
    int x = 0, y = 0;  // for furniture the lowest column and row of its footprint
    int rotation = 0;  // degrees about the vertical, a multiple of 90
};

struct RoomLayout {
    int levelIndex = 0;
    int width = 0, height = 0;
    int robotX = 0, robotY = 0;
    std::vector<RoomPiece> pieces;
};

// Places the layout's objects as the authoring palette would and frames the camera.
ExportRoom ToExportRoom(const RoomLayout& layout);

// The designers' text layout, one statement a line ('#' starts a comment):
//   index N            the level's number
//   size W H           tile columns and rows
//   robot X Y          the start tile
//   NAME X Y [ROT]     a template on tile X, Y (furniture: its lowest tile), turned ROT degrees
std::optional<RoomLayout> ParseRoomText(std::string_view text, std::string_view fileName, std::string* error);
std::string FormatRoomText(const RoomLayout& layout);

}  // namespace pb::maze
