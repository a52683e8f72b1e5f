/*
 * Builds the atlases in stages, each of which must succeed before the next starts: check the
 * manifest, rasterize, pack and encode in memory, write, tidy up. Worker threads run the external
 * rasterizer through Rasterize and load its PNGs back as RGBA pixels into a shared list of jobs.
 * Pack then decides the places for each scale, and the pixels are copied onto pages and described
 * in a JSON index. No atlas file in the output folder is touched until every scale is encoded, so
 * a fault before that leaves an earlier build as it was.
 */
#include "AtlasBuild.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sstream>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

extern char** environ;
namespace stdfs = std::filesystem;

namespace pb::art {

namespace {

using Clock = std::chrono::steady_clock;
// Seconds since t, on the steady clock so that a change of the system time cannot distort them.
double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A file that cannot be opened reads as an empty string. Rasterize relies on this: without a log
// it reports the failure with no detail.
std::string ReadAll(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes through a temporary file and a rename, so a reader never sees half a file.
bool WriteAtomically(const stdfs::path& p, const void* data, size_t n) {
    stdfs::path tmp = p;
    tmp += ".tmp";
    {
        // The inner block closes the stream, and so flushes its buffer, before the rename.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        if (!out.write(static_cast<const char*>(data), static_cast<std::streamsize>(n))) return false;
    }
    std::error_code ec;
    stdfs::rename(tmp, p, ec);
    return !ec;
}

// Rows from top to bottom without gaps, 4 bytes a pixel, so rgba holds w * h * 4 bytes. Empty
// until the picture has been loaded.
struct Image {
    int w = 0, h = 0;
    std::vector<unsigned char> rgba;
};

}  // namespace

// Starts the program directly, without a shell, so blanks in paths need no quoting. Blocks until
// the child ends and may be called from several threads at once, as long as each uses its own png
// path, from which the log's name is derived.
bool Rasterize(const std::string& rasterizer, const stdfs::path& svg, const stdfs::path& png, int w, int h,
               std::string& error) {
    stdfs::path log = png;
    log += ".log";
    std::string sw = std::to_string(w), sh = std::to_string(h);
    std::vector<std::string> args{rasterizer, "--format", "png",      "--width",    sw,
                                  "--height", sh,         "--output", png.string(), svg.string()};
    // argv points into the strings of args, so args must stay unchanged until the spawn. The list
    // ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // stderr goes to a file rather than a pipe, so the child cannot stall on a full pipe while
    // nobody reads.
    posix_spawn_file_actions_addopen(&fa, STDERR_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawnp searches PATH and returns the error number itself, which is why the message
    // uses rc and not errno.
    int rc = posix_spawnp(&pid, rasterizer.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        error =
            fmt::format("cannot run {} ({}); install librsvg2-bin (scripts/setup.sh)", rasterizer, std::strerror(rc));
        return false;
    }
    int status = 0;
    // A signal can interrupt the wait; it must be resumed, or status would be read before the
    // child has ended.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    std::string msg = ReadAll(log);
    std::error_code ec;
    stdfs::remove(log, ec);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == '\r')) msg.pop_back();
    // A child killed by a signal has not exited in this sense and counts as failed too.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        error = fmt::format("{} failed{}", rasterizer, msg.empty() ? "" : ": " + msg);
        return false;
    }
    return true;
}

// Returns at the first stage that has faults, with errors filled. The work folder is removed only
// at the end of a successful build.
BuildReport BuildAtlases(const stdfs::path& artFolder, const stdfs::path& outFolder, const BuildOptions& opt) {
    BuildReport rep;
    Manifest m = ReadManifest(artFolder);
    if (!m.ok()) {
        rep.errors = m.errors;
        return rep;
    }
    if (m.pictures.empty()) {
        rep.errors.push_back(fmt::format("{}: lists no pictures", (artFolder / "art.json").string()));
        return rep;
    }
    std::error_code ec;
    stdfs::path work = outFolder / ".raster";
    // Also makes outFolder itself when it is missing.
    stdfs::create_directories(work, ec);
    if (ec) {
        rep.errors.push_back(fmt::format("{}: cannot be made ({})", work.string(), ec.message()));
        return rep;
    }

    // Every picture at every scale, rasterized in parallel.
    struct Job {
        // Points into m.pictures, which must not change while jobs exist.
        const Picture* p;
        int scale;
        Image img;
        std::string error;
    };
    std::vector<Job> jobs;
    // The fixed order, by scale and then by name, also fixes the order of the fault messages,
    // whichever thread finishes first.
    for (int s : opt.scales)
        for (const auto& p : m.pictures) jobs.push_back({&p, s, {}, {}});
    auto t0 = Clock::now();
    // Each fetch hands out a different index, so a job belongs to one worker and its fields need
    // no lock. jobs must not grow while the workers run.
    std::atomic<size_t> next{0};
    auto work1 = [&] {
        for (size_t i; (i = next++) < jobs.size();) {
            Job& j = jobs[i];
            // A 160x160 picture at scale 2 is drawn at 320x320 from the vector source, not
            // enlarged from 1x.
            const int w = j.p->w * j.scale, h = j.p->h * j.scale;
            stdfs::path png = work / fmt::format("{}@{}x.png", j.p->name, j.scale);
            if (!Rasterize(opt.rasterizer, j.p->svg, png, w, h, j.error)) continue;
            int iw = 0, ih = 0, n = 0;
            // The 4 asks for RGBA whatever the file holds; n only receives the file's own channel
            // count.
            unsigned char* px = stbi_load(png.c_str(), &iw, &ih, &n, 4);
            if (!px) {
                j.error = fmt::format("the rasterized {} cannot be read ({})", png.string(), stbi_failure_reason());
                continue;
            }
            // No early exit here: px still has to be freed below, and the recorded error stops the
            // build after the pool is done.
            if (iw != w || ih != h) j.error = fmt::format("rasterized at {}x{}, expected {}x{}", iw, ih, w, h);
            j.img = {iw, ih, std::vector<unsigned char>(px, px + size_t(iw) * ih * 4)};
            stbi_image_free(px);
            stdfs::remove(png, ec);
        }
    };
    {
        // jthread joins in its destructor, so the end of this block waits for all workers. Only
        // then may jobs be read from this thread.
        std::vector<std::jthread> pool;
        for (int k = 0; k < std::max(1, opt.jobs); ++k) pool.emplace_back(work1);
    }
    rep.rasterSeconds = Since(t0);
    for (const auto& j : jobs)
        if (!j.error.empty()) rep.errors.push_back(fmt::format("{}: {}", j.p->svg.string(), j.error));
    if (!rep.ok()) return rep;

    // Pack each scale, then write every page and the indexes only once all of them fit.
    auto t1 = Clock::now();
    // A finished file held in memory until all scales are through.
    struct Out {
        stdfs::path file;
        std::string bytes;
    };
    std::vector<Out> outs;
    for (int s : opt.scales) {
        std::vector<PackItem> items;
        // Pack knows pictures by name only; this leads from a placement or a culprit back to the
        // pixels and the SVG.
        std::map<std::string, const Job*> byName;
        for (const auto& j : jobs)
            if (j.scale == s) {
                items.push_back({j.p->name, j.img.w, j.img.h});
                byName[j.p->name] = &j;
            }
        PackResult r = Pack(items, opt.pack);
        if (!r.ok()) {
            auto it = byName.find(r.culprit);
            std::string file = it != byName.end() ? it->second->p->svg.string() : r.culprit;
            rep.errors.push_back(fmt::format("{} at {}x: {}", file, s, r.error));
            return rep;
        }
        std::vector<std::vector<unsigned char>> pages;
        // Zero bytes are transparent pixels, so the padding that no picture covers needs no
        // further work.
        for (const auto& pg : r.pages) pages.emplace_back(size_t(pg.w) * pg.h * 4, 0);
        nlohmann::json index;
        index["scale"] = s;
        index["pages"] = nlohmann::json::array();
        for (size_t k = 0; k < r.pages.size(); ++k)
            index["pages"].push_back(
                {{"file", fmt::format("art@{}x_{}.png", s, k)}, {"w", r.pages[k].w}, {"h", r.pages[k].h}});
        nlohmann::json& pics = index["pictures"] = nlohmann::json::object();
        for (const auto& pl : r.placed) {
            const Job& j = *byName.at(pl.name);
            auto& page = pages[pl.page];
            const int pw = r.pages[pl.page].w;
            // Row by row, as the page is usually wider than the picture. A lone 320x320 picture
            // with padding 2 lies at (2, 2) on a page 324 wide, so its first row starts at byte (2
            // * 324 + 2) * 4 = 2600.
            for (int y = 0; y < pl.h; ++y)
                std::memcpy(&page[(size_t(pl.y + y) * pw + pl.x) * 4], &j.img.rgba[size_t(y) * pl.w * 4],
                            size_t(pl.w) * 4);
            nlohmann::json e = {
                {"page", pl.page},         {"x", pl.x}, {"y", pl.y}, {"w", pl.w}, {"h", pl.h}, {"scale", s},
                {"size", {j.p->w, j.p->h}}};
            // The key is left out for pictures without insets. An inset of 48 becomes 96 at scale
            // 2, while "size" stays unscaled.
            if (j.p->sliced) {
                const Insets& in = j.p->slice;
                e["slice"] = {in.left * s, in.top * s, in.right * s, in.bottom * s};
            }
            pics[pl.name] = std::move(e);
        }
        // The pages are encoded side by side: encoding is most of the packing time.
        std::vector<std::future<std::string>> encoded;
        // The tasks refer to pages and r, so neither may change until they end. encoded is
        // declared after both and is destroyed first, and the destructor of such a future waits
        // for its task, which also covers the early return below.
        for (size_t k = 0; k < pages.size(); ++k)
            encoded.push_back(std::async(std::launch::async, [&pages, &r, k] {
                const auto& pg = r.pages[k];
                std::string png;
                auto append = [](void* ctx, void* data, int n) {
                    static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<size_t>(n));
                };
                // A failed encoding may have appended some bytes already; clearing them makes an
                // empty string the one sign of failure.
                if (!stbi_write_png_to_func(append, &png, pg.w, pg.h, 4, pages[k].data(), pg.w * 4)) png.clear();
                return png;
            }));
        for (size_t k = 0; k < pages.size(); ++k) {
            std::string png = encoded[k].get();
            if (png.empty()) {
                rep.errors.push_back(fmt::format("art@{}x_{}.png: cannot be encoded", s, k));
                return rep;
            }
            outs.push_back({outFolder / fmt::format("art@{}x_{}.png", s, k), std::move(png)});
        }
        outs.push_back({outFolder / fmt::format("art@{}x.json", s), index.dump(1) + "\n"});
    }
    // Includes the encoding but not the writing to disk.
    rep.packSeconds = Since(t1);
    // Pages first, indexes last: an index on disk always names pages that are there.
    std::stable_partition(outs.begin(), outs.end(), [](const Out& o) { return o.file.extension() == ".png"; });
    // Stops at the first file that cannot be written; written then lists those already in place.
    for (const auto& o : outs) {
        if (!WriteAtomically(o.file, o.bytes.data(), o.bytes.size())) {
            rep.errors.push_back(fmt::format("{}: cannot be written", o.file.string()));
            return rep;
        }
        rep.written.push_back(o.file.string());
    }
    stdfs::remove_all(work, ec);
    // Pages of an earlier, larger build would only confuse a reader of the folder.
    std::set<std::string> made(rep.written.begin(), rep.written.end());
    // Both sides of the comparison are outFolder joined with a file name, so the strings match. A
    // page that cannot be removed does not fail the build.
    for (const auto& e : stdfs::directory_iterator(outFolder, ec)) {
        auto n = e.path().filename().string();
        if (n.starts_with("art@") && e.path().extension() == ".png" && !made.count(e.path().string()))
            stdfs::remove(e.path(), ec);
    }
    return rep;
}

}  // namespace pb::art
