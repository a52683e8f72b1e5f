#pragma once
// What the renderer draws for an object of the room: a shape with a colour and a size in its
// own units, a floor material by name, or a sprite. The physics never reads it.
#include <string>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Resources.h"
#include "platform/UiCamera.h"

namespace pb::maze {

enum class LookKind { Box, Floor, Sprite, Robot, Cat, Coin, Dirt, Wall };

class Look final : public Component {
public:
    LookKind kind = LookKind::Box;
    std::string model;  // template name the look stands for ("Table", "Robot0", ...)
    Color color = Color::White();
    Vector3 size{1, 1, 1};
    std::string material;  // floor tiles: "clean_mat" / "clean1_mat"
    Sprite sprite;         // sprite looks: the tile's dirt overlay
};

// The camera each level places is the engine's camera, so the renderer, the reward flights and
// the world-to-canvas conversions all see the same one.
using Camera = pb::Camera;

// "Main Camera": found in the scene or made (tag "MainCamera", with a Camera).
GameObject* MainCamera();

}  // namespace pb::maze
