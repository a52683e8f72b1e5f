#pragma once
// One floor tile: painted once by the robot or by furniture standing on it; while unpainted it
// shows a dirt overlay with a border on every side that faces a painted tile or the room's edge.
#include <cstdint>
#include <string>

#include "platform/Object.h"
#include "platform/Physics.h"

namespace pb::maze {

class Tile final : public Component {
public:
    std::string clean_mat = "clean_mat";
    std::string clean1_mat = "clean1_mat";
    bool isClean = false;
    int32_t x = 0, y = 0;
    bool isDone = false;
    std::string materalName;
    bool isUP = false, isDown = false, isleft = false, isright = false;
    int32_t row = 0, colums = 0;

    void Start() override;
    void OnTriggerEnter(Collider* other) override;
    // Floor material of the checkerboard and the overlay sprite with its borders.
    void CheckMateral();

    // The overlay sprite for a set of bordered sides ("Materias/TilePics/...").
    static std::string SpriteFor(bool up, bool down, bool left, bool right);

private:
    void Paint();
    void SetMaterial(const std::string& m);
};

}  // namespace pb::maze
