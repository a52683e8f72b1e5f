#pragma once
// Rooms drawn as text for the maze tests, top line = highest row: '.' floor, '#' a box (1x1
// furniture), 'B' a book (furniture that hops), 'R' robot, '$' red envelope, 'd' dirt, 'c' cat.
#include <string>
#include <vector>

#include "core/Singletons.h"
#include "levels/LevelData.h"
#include "maze/MazeApi.h"
#include "platform/Log.h"
#include "support/GameFixture.h"

namespace maze_test {

inline pb::maze::LevelData Room(const std::vector<std::string>& rows) {
    using namespace pb;
    maze::LevelData d;
    d.levelIndex = 1;
    d.levelHeight = static_cast<int>(rows.size());
    d.levelWidth = static_cast<int>(rows[0].size());
    d.cameraPosition = {d.levelWidth * 0.5f, 14, -1};
    d.cameraRotation = Quaternion::Euler(70, 0, 0);
    d.cameraFieldOfView = 55;
    for (int r = 0; r < d.levelHeight; ++r)
        for (int x = 0; x < d.levelWidth; ++x) {
            float fx = static_cast<float>(x), fz = static_cast<float>(d.levelHeight - 1 - r);
            switch (rows[static_cast<size_t>(r)][static_cast<size_t>(x)]) {
                case '#': d.obstaclesList.push_back({{fx, 1, fz}, {}, Vector3::One(), "Box"}); break;
                case 'B': d.obstaclesList.push_back({{fx, 1, fz}, {}, Vector3::One(), "Book"}); break;
                case '$': d.obstaclesList.push_back({{fx, 1.5f, fz}, {}, Vector3::One(), "Coin"}); break;
                case 'd': d.dirtsList.push_back({{fx, 1.1f, fz}, {}, Vector3::One(), "Dirt1"}); break;
                case 'c': d.catList.push_back({{fx, 1.1f, fz}, {}, Vector3::One(), "Cat1"}); break;
                case 'R': d.playerPosition = {fx, 1.1f, fz}; break;
                default: break;
            }
        }
    return d;
}

// Fresh process-wide state for tests that run their own simulation engine.
class MazeTest : public ::testing::Test {
protected:
    void SetUp() override {
        testing_support::ResetGameWorld();
        MazeImports::Reset();
        pb::log::ClearCaptured();
    }
    void TearDown() override {
        testing_support::ResetGameWorld();
        MazeImports::Reset();
    }
};

inline int Count(const std::vector<bool>& v) {
    int n = 0;
    for (bool b : v) n += b ? 1 : 0;
    return n;
}

}  // namespace maze_test
