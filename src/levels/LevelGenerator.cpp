/*
 * Builds rooms from a seed and keeps only those that the solver finishes and a replay on the grid
 * confirms. A room starts as a RoomLayout, goes through the level export into a LevelData record,
 * and is rebuilt as a LevelGrid, so generated rooms pass the same grid checks as other level
 * records. Random furniture comes first, then filler for the pockets no slide reaches, then the
 * solver. The numbered level set also adds coins, dirt and cats along the solution. Random draws
 * come from one Rng passed by reference, so adding, dropping or reordering a draw changes the
 * rooms that follow from it.
 */
#include "levels/LevelGenerator.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "levels/LevelSolver.h"
#include "levels/LevelTemplates.h"

namespace pb::maze {
namespace {

// Our own generator and range reduction, so a seed gives the same levels on every library.
struct Rng {
    // The whole state of the stream; a copied Rng repeats the same draws, which is why the helpers
    // take it by reference.
    uint64_t s;
    // Steps the state by a fixed odd constant and returns a mixed copy of it. Unsigned 64-bit
    // arithmetic wraps by definition, so the values are the same on every platform.
    uint64_t Next() {
        uint64_t z = (s += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // A result in 0 to n - 1. For n of 1 or less it returns 0 without drawing, so the stream does
    // not advance.
    int Below(int n) { return n <= 1 ? 0 : static_cast<int>(Next() % static_cast<uint64_t>(n)); }
    // Keeps the top 53 bits and divides by 2 to the 53rd, so the result is at least 0 and below 1,
    // and exact in a double.
    double Unit() { return static_cast<double>(Next() >> 11) / 9007199254740992.0; }
    template <typename T>
    const T& Pick(const std::vector<T>& v) {
        // The vector must not be empty: Below(0) gives 0, and element 0 would not exist.
        return v[static_cast<size_t>(Below(static_cast<int>(v.size())))];
    }
};

// Keeps the order of the template table. Picks go by position, so reordering the table changes
// what a seed produces.
std::vector<const LevelTemplate*> OfKind(TemplateKind k) {
    std::vector<const LevelTemplate*> out;
    for (const auto& t : LevelTemplates())
        if (t.kind == k) out.push_back(&t);
    return out;
}

// The tutorial rooms are drawn by hand: level 1 is one swipe up a lane, level 2 up and then right
// around a block of furniture, which is what the finger guide shows.
RoomLayout Tutorial(int n) {
    // Any number but 1 gives the second room. There no footprint starts left of column 1, so
    // column 0 stays open above the robot.
    RoomLayout l;
    l.levelIndex = n;
    if (n == 1) {
        l.width = 3;
        l.height = 5;
        l.robotX = 1;
        l.robotY = 0;
        l.pieces = {{"Shelves", 0, 0, 90}, {"Car", 0, 3, 0}, {"Car", 2, 0, 0}, {"Shelves", 2, 2, 90}};
    } else {
        l.width = 4;
        l.height = 5;
        l.robotX = 0;
        l.robotY = 0;
        l.pieces = {{"Bed", 1, 0, 0}, {"Car", 3, 0, 0}, {"Car", 3, 2, 0}, {"Cabinet", 1, 3, 0}, {"Coin", 2, 4, 0}};
    }
    return l;
}

// An accepted room. The data must be the export of this very layout, which holds because GridOf
// runs again after each change to the pieces.
struct Attempt {
    RoomLayout layout;
    LevelData data;
    std::vector<SwipeDirection> solution;
};

// Overwrites data even when the grid fails, so after the last successful call data matches the
// layout passed in.
std::optional<LevelGrid> GridOf(const RoomLayout& l, LevelData& data) {
    data = ExportLevel(ToExportRoom(l));
    auto g = LevelGrid::Build(data);
    if (!g.ok()) return std::nullopt;
    return std::move(g.grid);
}

// Dirt, red envelopes and cats go where the shortest solution takes the robot.
void PlaceObjects(int n, double t, Rng& rng, const LevelGrid& g, const std::vector<SwipeDirection>& solution,
                  RoomLayout& l) {
    // Tiles entered on the way, and tiles where a swipe ends. Both are kept free of duplicates, so
    // a tile crossed three times is no likelier to be drawn than one crossed once.
    std::vector<int> crossed, stops;
    std::vector<bool> used(static_cast<size_t>(g.TileCount()), false);
    used[static_cast<size_t>(g.Start())] = true;
    int at = g.Start();
    std::vector<int> run;
    for (SwipeDirection s : solution) {
        run.clear();
        at = g.Slide(at, s, &run);
        for (int tile : run)
            if (std::find(crossed.begin(), crossed.end(), tile) == crossed.end()) crossed.push_back(tile);
        if (at != g.Start() && std::find(stops.begin(), stops.end(), at) == stops.end()) stops.push_back(at);
    }
    // Draws a tile not yet used and reserves it, so no two objects share a tile. With none left it
    // returns -1 without a draw, and that object is left out.
    auto take = [&](std::vector<int>& from) -> int {
        std::vector<int> free;
        for (int tile : from)
            if (!used[static_cast<size_t>(tile)]) free.push_back(tile);
        if (free.empty()) return -1;
        int tile = rng.Pick(free);
        used[static_cast<size_t>(tile)] = true;
        return tile;
    };
    auto dirts = OfKind(TemplateKind::Dirt), cats = OfKind(TemplateKind::Cat);
    // One or two coins, and one more from level 52 on, where t first passes 0.5 (49 / 96).
    int coins = 1 + rng.Below(2) + (t > 0.5 ? 1 : 0);
    for (int i = 0; i < coins; ++i)
        if (int tile = take(crossed); tile >= 0) l.pieces.push_back({"Coin", g.X(tile), g.Y(tile), 0});
    if (n >= 4) {
        // Level 4 rounds t * 3 to 0 and always asks for one piece; level 99 has t = 1 and asks for
        // one to four.
        int count = 1 + rng.Below(1 + static_cast<int>(std::lround(t * 3)));
        for (int i = 0; i < count; ++i)
            if (int tile = take(crossed); tile >= 0)
                l.pieces.push_back({std::string(rng.Pick(dirts)->name), g.X(tile), g.Y(tile), 0});
    }
    // Cats appear in about half the rooms from level 6 on and stand only where a swipe ends. A
    // second one is possible from level 61, where t first exceeds 0.6.
    if (n >= 6 && rng.Below(2) == 0) {
        int count = 1 + (t > 0.6 ? rng.Below(2) : 0);
        for (int i = 0; i < count; ++i)
            if (int tile = take(stops); tile >= 0)
                l.pieces.push_back({std::string(rng.Pick(cats)->name), g.X(tile), g.Y(tile), 90 * rng.Below(4)});
    }
}

// Tiles that some slide from a stop the robot can reach paints (and the start tile).
std::vector<bool> Reached(const LevelGrid& g) {
    // A breadth-first walk over the tiles where the robot can come to rest. A tile may be painted
    // without being a stop, and only stops start new slides. Furniture stays false in the result,
    // so callers test Blocked first.
    std::vector<bool> stop(static_cast<size_t>(g.TileCount()), false), painted(stop.size(), false);
    std::vector<int> queue{g.Start()}, run;
    stop[static_cast<size_t>(g.Start())] = painted[static_cast<size_t>(g.Start())] = true;
    // The queue grows during the walk; an index stays valid when push_back moves the storage.
    for (size_t h = 0; h < queue.size(); ++h)
        for (SwipeDirection d : kAllSwipes) {
            run.clear();
            int end = g.Slide(queue[h], d, &run);
            for (int t : run) painted[static_cast<size_t>(t)] = true;
            if (!stop[static_cast<size_t>(end)]) {
                stop[static_cast<size_t>(end)] = true;
                queue.push_back(end);
            }
        }
    return painted;
}

// One piece at a random spot, turned by a random quarter, if that spot is free; the draws are the
// same whether it fits or not, so a room is a pure function of its seed.
void PlaceAtRandom(Rng& rng, const LevelTemplate& f, RoomLayout& l, std::vector<bool>& taken, int& blocked) {
    // A quarter or three-quarter turn swaps the footprint: a 2 x 1 piece then takes one column and
    // two rows.
    int rot = 90 * rng.Below(4);
    bool turned = rot % 180 == 90;
    int sx = turned ? f.sizeZ : f.sizeX, sz = turned ? f.sizeX : f.sizeZ;
    // Below turns a range of zero or less into 0, so without this check the loops would index past
    // the room's edge.
    if (sx > l.width || sz > l.height) return;
    // The lowest corner, chosen so that the footprint stays inside: in 5 columns a piece 2 wide
    // draws 0 to 3, and at 3 it covers columns 3 and 4.
    int x0 = rng.Below(l.width - sx + 1), y0 = rng.Below(l.height - sz + 1);
    for (int x = x0; x < x0 + sx; ++x)
        for (int y = y0; y < y0 + sz; ++y)
            if (taken[static_cast<size_t>(y * l.width + x)]) return;
    // Marks only after the whole footprint was found free, so a refused piece leaves no marks
    // behind.
    for (int x = x0; x < x0 + sx; ++x)
        for (int y = y0; y < y0 + sz; ++y) taken[static_cast<size_t>(y * l.width + x)] = true;
    blocked += sx * sz;
    l.pieces.push_back({std::string(f.name), x0, y0, rot});
}

// One try at a room for level 3 or later. An empty result means the room was dropped; rng has
// moved on by then, so calling again tries a different room.
std::optional<Attempt> TryRoom(int n, Rng& rng, const GenerateOptions& o, int minLen, int maxLen) {
    // Difficulty: 0 at level 3, 0.5 at level 51, 1 at level 99.
    double t = (n - 3) / 96.0;
    // The base size is 4 x 5 at level 3 and 12 x 20 at level 99; each side then varies by up to
    // one tile within the clamps.
    int baseW = 4 + static_cast<int>(std::lround(t * 8)), baseH = 5 + static_cast<int>(std::lround(t * 15));
    RoomLayout l;
    l.levelIndex = n;
    l.width = std::clamp(baseW + rng.Below(3) - 1, 4, 12);
    l.height = std::clamp(baseH + rng.Below(3) - 1, 5, 20);
    // Never wider than tall. Width stops at 12, so this cannot push the height past 20.
    l.height = std::max(l.height, l.width);
    int area = l.width * l.height;
    std::vector<bool> taken(static_cast<size_t>(area), false);
    l.robotX = rng.Below(l.width);
    l.robotY = rng.Below(l.height);
    // Reserves the start tile, since the grid refuses a robot that starts on furniture.
    taken[static_cast<size_t>(l.robotY * l.width + l.robotX)] = true;
    auto furniture = OfKind(TemplateKind::Furniture);
    // Between 15 and 27 percent of the floor, depending on t and a draw. A 12 x 20 room at level
    // 99 aims for about 48 to 64 tiles, and the last piece may overshoot.
    int target = static_cast<int>(area * (0.15 + 0.05 * t + 0.07 * rng.Unit()));
    int blocked = 0;
    // The cap on tries ends the loop when the remaining gaps fit nothing; the room then goes on
    // with less furniture than the target.
    for (int tries = 0; tries < 300 && blocked < target; ++tries) {
        // Bigger rooms lean to bigger pieces, which leaves longer runs to slide along.
        const LevelTemplate* f = rng.Pick(furniture);
        // Unit comes before the size test, so it is drawn whichever piece is larger. At t = 0 the
        // first pick always stands; at t = 1 the larger one always wins.
        if (const LevelTemplate* other = rng.Pick(furniture);
            rng.Unit() < t && other->sizeX * other->sizeZ > f->sizeX * f->sizeZ)
            f = other;
        PlaceAtRandom(rng, *f, l, taken, blocked);
    }
    Attempt a;
    auto g = GridOf(l, a.data);
    if (!g) return std::nullopt;
    // Pockets no slide reaches become small furniture, as a room's clutter would be.
    auto small = OfKind(TemplateKind::Furniture);
    // Only pieces of one tile fit every pocket, as a pocket can be a single tile.
    small.erase(
        std::remove_if(small.begin(), small.end(), [](const LevelTemplate* f) { return f->sizeX * f->sizeZ != 1; }),
        small.end());
    // A total over all rounds, limited to a sixteenth of the area but at least 2: 15 tiles in a 12
    // x 20 room, 2 in a 4 x 5 one.
    int filled = 0;
    // Filling an unreached tile changes no reachable slide, because a slide would have entered
    // that tile had it been next. The round after a fill therefore finds nothing left and ends the
    // loop.
    for (int round = 0; round < 4; ++round) {
        std::vector<bool> reached = Reached(*g);
        int before = filled;
        for (int i = 0; i < g->TileCount(); ++i)
            if (!g->Blocked(i) && !reached[static_cast<size_t>(i)]) {
                // The braces evaluate from left to right, so the template is drawn before the
                // rotation on every compiler.
                l.pieces.push_back({std::string(rng.Pick(small)->name), g->X(i), g->Y(i), 90 * rng.Below(4)});
                ++filled;
            }
        if (filled == before) break;
        // A room that is mostly filler is no room.
        if (filled > std::max(2, area / 16)) return std::nullopt;
        // The grid does not follow the layout, so it is rebuilt with the filler before anything
        // reads it again.
        g = GridOf(l, a.data);
        if (!g) return std::nullopt;
    }
    SolveOptions so;
    so.maxNodes = o.solverNodes;
    so.fallback = false;
    SolveResult r = SolveLevel(*g, so);
    int len = static_cast<int>(r.swipes.size());
    // A solution that is not marked optimal is dropped even if it wins, since the level promises a
    // shortest one.
    if (!r.solved || !r.optimal || len < minLen || len > maxLen) return std::nullopt;
    // Any answer other than None drops the room.
    if (FindSweep(*g, 20'000) != SweepSearch::None) return std::nullopt;
    // Objects wait until now because they are placed along the solution. They block no tile, so
    // the solution still holds.
    PlaceObjects(n, t, rng, *g, r.swipes, l);
    // Exports once more so that the record contains the objects, and lets the grid check where
    // they stand.
    auto placed = GridOf(l, a.data);
    if (!placed) return std::nullopt;
    // Replays under the play rules, which ignore a swipe that repeats the last heading, something
    // Slide alone does not check.
    LevelPlay play(*placed);
    for (SwipeDirection s : r.swipes) play.Apply(s);
    if (!play.IsWin()) return std::nullopt;
    a.layout = std::move(l);
    a.solution = std::move(r.swipes);
    return a;
}

// The room as the robot sees it: size, furniture tiles and start.
std::string Signature(const LevelData& d) {
    // Coins, dirt, cats and furniture names are left out, so rooms that differ only in those count
    // as the same. A 4 x 5 room starting on tile 0 gives "4x5@0:" and then 20 marks, lowest row
    // first.
    auto g = LevelGrid::Build(d);
    if (!g.ok()) return {};
    std::string s = fmt::format("{}x{}@{}:", d.levelWidth, d.levelHeight, g.grid->Start());
    for (int i = 0; i < g.grid->TileCount(); ++i) s += g.grid->Blocked(i) ? '#' : '.';
    return s;
}

}  // namespace

std::vector<GeneratedLevel> GenerateLevels(const GenerateOptions& o) {
    std::vector<GeneratedLevel> out;
    // Signatures of the accepted rooms from level 3 on; the tutorials are not entered.
    std::set<std::string> rooms;
    for (int n = 1; n <= o.count; ++n) {
        GeneratedLevel lv;
        lv.number = n;
        if (n <= 2) {
            lv.layout = Tutorial(n);
            auto g = GridOf(lv.layout, lv.data);
            if (g) lv.solution = SolveLevel(*g).swipes;
            lv.attempts = 1;
        } else {
            // Each level draws from its own stream, so a change to one level leaves the others be.
            Rng mixer{o.seed};
            // The stream depends only on the seed and the level number, not on the count. Levels
            // still meet in the duplicate check, where an earlier room can rule out a later one.
            Rng rng{mixer.Next() ^ (Rng{static_cast<uint64_t>(n) << 32}.Next())};
            double t = (n - 3) / 96.0;
            // The band of solution lengths runs from 3 to 8 swipes at level 3 and from 12 to 40 at
            // level 99.
            int minLen = 3 + static_cast<int>(std::lround(t * 9));
            int maxLen = 8 + static_cast<int>(std::lround(t * 32));
            std::optional<Attempt> a;
            // Relax the length band slowly if a size keeps failing, so every seed finishes.
            for (int tries = 1; !a; ++tries) {
                // Zero for the first 399 tries, 1 from try 400, 2 from try 800. The lower bound
                // never drops below 3.
                int slack = tries / 400;
                a = TryRoom(n, rng, o, std::max(3, minLen - slack), maxLen + slack);
                lv.attempts = tries;
                if (a && !rooms.insert(Signature(a->data)).second) a.reset();  // no room twice
            }
            lv.layout = std::move(a->layout);
            lv.data = std::move(a->data);
            lv.solution = std::move(a->solution);
        }
        // Runs before the level is moved into the list, so the callback sees it complete but must
        // not keep the reference.
        if (o.progress) o.progress(lv);
        out.push_back(std::move(lv));
    }
    return out;
}

namespace {

// Like TryRoom but looser: no length band, no sweep test, no limit on filler and no objects. The
// optimal flag is written only on success.
std::optional<Attempt> TrySizedRoom(const SizedRoomOptions& o, Rng& rng, bool& optimal) {
    RoomLayout l;
    l.levelIndex = o.number;
    l.width = o.width;
    l.height = o.height;
    auto small = OfKind(TemplateKind::Furniture);
    small.erase(
        std::remove_if(small.begin(), small.end(), [](const LevelTemplate* f) { return f->sizeX * f->sizeZ != 1; }),
        small.end());
    if (o.kind == RoomKind::Snake) {
        l.robotX = 0;
        l.robotY = 0;
        for (int y = 1; y < l.height; y += 2) {
            // Row 1 opens at the right end, row 3 at the left, row 5 at the right again. From tile
            // 0,0 the robot slides right, up through the gap to row 2, left, then up through row
            // 3.
            int gap = (y / 2) % 2 == 0 ? l.width - 1 : 0;
            for (int x = 0; x < l.width; ++x)
                if (x != gap) l.pieces.push_back({std::string(small.front()->name), x, y, 0});
        }
    } else {
        int area = l.width * l.height;
        std::vector<bool> taken(static_cast<size_t>(area), false);
        l.robotX = rng.Below(l.width);
        l.robotY = rng.Below(l.height);
        taken[static_cast<size_t>(l.robotY * l.width + l.robotX)] = true;
        auto furniture = OfKind(TemplateKind::Furniture);
        // 64 x 64 tiles give a target of 819. The number of tries is capped by the area, so large
        // rooms get more of them.
        int target = area / 5, blocked = 0;
        for (int tries = 0; tries < area && blocked < target; ++tries) {
            const LevelTemplate* f = rng.Pick(furniture);
            PlaceAtRandom(rng, *f, l, taken, blocked);
        }
    }
    Attempt a;
    auto g = GridOf(l, a.data);
    if (!g) return std::nullopt;
    for (int round = 0; round < 8; ++round) {
        std::vector<bool> reached = Reached(*g);
        bool filled = false;
        for (int i = 0; i < g->TileCount(); ++i)
            if (!g->Blocked(i) && !reached[static_cast<size_t>(i)]) {
                l.pieces.push_back({std::string(rng.Pick(small)->name), g->X(i), g->Y(i), 90 * rng.Below(4)});
                filled = true;
            }
        if (!filled) break;
        g = GridOf(l, a.data);
        if (!g) return std::nullopt;
    }
    SolveOptions so;
    so.maxNodes = o.solverNodes;
    SolveResult r = SolveLevel(*g, so);
    if (!r.solved) return std::nullopt;
    // The grid already matches the final layout, since nothing is placed after the filler.
    LevelPlay play(*g);
    for (SwipeDirection s : r.swipes) play.Apply(s);
    if (!play.IsWin()) return std::nullopt;
    optimal = r.optimal;
    a.layout = std::move(l);
    a.solution = std::move(r.swipes);
    return a;
}

}  // namespace

SizedRoom GenerateSizedRoom(const SizedRoomOptions& o) {
    SizedRoom out;
    // Checked before any tile array is sized from these numbers.
    if (o.width < 1 || o.height < 1 || o.width > kMaxLevelSide || o.height > kMaxLevelSide) {
        out.error = fmt::format("a room is 1 to {} tiles on each side", kMaxLevelSide);
        return out;
    }
    // Width and height are shifted apart, so 64 x 32 and 32 x 64 draw from different streams. The
    // level number is not mixed in: changing it alone gives the same room.
    Rng rng{Rng{o.seed}.Next() ^ (static_cast<uint64_t>(o.width) << 40) ^ (static_cast<uint64_t>(o.height) << 20) ^
            static_cast<uint64_t>(o.kind)};
    // One stream runs through all the attempts, so each Boxes attempt lays out a new room.
    for (int tries = 1; tries <= o.maxAttempts; ++tries) {
        bool optimal = false;
        if (auto a = TrySizedRoom(o, rng, optimal)) {
            out.level.number = o.number;
            out.level.layout = std::move(a->layout);
            out.level.data = std::move(a->data);
            out.level.solution = std::move(a->solution);
            out.level.attempts = tries;
            out.optimal = optimal;
            return out;
        }
        if (o.kind == RoomKind::Snake) break;  // the same room every time
    }
    out.error = fmt::format("no solvable {}x{} room in {} attempts", o.width, o.height, o.maxAttempts);
    return out;
}

// The ordered object keeps the order of the list, so Level10 follows Level9 instead of sorting
// after Level1.
std::string WriteSolutions(const std::vector<GeneratedLevel>& levels) {
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& lv : levels) j[fmt::format("Level{}", lv.number)] = FormatSwipes(lv.solution);
    return j.dump(1) + "\n";
}

}  // namespace pb::maze
