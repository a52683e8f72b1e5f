/*
 * Turns a level record or a text sketch into a tile grid and plays swipes on it. Build and
 * FromRows fill the blocked tiles, the start and the object lists, then call Finish; on an error
 * they return a message and no grid. Slide holds the movement rule and changes nothing in the
 * grid, so searches and plays can share one. LevelPlay keeps the changing part, namely the robot,
 * its last heading and the painted tiles, and refers to a grid that must outlive it.
 */
#include "levels/LevelGrid.h"

#include <cmath>

#include <fmt/format.h>

#include "levels/LevelTemplates.h"

namespace pb::maze {
namespace {

// Furniture edges may miss the tile grid by this much and still be taken as on it.
constexpr float kGridSlack = 0.05f;

// Tile centres lie on whole numbers and edges halfway between, so edge + 0.5 must be nearly whole.
// An edge at 2.53 gives 3.03 and passes; 2.6 gives 3.1 and fails.
bool OnGridLine(float edge) {
    float k = edge + 0.5f;
    return std::fabs(k - std::round(k)) <= kGridSlack;
}

}  // namespace

// ParseSwipe compares against these same words, so changing one also changes which solution texts
// can be read.
std::string_view SwipeName(SwipeDirection s) {
    switch (s) {
        case SwipeDirection::Left: return "left";
        case SwipeDirection::Right: return "right";
        case SwipeDirection::Up: return "up";
        case SwipeDirection::Down: return "down";
    }
    // Reached only by a value outside the four directions.
    return "?";
}

// The match is exact and case-sensitive: "Up" is not a swipe.
std::optional<SwipeDirection> ParseSwipe(std::string_view w) {
    for (SwipeDirection s : kAllSwipes)
        if (SwipeName(s) == w) return s;
    return std::nullopt;
}

// Commas separate words as blanks do, so "left, up" gives two swipes. One bad word discards the
// whole list, while blank text gives an empty list, not a failure.
std::optional<std::vector<SwipeDirection>> ParseSwipes(std::string_view text) {
    std::vector<SwipeDirection> out;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' || text[i] == ','))
            ++i;
        size_t j = i;
        while (j < text.size() &&
               !(text[j] == ' ' || text[j] == '\t' || text[j] == '\n' || text[j] == '\r' || text[j] == ','))
            ++j;
        // Trailing separators leave an empty word at the end, which is skipped.
        if (j > i) {
            auto s = ParseSwipe(text.substr(i, j - i));
            if (!s) return std::nullopt;
            out.push_back(*s);
        }
        i = j;
    }
    return out;
}

// Puts one space between words and none at the end; ParseSwipes reads the result back to the same
// list.
std::string FormatSwipes(const std::vector<SwipeDirection>& swipes) {
    std::string out;
    for (SwipeDirection s : swipes) {
        if (!out.empty()) out += ' ';
        out += SwipeName(s);
    }
    return out;
}

// Works in two passes, because the robot and the objects can be checked against furniture only
// once all of it is marked. It stops at the first problem.
LevelGridResult LevelGrid::Build(const LevelData& level, std::string_view fileName) {
    LevelGridResult out;
    int w = level.levelWidth, h = level.levelHeight;
    // Must come before the constructor, which multiplies the sides to size the tile array.
    if (w < 1 || h < 1 || w > kMaxLevelSide || h > kMaxLevelSide) {
        out.error = fmt::format("{}: levelWidth/levelHeight: room of {} x {} tiles", fileName, w, h);
        return out;
    }
    LevelGrid g(w, h);
    // Returns the result with its grid still empty, which is what makes ok() false.
    auto fail = [&](std::string_view key, std::string_view what) {
        out.error = fmt::format("{}: {}: {}", fileName, key, what);
        return out;
    };
    for (size_t i = 0; i < level.obstaclesList.size(); ++i) {
        const auto& e = level.obstaclesList[i];
        // Unknown names fail here whatever their kind, so the second pass can use the lookup
        // without a null check.
        const LevelTemplate* t = FindLevelTemplate(e.name);
        std::string key = fmt::format("obstaclesList[{}]", i);
        if (!t) return fail(key, fmt::format("unknown template \"{}\"", e.name));
        if (t->kind != TemplateKind::Furniture) continue;
        FloorBox b = FloorBoxOf(*t, e.obstaclePosition, e.obstacleRotation, e.obstacleScale);
        // Tested before the box is reduced to whole tiles, where a misplaced edge would no longer
        // show.
        if (!OnGridLine(b.minX) || !OnGridLine(b.maxX) || !OnGridLine(b.minZ) || !OnGridLine(b.maxZ))
            return fail(key, fmt::format("\"{}\" is not on the tile grid", e.name));
        TileRange r = TilesUnder(b);
        if (r.empty()) return fail(key, fmt::format("\"{}\" covers no tile", e.name));
        if (r.x0 < 0 || r.z0 < 0 || r.x1 >= w || r.z1 >= h) return fail(key, "outside the room");
        // Pieces that overlap just mark the same tile twice; that is not an error.
        for (int x = r.x0; x <= r.x1; ++x)
            for (int z = r.z0; z <= r.z1; ++z) g.blocked_[static_cast<size_t>(g.Index(x, z))] = 1;
    }
    // World x is the column and world z the row; the height plays no part. Outside the room gives
    // -1, which must be tested before Blocked uses it as an index.
    auto tileOf = [&](Vector3 p) -> int {
        int x = TileOf(p.x), z = TileOf(p.z);
        return g.Inside(x, z) ? g.Index(x, z) : -1;
    };
    g.start_ = tileOf(level.playerPosition);
    if (g.start_ < 0) return fail("playerPosition", "outside the room");
    if (g.Blocked(g.start_)) return fail("playerPosition", "the robot starts on furniture");
    // Every entry of this list that is not furniture is recorded as a red envelope.
    for (size_t i = 0; i < level.obstaclesList.size(); ++i) {
        const auto& e = level.obstaclesList[i];
        if (FindLevelTemplate(e.name)->kind == TemplateKind::Furniture) continue;
        int t = tileOf(e.obstaclePosition);
        std::string key = fmt::format("obstaclesList[{}]", i);
        if (t < 0) return fail(key, "outside the room");
        if (g.Blocked(t)) return fail(key, "red envelope under furniture, never reachable");
        g.gold_.push_back(t);
    }
    // Each dirt adds one tile in list order, so DirtTiles()[i] belongs to dirtsList[i]; cats work
    // the same way. Several objects may share a tile.
    for (size_t i = 0; i < level.dirtsList.size(); ++i) {
        int t = tileOf(level.dirtsList[i].dirtPosition);
        std::string key = fmt::format("dirtsList[{}]", i);
        if (t < 0) return fail(key, "outside the room");
        if (g.Blocked(t)) return fail(key, "dirt under furniture, never reachable");
        g.dirt_.push_back(t);
    }
    for (size_t i = 0; i < level.catList.size(); ++i) {
        int t = tileOf(level.catList[i].catPosition);
        std::string key = fmt::format("catList[{}]", i);
        if (t < 0) return fail(key, "outside the room");
        if (g.Blocked(t)) return fail(key, "cat under furniture, never reachable");
        g.cats_.push_back(t);
    }
    g.Finish();
    out.grid = std::move(g);
    return out;
}

// The first line sets the width and the others must match it. No lines at all gives a width of 0
// and the size error.
LevelGridResult LevelGrid::FromRows(const std::vector<std::string>& rows) {
    LevelGridResult out;
    int h = static_cast<int>(rows.size());
    int w = h ? static_cast<int>(rows[0].size()) : 0;
    if (w < 1 || h < 1 || w > kMaxLevelSide || h > kMaxLevelSide) {
        out.error = "rows: empty or too large";
        return out;
    }
    LevelGrid g(w, h);
    int robots = 0;
    for (int r = 0; r < h; ++r) {
        const std::string& line = rows[static_cast<size_t>(r)];
        if (static_cast<int>(line.size()) != w) {
            out.error = fmt::format("rows: line {} has {} tiles, the first has {}", r + 1, line.size(), w);
            return out;
        }
        int y = h - 1 - r;
        for (int x = 0; x < w; ++x) {
            int i = g.Index(x, y);
            switch (line[static_cast<size_t>(x)]) {
                case '.': break;
                case '#': g.blocked_[static_cast<size_t>(i)] = 1; break;
                case 'R':
                    g.start_ = i;
                    ++robots;
                    break;
                case '$': g.gold_.push_back(i); break;
                case 'd': g.dirt_.push_back(i); break;
                case 'c': g.cats_.push_back(i); break;
                default:
                    out.error = fmt::format("rows: line {}: unknown tile '{}'", r + 1, line[static_cast<size_t>(x)]);
                    return out;
            }
        }
    }
    // Without an 'R' the start would silently stay at tile 0, and with several the last one read
    // would win.
    if (robots != 1) {
        out.error = fmt::format("rows: {} robots, need exactly one 'R'", robots);
        return out;
    }
    g.Finish();
    out.grid = std::move(g);
    return out;
}

// Has to run after the last change to blocked_, since the count is not updated afterwards.
void LevelGrid::Finish() {
    floorTiles_ = 0;
    for (uint8_t b : blocked_) floorTiles_ += b ? 0 : 1;
}

// Works on x and y because index arithmetic would wrap: one left of column 0 would land at the end
// of the row below. Up raises y and so the index.
int LevelGrid::Step(int index, SwipeDirection s) const {
    int x = X(index), y = Y(index);
    switch (s) {
        case SwipeDirection::Left: --x; break;
        case SwipeDirection::Right: ++x; break;
        case SwipeDirection::Up: ++y; break;
        case SwipeDirection::Down: --y; break;
    }
    return Inside(x, y) ? Index(x, y) : -1;
}

// The start tile is not reported, and a blocked first step returns it with nothing appended. From
// x = 0 with furniture at x = 3, a slide right enters 1 and 2 and returns 2.
int LevelGrid::Slide(int from, SwipeDirection s, std::vector<int>* entered) const {
    int at = from;
    for (;;) {
        int next = Step(at, s);
        if (next < 0 || Blocked(next)) return at;
        at = next;
        if (entered) entered->push_back(at);
    }
}

LevelPlay::LevelPlay(const LevelGrid& grid) : grid_(&grid) { Reset(); }

// Every tile starts as remaining and Paint takes off the furniture and the start. A 4 x 5 room
// with 6 furniture tiles begins at 20 - 6 - 1 = 13.
void LevelPlay::Reset() {
    size_t n = static_cast<size_t>(grid_->TileCount());
    painted_.assign(n, false);
    counted_.assign(n, 0);
    remaining_ = grid_->TileCount();
    // With no heading yet, the first swipe may go in any direction.
    heading_.reset();
    // Furniture paints the tiles it stands on by contact, the robot its start tile.
    for (int i = 0; i < grid_->TileCount(); ++i)
        if (grid_->Blocked(i)) Paint(i);
    robot_ = grid_->Start();
    Paint(robot_);
}

// The early return keeps remaining_ equal to the number of unpainted tiles when a slide crosses
// old ground.
void LevelPlay::Paint(int index) {
    auto i = static_cast<size_t>(index);
    if (painted_[i]) return;
    painted_[i] = true;
    ++counted_[i];
    --remaining_;
}

bool LevelPlay::Apply(SwipeDirection s) {
    if (IsWin() || heading_ == s) return false;
    // Set even if the robot cannot move, so a swipe into a wall counts as read and the same swipe
    // again is refused.
    heading_ = s;
    // Slide appends, so the tiles of the last swipe have to be cleared first.
    path_.clear();
    robot_ = grid_->Slide(robot_, s, &path_);
    for (int t : path_) Paint(t);
    return true;
}

// Gives one entry more than there are swipes. A swipe that Apply refuses still adds a copy of the
// last state, so entry i is always the state after i swipes.
std::vector<std::vector<bool>> PaintedAfterEachSwipe(const LevelGrid& grid, const std::vector<SwipeDirection>& swipes) {
    std::vector<std::vector<bool>> out;
    LevelPlay play(grid);
    out.push_back(play.Painted());
    for (SwipeDirection s : swipes) {
        play.Apply(s);
        out.push_back(play.Painted());
    }
    return out;
}

}  // namespace pb::maze
