// paintbot-levels: the level designers' tool. Generates the level set, solves, proves, draws
// and exports levels on the grid model of the robot's rules.
#include <chrono>
#include <cstdio>
#include <filesystem>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "Render.h"
#include "levels/LevelExport.h"
#include "levels/LevelGenerator.h"
#include "levels/LevelGrid.h"
#include "levels/LevelSolver.h"
#include "levels/LevelVerify.h"
#include "maze/LevelSimulation.h"
#include "platform/FileIO.h"
#include "platform/Log.h"

using namespace pb::maze;
namespace stdfs = std::filesystem;

namespace {

// Hands back the exit code 1, so a command can print its reason and leave with a single return
// statement.
int Fail(const std::string& why) {
    fmt::print(stderr, "paintbot-levels: {}\n", why);
    return 1;
}

// A level file's contents together with the grid built from them. Load fills grid before it
// returns one of these, so the commands dereference it without a check of their own.
struct Loaded {
    LevelData data;
    std::optional<LevelGrid> grid;
};

// Reads the file first and builds the grid second. When either step fails, the result is empty and
// error holds that step's message, which the commands pass to Fail.
std::optional<Loaded> Load(const std::string& file, std::string& error) {
    auto r = ReadLevelFile(file);
    if (!r.ok()) {
        error = r.error;
        return std::nullopt;
    }
    auto g = LevelGrid::Build(*r.level, file);
    if (!g.ok()) {
        error = g.error;
        return std::nullopt;
    }
    // The level may be moved out only now, because Build above still had to read it.
    return Loaded{std::move(*r.level), std::move(g.grid)};
}

// Writes Level files for the whole set and then one file with all their solutions. The folder is
// made before the rooms are generated, so an unusable path is reported before that work starts.
// The first failed write ends the command, and level files written before it stay in the folder.
int Generate(uint64_t seed, int count, const std::string& outDir, bool quiet) {
    // The command line sets no range for --count, so the limit is enforced here.
    if (count < 1 || count > 999) return Fail("--count must be 1 to 999");
    std::error_code ec;
    // A folder that exists already is no error for create_directories, so a set can be generated
    // again into the same place.
    stdfs::create_directories(outDir, ec);
    if (ec) return Fail(fmt::format("{}: cannot make the folder ({})", outDir, ec.message()));
    GenerateOptions o;
    o.seed = seed;
    o.count = count;
    o.progress = [&](const GeneratedLevel& lv) {
        if (!quiet)
            fmt::print("Level{:<3} {:>2} x {:<2} {:>2} swipes, {:>2} objects, {:>4} rooms tried: {}\n", lv.number,
                       lv.layout.width, lv.layout.height, lv.solution.size(),
                       lv.data.obstaclesList.size() + lv.data.dirtsList.size() + lv.data.catList.size(), lv.attempts,
                       FormatSwipes(lv.solution));
    };
    auto levels = GenerateLevels(o);
    // Writing begins after GenerateLevels has returned the complete list, and the solutions come
    // last, built from that same list.
    for (const auto& lv : levels) {
        std::string err;
        if (!WriteLevelFile(stdfs::path(outDir) / LevelFileName(lv.number), lv.data, &err)) return Fail(err);
    }
    if (!pb::fs::WriteFileAtomic(stdfs::path(outDir) / kSolutionsFile, WriteSolutions(levels)))
        return Fail(fmt::format("{}: cannot write {}", outDir, kSolutionsFile));
    fmt::print("wrote {} levels and {} to {}\n", levels.size(), kSolutionsFile, outDir);
    return 0;
}

// One room of the given size: "--size 64x64" (and "--kind snake" or "boxes").
int GenerateSized(uint64_t seed, const std::string& size, const std::string& kind, int number,
                  const std::string& outDir) {
    int w = 0, h = 0;
    char x = 0, rest = 0;
    // The fourth conversion is there to catch trailing text. "64x64" converts exactly 3 items,
    // "64x64a" converts 4 and "64" just 1, so the last two are refused. This checks the form of
    // the text; the numbers go on to GenerateSizedRoom, whose error is reported below.
    if (std::sscanf(size.c_str(), "%d%c%d%c", &w, &x, &h, &rest) != 3 || (x != 'x' && x != 'X'))
        return Fail(fmt::format("--size {}: expected WxH, e.g. 64x64", size));
    SizedRoomOptions o;
    o.width = w;
    o.height = h;
    o.seed = seed;
    o.number = number;
    if (kind == "snake") o.kind = RoomKind::Snake;
    else if (kind == "boxes") o.kind = RoomKind::Boxes;
    else return Fail(fmt::format("--kind {}: expected snake or boxes", kind));
    auto t0 = std::chrono::steady_clock::now();
    // The room is generated before the output folder is made, so a failure here leaves nothing on
    // the disk.
    SizedRoom r = GenerateSizedRoom(o);
    if (!r.ok()) return Fail(r.error);
    std::error_code ec;
    stdfs::create_directories(outDir, ec);
    if (ec) return Fail(fmt::format("{}: cannot make the folder ({})", outDir, ec.message()));
    std::string err;
    if (!WriteLevelFile(stdfs::path(outDir) / LevelFileName(number), r.level.data, &err)) return Fail(err);
    // WriteSolutions takes a list, so the single room is wrapped in one. The text written to
    // kSolutionsFile covers this room alone.
    if (!pb::fs::WriteFileAtomic(stdfs::path(outDir) / kSolutionsFile, WriteSolutions({r.level})))
        return Fail(fmt::format("{}: cannot write {}", outDir, kSolutionsFile));
    // The time covers generating the room and writing both files.
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    fmt::print("wrote {} ({} x {} {}, {} swipes{}, {} rooms tried, {:.0f} ms) and {} to {}\n", LevelFileName(number), w,
               h, kind, r.level.solution.size(), r.optimal ? ", shortest" : ", not proven shortest", r.level.attempts,
               ms, kSolutionsFile, outDir);
    return 0;
}

// Prints the swipes alone on stdout and the search figures on stderr, so the sequence can be piped
// into another program without being cut out of other text.
int Solve(const std::string& file, std::optional<size_t> maxNodes) {
    std::string err;
    auto l = Load(file, err);
    if (!l) return Fail(err);
    SolveOptions o;
    // A budget asked for is used as is; without one, rooms with many stops get a short A* first.
    if (maxNodes) {
        o.maxNodes = *maxNodes;
        o.manyStops = 0;
    }
    auto r = SolveLevel(*l->grid, o);
    if (!r.solved) return Fail(fmt::format("{}: no solution: {}", file, r.error));
    fmt::print("{}\n", FormatSwipes(r.swipes));
    fmt::print(stderr, "{} swipes, {}; {} stops, {} tile groups, {} search states\n", r.swipes.size(),
               r.optimal ? "shortest" : "not proven shortest", r.stops, r.goals, r.nodes);
    return 0;
}

// Collects one verdict per level from VerifyFolder, lists the failures on stderr and returns 1 if
// there are any. With solveMissing false, a level without a stored solution counts as failed
// instead of being solved on the spot.
int Verify(const std::string& dir, bool solveMissing) {
    if (!stdfs::is_directory(dir)) return Fail(fmt::format("{}: not a folder", dir));
    VerifyOptions o;
    o.solveMissing = solveMissing;
    auto t0 = std::chrono::steady_clock::now();
    // The physics simulation plays every level beside the grid model.
    pb::maze::PhysicsChecker physics;
    // The list holds plain pointers and owns nothing, so physics has to stay alive until
    // VerifyFolder returns.
    std::vector<SwipeChecker*> checkers{&physics};
    auto verdicts = VerifyFolder(dir, checkers, o);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    int bad = 0;
    for (const auto& v : verdicts)
        if (!v.ok) {
            ++bad;
            fmt::print(stderr, "FAIL {}\n", v.error);
        }
    // A folder without levels is treated as a failure; otherwise a wrong path would be reported as
    // 0 failed and exit with 0.
    if (verdicts.empty()) return Fail(fmt::format("{}: no Level<N>.json files", dir));
    // The verified count is what remains after the failures: 99 verdicts with 2 bad give 97
    // verified and exit code 1.
    fmt::print("{} levels, {} verified, {} failed ({:.1f} ms)\n", verdicts.size(), verdicts.size() - bad, bad, ms);
    return bad ? 1 : 0;
}

// Loads the level, solves it if asked to, and leaves the drawing to RenderLevelPng. Without
// withSolution, path stays empty and no band is drawn. A level that cannot be solved is an error
// just when its path was requested.
int Render(const std::string& file, const std::string& out, int tile, bool withSolution) {
    std::string err;
    auto l = Load(file, err);
    if (!l) return Fail(err);
    std::vector<SwipeDirection> path;
    if (withSolution) {
        auto r = SolveLevel(*l->grid);
        if (!r.solved) return Fail(fmt::format("{}: no solution to draw: {}", file, r.error));
        path = r.swipes;
    }
    if (!RenderLevelPng(l->data, *l->grid, path, tile, out, &err)) return Fail(err);
    fmt::print("wrote {}\n", out);
    return 0;
}

// Turns a room text into a level file by way of layout, export room and LevelData. The result then
// has to be readable, give a valid grid and be solvable, and the output file is written after all
// these checks, so a refused room leaves an existing file as it was.
int Export(const std::string& roomFile, const std::string& out, std::optional<int> index, bool unsolvableOk) {
    auto text = pb::fs::ReadFile(roomFile, 1 << 20);
    if (!text.ok()) return Fail(fmt::format("{}: cannot be read", roomFile));
    std::string err;
    auto layout = ParseRoomText(text.data, roomFile, &err);
    if (!layout) return Fail(err);
    // Has to be set before ToExportRoom takes its data from the layout.
    if (index) layout->levelIndex = *index;
    LevelData data = ExportLevel(ToExportRoom(*layout));
    // What the game would refuse is refused here too, before anything is written.
    auto check = ReadLevel(WriteLevel(data), roomFile);
    if (!check.ok()) return Fail(check.error);
    auto grid = LevelGrid::Build(data, roomFile);
    if (!grid.ok()) return Fail(grid.error);
    auto r = SolveLevel(*grid.grid);
    // unsolvableOk lifts this one condition; a level that cannot be read back or has no valid grid
    // has been refused above whatever the flag says.
    if (!r.solved && !unsolvableOk)
        return Fail(
            fmt::format("{}: not solvable, nothing written (--unsolvable-ok writes it anyway): {}", roomFile, r.error));
    if (!WriteLevelFile(out, data, &err)) return Fail(err);
    if (r.solved)
        fmt::print("wrote {}; solution ({} swipes{}): {}\n", out, r.swipes.size(),
                   r.optimal ? "" : ", not proven shortest", FormatSwipes(r.swipes));
    else fmt::print("wrote {}; not solvable: {}\n", out, r.error);
    return 0;
}

}  // namespace

// CLI11 keeps references to the local variables and fills them during parse, so they must live
// until then, and their initial values serve as the defaults. After parsing, the chosen
// subcommand's values are passed to its function, whose result becomes the exit code.
int main(int argc, char** argv) {
    pb::log::Init({}, false);
    CLI::App app{"paintbot-levels: generate, solve, verify, render and export level files"};
    // Exactly one subcommand must be given, so parsing has already failed for a command line
    // without one.
    app.require_subcommand(1);

    auto* gen = app.add_subcommand("generate", "write the level set and its solutions");
    uint64_t seed = 1;
    int count = 99;
    std::string outDir;
    bool quiet = false;
    gen->add_option("--seed", seed, "generator seed")->required();
    gen->add_option("--out", outDir, "folder to write Level<N>.json into")->required();
    gen->add_option("--count", count, "number of levels")->capture_default_str();
    gen->add_flag("--quiet", quiet, "no line per level");
    std::string sizeText, kind = "boxes";
    int number = 1;
    gen->add_option("--size", sizeText, "one room of WxH tiles (up to 64x64) instead of the level set");
    gen->add_option("--kind", kind, "with --size: snake (corridors) or boxes (random furniture)")
        ->capture_default_str();
    gen->add_option("--number", number, "with --size: the level file's number")->capture_default_str();

    auto* solve = app.add_subcommand("solve", "print a shortest swipe sequence");
    std::string solveFile;
    // Stays empty when the option is absent, which lets Solve tell "no budget given" from any
    // number.
    std::optional<size_t> maxNodes;
    solve->add_option("FILE", solveFile, "level file")->required();
    solve->add_option("--max-nodes", maxNodes,
                      "search states before settling for an unproven sequence (default 2000000, 100000 in rooms "
                      "with more than 128 stops)");

    auto* verify = app.add_subcommand("verify", "prove that every level's solution paints every tile");
    std::string verifyDir;
    bool noSolve = false;
    verify->add_option("DIR", verifyDir, "level folder")->required();
    // The flag has the opposite sense of VerifyOptions::solveMissing, hence the negation where
    // Verify is called.
    verify->add_flag("--stored-only", noSolve, "fail levels without a stored solution instead of solving them");

    auto* render = app.add_subcommand("render", "draw a top view as PNG");
    std::string renderFile, renderOut;
    int tile = 32;
    bool withSolution = false;
    render->add_option("FILE", renderFile, "level file")->required();
    render->add_option("OUT", renderOut, "PNG to write")->required();
    render->add_option("--tile", tile, "pixels per tile")->capture_default_str();
    render->add_flag("--solution", withSolution, "draw the shortest solution's path");

    auto* exp = app.add_subcommand("export", "write a level file from a text room layout");
    std::string roomFile, exportOut;
    // Empty means that the number in the layout is kept.
    std::optional<int> index;
    exp->add_option("ROOM", roomFile, "room layout text")->required();
    exp->add_option("OUT", exportOut, "level file to write")->required();
    exp->add_option("--index", index, "level number to write (overrides the layout's)");
    bool unsolvableOk = false;
    exp->add_flag("--unsolvable-ok", unsolvableOk, "write the file even when no swipes paint the whole room");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A request for --help arrives as a ParseError too. exit prints the help or the error
        // message and returns the matching code, which is 0 for help.
        return app.exit(e);
    }
    // Must be tested before the plain generate below, which would match as well. A size selects
    // the single room, where --kind and --number apply, while --count and --quiet have no effect.
    if (*gen && !sizeText.empty()) return GenerateSized(seed, sizeText, kind, number, outDir);
    if (*gen) return Generate(seed, count, outDir, quiet);
    if (*solve) return Solve(solveFile, maxNodes);
    if (*verify) return Verify(verifyDir, !noSolve);
    if (*render) return Render(renderFile, renderOut, tile, withSolution);
    if (*exp) return Export(roomFile, exportOut, index, unsolvableOk);
    return 1;
}
