/*
 * Headings of the robot's slide; Null, set at start, blocks no direction.
 */
#pragma once
#include <cstdint>

namespace pb::maze {

enum class PlayerDirection : int32_t { Left = 0, Right = 1, Up = 2, Down = 3, Null = 4 };

}  // namespace pb::maze
