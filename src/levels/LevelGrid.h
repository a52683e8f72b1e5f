#pragma once
// The room of a level as a grid, and the robot's rules on it: a swipe slides the robot until
// furniture or a wall is next, painting every tile it enters; tiles under furniture and the start
// tile are painted from the start; each tile counts once; the level is won when none is left.
// The physics simulation must agree with this model tile by tile after every swipe.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "levels/LevelData.h"

namespace pb::maze {

// Same order as the robot's headings.
enum class SwipeDirection : uint8_t { Left = 0, Right = 1, Up = 2, Down = 3 };
inline constexpr SwipeDirection kAllSwipes[] = {SwipeDirection::Left, SwipeDirection::Right, SwipeDirection::Up,
                                                SwipeDirection::Down};

std::string_view SwipeName(SwipeDirection s);  // "left", "right", "up", "down"
std::optional<SwipeDirection> ParseSwipe(std::string_view word);
// Words separated by blanks; nothing when a word is not a swipe.
std::optional<std::vector<SwipeDirection>> ParseSwipes(std::string_view text);
std::string FormatSwipes(const std::vector<SwipeDirection>& swipes);

struct LevelGridResult;

class LevelGrid {
public:
    // The grid of a level that has passed the reader's checks. Fails (naming the file and the
    // entry) for furniture off the tile grid, and for the robot, a red envelope, dirt or a cat
    // standing on furniture.
    static LevelGridResult Build(const LevelData& level, std::string_view fileName = "level");
    // A room drawn as text, top line = highest row: '.' floor, '#' furniture, 'R' robot on floor,
    // '$' red envelope, 'd' dirt, 'c' cat. For tests and quick sketches.
    static LevelGridResult FromRows(const std::vector<std::string>& rows);

    int Width() const { return width_; }
    int Height() const { return height_; }
    int TileCount() const { return width_ * height_; }
    int Index(int x, int y) const { return y * width_ + x; }
    int X(int index) const { return index % width_; }
    int Y(int index) const { return index / width_; }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
    bool Blocked(int index) const { return blocked_[static_cast<size_t>(index)] != 0; }
    int Start() const { return start_; }
    // Tiles the robot has to paint itself, the start tile included.
    int FloorTiles() const { return floorTiles_; }
    const std::vector<int>& GoldTiles() const { return gold_; }
    const std::vector<int>& DirtTiles() const { return dirt_; }
    const std::vector<int>& CatTiles() const { return cats_; }

    // The neighbour in that direction, or -1 past the wall.
    int Step(int index, SwipeDirection s) const;
    // One slide from a tile: appends the tiles entered, in order; returns where it stops.
    int Slide(int from, SwipeDirection s, std::vector<int>* entered = nullptr) const;

private:
    LevelGrid(int w, int h) : width_(w), height_(h), blocked_(static_cast<size_t>(w * h), 0) {}
    void Finish();

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> blocked_;
    int start_ = 0;
    int floorTiles_ = 0;
    std::vector<int> gold_, dirt_, cats_;
};

struct LevelGridResult {
    std::optional<LevelGrid> grid;
    std::string error;
    bool ok() const { return grid.has_value(); }
};

// One play of a level on the grid, with the robot's swipe rules.
class LevelPlay {
public:
    explicit LevelPlay(const LevelGrid& grid);
    void Reset();

    // False when the swipe is not read: the level is won, or it repeats the last heading.
    bool Apply(SwipeDirection s);

    int Robot() const { return robot_; }
    std::optional<SwipeDirection> Heading() const { return heading_; }
    const std::vector<bool>& Painted() const { return painted_; }
    // How often each tile lowered the count: 0 or 1, never more.
    const std::vector<uint8_t>& TimesCounted() const { return counted_; }
    int Remaining() const { return remaining_; }
    bool IsWin() const { return remaining_ == 0; }

private:
    void Paint(int index);

    const LevelGrid* grid_;
    int robot_ = 0;
    std::optional<SwipeDirection> heading_;
    std::vector<bool> painted_;
    std::vector<uint8_t> counted_;
    int remaining_ = 0;
    std::vector<int> path_;
};

// The painted tiles (index y * width + x) before the first swipe and after each swipe.
std::vector<std::vector<bool>> PaintedAfterEachSwipe(const LevelGrid& grid, const std::vector<SwipeDirection>& swipes);

}  // namespace pb::maze
