/*
 * Replays swipe solutions on the grid model and reports the first thing that does not hold.
 * VerifyFolder lists a folder's level files, takes each solution from the stored file or from the
 * solver, and hands it to VerifyLevel. There a GridChecker serves as the reference, and the extra
 * checkers are stepped through the same swipes and compared with it after each one. Failures are
 * returned as text in the verdicts, so one bad level does not keep the others from being checked.
 */
#include "levels/LevelVerify.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "levels/LevelSolver.h"
#include "platform/FileIO.h"

namespace pb::maze {

// Has to run before the other methods, which all go through play_. Calling it again starts a fresh
// play.
bool GridChecker::Begin(const LevelData&, const LevelGrid& grid, std::string*) {
    play_.emplace(grid);
    return true;
}
std::vector<bool> GridChecker::PaintedAtStart() { return play_->Painted(); }
// Advances the play as well as reporting it, so each swipe of a solution must be passed exactly
// once and in order.
std::vector<bool> GridChecker::PaintedAfter(SwipeDirection swipe) {
    play_->Apply(swipe);
    return play_->Painted();
}
int GridChecker::RobotTile() { return play_->Robot(); }

namespace {

// An empty result means the two agree. Sizes are compared first because the loop indexes both by
// the same i, and at most 12 differing tiles are listed to keep the message short.
std::string Differences(const LevelGrid& g, const std::vector<bool>& want, const std::vector<bool>& got) {
    if (got.size() != want.size()) return fmt::format("gives {} tiles, the room has {}", got.size(), want.size());
    std::string onlyGrid, onlyOther;
    int shown = 0;
    for (size_t i = 0; i < want.size() && shown < 12; ++i) {
        if (want[i] == got[i]) continue;
        ++shown;
        std::string& s = want[i] ? onlyGrid : onlyOther;
        s += fmt::format(" ({}, {})", g.X(static_cast<int>(i)), g.Y(static_cast<int>(i)));
    }
    std::string out;
    if (!onlyGrid.empty()) out += "unpainted where the grid paints" + onlyGrid;
    if (!onlyOther.empty())
        out += (out.empty() ? "" : "; ") + std::string("painted where the grid does not") + onlyOther;
    return out;
}

}  // namespace

LevelVerdict VerifyLevel(const LevelData& level, std::string_view file, const std::vector<SwipeDirection>& solution,
                         const std::vector<SwipeChecker*>& extra) {
    LevelVerdict v;
    v.file = std::string(file);
    v.solution = solution;
    auto built = LevelGrid::Build(level, file);
    if (!built.ok()) {
        v.error = built.error;
        return v;
    }
    const LevelGrid& g = *built.grid;
    GridChecker reference;
    reference.Begin(level, g, nullptr);
    for (SwipeChecker* c : extra) {
        std::string why;
        if (!c->Begin(level, g, &why)) {
            v.error = fmt::format("{}: {} cannot play it: {}", file, c->Name(), why);
            return v;
        }
    }
    // Also what the final check looks at when the solution is empty, so a room with nothing left
    // to paint passes without swipes.
    std::vector<bool> want = reference.PaintedAtStart();
    for (SwipeChecker* c : extra)
        if (std::string d = Differences(g, want, c->PaintedAtStart()); !d.empty()) {
            v.error = fmt::format("{}: at the start {} {}", file, c->Name(), d);
            return v;
        }
    for (size_t k = 0; k < solution.size(); ++k) {
        want = reference.PaintedAfter(solution[k]);
        for (SwipeChecker* c : extra) {
            // PaintedAfter makes the checker take the swipe, so RobotTile has to be asked after
            // it.
            std::string d = Differences(g, want, c->PaintedAfter(solution[k]));
            int robot = c->RobotTile();
            // A negative tile skips the position check, so a checker that reports one is judged by
            // its paint alone.
            if (d.empty() && robot >= 0 && robot != reference.RobotTile())
                d = fmt::format("robot rests on ({}, {}), the grid's on ({}, {})", g.X(robot), g.Y(robot),
                                g.X(reference.RobotTile()), g.Y(reference.RobotTile()));
            // Stops at the first mismatch, since later states build on this one. Swipes are
            // numbered from 1 in the message.
            if (!d.empty()) {
                v.error =
                    fmt::format("{}: after swipe {} ({}) {} {}", file, k + 1, SwipeName(solution[k]), c->Name(), d);
                return v;
            }
        }
    }
    std::string left;
    int unpainted = 0;
    // Every unpainted tile is counted, but only the first 8 are listed.
    for (size_t i = 0; i < want.size(); ++i)
        if (!want[i] && ++unpainted <= 8)
            left += fmt::format(" ({}, {})", g.X(static_cast<int>(i)), g.Y(static_cast<int>(i)));
    if (unpainted) {
        v.error = fmt::format("{}: the solution leaves {} tile(s) unpainted:{}", file, unpainted, left);
        return v;
    }
    v.ok = true;
    return v;
}

std::optional<std::vector<std::pair<std::string, std::vector<SwipeDirection>>>> ReadSolutions(
    const std::filesystem::path& file, std::string* error) {
    auto fail =
        [&](std::string what) -> std::optional<std::vector<std::pair<std::string, std::vector<SwipeDirection>>>> {
        if (error) *error = fmt::format("{}: {}", file.string(), what);
        return std::nullopt;
    };
    auto r = fs::ReadFile(file, kMaxLevelFileBytes);
    if (!r.ok()) return fail(r.status == fs::ReadStatus::Missing ? "no such file" : "cannot be read");
    // With exceptions turned off, broken text gives a discarded value, which the next line turns
    // into an error.
    nlohmann::json j = nlohmann::json::parse(r.data, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    std::vector<std::pair<std::string, std::vector<SwipeDirection>>> out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        // One bad entry rejects the whole file, so callers never get a partial list.
        if (!it.value().is_string()) return fail(fmt::format("{}: expected a text of swipes", it.key()));
        auto s = ParseSwipes(it.value().get<std::string>());
        if (!s) return fail(fmt::format("{}: not a list of left/right/up/down", it.key()));
        out.emplace_back(it.key(), std::move(*s));
    }
    return out;
}

std::vector<LevelVerdict> VerifyFolder(const std::filesystem::path& dir, const std::vector<SwipeChecker*>& extra,
                                       const VerifyOptions& options) {
    std::vector<LevelVerdict> out;
    std::error_code ec;
    std::vector<std::pair<int, std::filesystem::path>> files;
    for (const auto& e : std::filesystem::directory_iterator(dir, ec)) {
        if (!e.is_regular_file()) continue;
        if (auto n = LevelNumberOfFile(e.path().filename().string())) files.emplace_back(*n, e.path());
    }
    // When the folder cannot be opened the loop above has nothing to visit, and a single verdict
    // named after the folder carries the reason.
    if (ec) {
        LevelVerdict v;
        v.file = dir.string();
        v.error = fmt::format("{}: cannot be listed ({})", dir.string(), ec.message());
        out.push_back(v);
        return out;
    }
    // Pairs sort by number first, so level 2 comes before level 10, which sorting by file name
    // would reverse.
    std::sort(files.begin(), files.end());
    std::map<std::string, std::vector<SwipeDirection>> stored;
    std::string solutionsError;
    auto solutionsPath = dir / kSolutionsFile;
    if (std::filesystem::exists(solutionsPath)) {
        auto s = ReadSolutions(solutionsPath, &solutionsError);
        if (s)
            for (auto& [k, v] : *s) stored[k] = std::move(v);
    }
    for (const auto& [n, path] : files) {
        LevelVerdict v;
        v.file = path.string();
        v.number = n;
        // A solutions file that is present but cannot be used fails every level, rather than
        // letting the solver quietly take its place.
        if (!solutionsError.empty()) {
            v.error = solutionsError;
            out.push_back(v);
            continue;
        }
        auto read = ReadLevelFile(path);
        if (!read.ok()) {
            v.error = read.error;
            out.push_back(v);
            continue;
        }
        std::vector<SwipeDirection> solution;
        // Stored solutions are keyed by number without a file extension, so level 7 is looked up
        // as "Level7".
        auto it = stored.find(fmt::format("Level{}", n));
        bool fromFile = it != stored.end();
        if (fromFile) {
            solution = it->second;
        } else if (options.solveMissing) {
            auto grid = LevelGrid::Build(*read.level, v.file);
            if (!grid.ok()) {
                v.error = grid.error;
                out.push_back(v);
                continue;
            }
            // Only the state budget comes from the caller; the beam fallback keeps its default, so
            // the solution may be longer than the shortest.
            SolveOptions so;
            so.maxNodes = options.solverNodes;
            auto r = SolveLevel(*grid.grid, so);
            if (!r.solved) {
                v.error = fmt::format("{}: not solvable: {}", v.file, r.error);
                out.push_back(v);
                continue;
            }
            solution = r.swipes;
        } else {
            v.error = fmt::format("{}: no stored solution", v.file);
            out.push_back(v);
            continue;
        }
        // Solutions from the solver are replayed just like stored ones. VerifyLevel does not know
        // the level number or where the solution came from, so both are filled in afterwards.
        LevelVerdict done = VerifyLevel(*read.level, v.file, solution, extra);
        done.number = n;
        done.solutionStored = fromFile;
        out.push_back(std::move(done));
    }
    return out;
}

}  // namespace pb::maze
