#pragma once
// Top view of a level as a PNG: floor, furniture, red envelopes, dirt, cats, the robot and,
// optionally, the path of a swipe sequence.
#include <string>
#include <vector>

#include "levels/LevelData.h"
#include "levels/LevelGrid.h"

bool RenderLevelPng(const pb::maze::LevelData& level, const pb::maze::LevelGrid& grid,
                    const std::vector<pb::maze::SwipeDirection>& path, int tilePx, const std::string& out,
                    std::string* error);
