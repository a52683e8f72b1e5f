// paintbot-atlas: the art build.
//   check ART          check assets/art: the manifest, every SVG it names, no SVG it does not
//   build ART OUT      rasterize every picture at 1x and 2x and pack the atlases into OUT
#include <algorithm>
#include <cstdio>
#include <thread>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "AtlasBuild.h"

namespace stdfs = std::filesystem;

// Exits with 0 on success and 1 when the art has faults. Faults go to stderr, results to stdout.
int main(int argc, char** argv) {
    CLI::App app{"paintbot-atlas: turns the SVG art into texture atlases"};
    // Exactly one subcommand must be given, so whatever is not "check" below is "build".
    app.require_subcommand(1);
    std::string art, out;
    pb::art::BuildOptions opt;
    // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one
    // job.
    opt.jobs = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    bool quiet = false;

    auto* check = app.add_subcommand("check", "check the manifest and the SVGs");
    check->add_option("ART", art, "the art folder (holds art.json)")->required();
    auto* build = app.add_subcommand("build", "rasterize and pack");
    // Both subcommands can share the variable art, as only one of them is parsed.
    build->add_option("ART", art, "the art folder (holds art.json)")->required();
    build->add_option("OUT", out, "where the atlases go")->required();
    // Takes a list such as 1,2,3. Without the option, the defaults of BuildOptions stay in force,
    // as for those below.
    build->add_option("--scales", opt.scales, "the scales to rasterize at")->delimiter(',');
    build->add_option("--page", opt.pack.pageSize, "the largest atlas page side in pixels");
    build->add_option("--max-pages", opt.pack.maxPages, "pages per scale at most");
    build->add_option("--jobs", opt.jobs, "rasterizers run at once");
    build->add_option("--rasterizer", opt.rasterizer, "the SVG rasterizer (rsvg-convert)");
    build->add_flag("--quiet", quiet, "print only faults");
    // On a parse error or --help this macro prints the text and returns from main.
    CLI11_PARSE(app, argc, argv);

    if (check->parsed()) {
        // Reads no more than the manifest and the SVGs: no rasterizer is run and nothing is
        // written.
        auto m = pb::art::ReadManifest(art);
        for (const auto& e : m.errors) fmt::print(stderr, "error: {}\n", e);
        if (!m.ok()) return 1;
        fmt::print("{}: ok, {} pictures\n", art, m.pictures.size());
        return 0;
    }
    std::error_code ec;
    // The result is not looked at here: BuildAtlases makes its work folder below out and reports
    // it if that fails.
    stdfs::create_directories(out, ec);
    auto rep = pb::art::BuildAtlases(art, out, opt);
    for (const auto& e : rep.errors) fmt::print(stderr, "error: {}\n", e);
    if (!rep.ok()) {
        fmt::print(stderr, "the art build stopped: {} fault(s)\n", rep.errors.size());
        return 1;
    }
    if (!quiet) {
        for (const auto& f : rep.written) fmt::print("wrote {}\n", f);
        fmt::print("rasterized in {:.2f} s, packed and encoded in {:.2f} s\n", rep.rasterSeconds, rep.packSeconds);
    }
    return 0;
}
