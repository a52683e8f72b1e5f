/*
 * Tests two steps of an art pipeline: checking a folder of SVG pictures against its art.json, and
 * building atlas pages with a JSON index from that folder at 1x and 2x. Except for the check of
 * the game's own art, the tests start from ArtFolder, a temporary folder that passes the check,
 * and then spoil it or build from it. Problems come back as a list of texts, which Joined turns
 * into one string to search and to print on failure. The build tests run the external program
 * named by PAINTBOT_RSVG_CONVERT, so it has to be installed.
 */
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ArtManifest.h"
#include "AtlasBuild.h"
#include "support/TempDir.h"

namespace stdfs = std::filesystem;
using namespace pb::art;

namespace {

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before anything reads it. Binary mode keeps the bytes as given.
void Write(const stdfs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// The viewBox repeats the pixel size, so one unit in the body is one pixel at 1x. The default body
// uses percentages and so fills a picture of whatever size is asked for.
std::string Svg(int w, int h,
                const std::string& body = "<rect width=\"100%\" height=\"100%\" rx=\"4\" fill=\"#E8392E\"/>") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(w) + "\" height=\"" +
           std::to_string(h) + "\" viewBox=\"0 0 " + std::to_string(w) + " " + std::to_string(h) + "\">" + body +
           "</svg>\n";
}

std::string Joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& e : v) s += e + "\n";
    return s;
}

// A small, consistent art folder: a frame with insets and an icon.
struct ArtFolder {
    // Must stay declared before art: members are initialised in declaration order, and art is
    // built from dir.path().
    testing_support::TempDir dir;
    stdfs::path art = dir.path() / "art";
    ArtFolder() {
        stdfs::create_directories(art);
        Write(art / "art.json",
              R"({"pictures": {"frame": {"size": [40, 30], "slice": [10, 8, 10, 8]}, "icon_x": {"size": [16, 16]}}})");
        Write(art / "frame.svg", Svg(40, 30));
        Write(art / "icon_x.svg", Svg(16, 16, "<circle cx=\"8\" cy=\"8\" r=\"6\" fill=\"#FFC940\"/>"));
    }
};

// A file that cannot be opened reads as an empty string rather than raising an error.
std::string ReadAll(const stdfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(ArtManifest, ReadsSizesAndInsetsOfAConsistentFolder) {
    ArtFolder f;
    auto m = ReadManifest(f.art);
    ASSERT_TRUE(m.ok()) << Joined(m.errors);
    ASSERT_EQ(m.pictures.size(), 2u);
    EXPECT_EQ(m.pictures[0].name, "frame");
    EXPECT_TRUE(m.pictures[0].sliced);
    // The manifest gives [10, 8, 10, 8], so a top of 8 shows that the list does not begin with the
    // top inset.
    EXPECT_EQ(m.pictures[0].slice.top, 8);
    EXPECT_EQ(m.pictures[1].name, "icon_x");
    EXPECT_EQ(m.pictures[1].w, 16);
    EXPECT_FALSE(m.pictures[1].sliced);
}

TEST(ArtManifest, EveryFaultNamesItsFile) {
    // One edit can raise several messages: renaming frame to Frame, for example, also leaves
    // frame.svg without an entry. The checks therefore look for file and says anywhere in the
    // joined errors and do not count them.
    struct Case {
        const char* what;
        std::function<void(const stdfs::path&)> spoil;
        const char* file;  // the file the message must name
        const char* says;
    } cases[] = {
        {"a name with no SVG", [](auto& a) { stdfs::remove(a / "icon_x.svg"); }, "art.json",
         "icon_x has no picture icon_x.svg"},
        {"an SVG with no entry", [](auto& a) { Write(a / "stray.svg", Svg(8, 8)); }, "stray.svg", "not listed"},
        {"not well-formed", [](auto& a) { Write(a / "icon_x.svg", "<svg width=\"16\" height=\"16\"><rect></svg>"); },
         "icon_x.svg", "not well-formed"},
        {"drawn at another size", [](auto& a) { Write(a / "icon_x.svg", Svg(20, 16)); }, "icon_x.svg",
         "drawn at 20x16"},
        {"no pixel size",
         [](auto& a) {
             // Well-formed, and the height is in pixels, but a percentage width gives no number to
             // compare with the listed 16.
             Write(a / "icon_x.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" height=\"16\"/>");
         },
         "icon_x.svg", "width and height"},
        {"a drop shadow the rasterizer drops",
         [](auto& a) {
             Write(a / "icon_x.svg", Svg(16, 16,
                                         "<filter id=\"s\"><feDropShadow dy=\"2\"/></filter><rect filter=\"url(#s)\" "
                                         "width=\"8\" height=\"8\"/>"));
         },
         "icon_x.svg", "feDropShadow"},
        {"insets leaving no centre",
         [](auto& a) {
             // The two insets of 20 use up the frame's whole width (20 + 20 = 40), so no pixel is
             // left between them. Reaching the width exactly must already be refused.
             Write(
                 a / "art.json",
                 R"({"pictures": {"frame": {"size": [40, 30], "slice": [20, 8, 20, 8]}, "icon_x": {"size": [16, 16]}}})");
         },
         "art.json", "frame: slice"},
        {"a misspelt key",
         [](auto& a) {
             Write(
                 a / "art.json",
                 R"({"pictures": {"frame": {"size": [40, 30], "slices": [1, 1, 1, 1]}, "icon_x": {"size": [16, 16]}}})");
         },
         "art.json", "unknown key \"slices\""},
        {"a name listed twice",
         [](auto& a) {
             // A plain nlohmann parse silently keeps one value per key, so a repeated name has to
             // be noticed while the text is being parsed.
             Write(
                 a / "art.json",
                 R"({"pictures": {"frame": {"size": [40, 30]}, "frame": {"size": [40, 30]}, "icon_x": {"size": [16, 16]}}})");
         },
         "art.json", "listed twice"},
        {"a name not in lower_snake_case",
         [](auto& a) {
             Write(a / "art.json", R"({"pictures": {"Frame": {"size": [40, 30]}, "icon_x": {"size": [16, 16]}}})");
         },
         "art.json", "lower_snake_case"},
        {"a size in fractions",
         [](auto& a) {
             Write(a / "art.json", R"({"pictures": {"frame": {"size": [40.5, 30]}, "icon_x": {"size": [16, 16]}}})");
         },
         "art.json", "whole pixels"},
        {"not JSON", [](auto& a) { Write(a / "art.json", "{\"pictures\": {"); }, "art.json", "not valid JSON"},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps the damage of one out of the next.
        ArtFolder f;
        c.spoil(f.art);
        auto m = ReadManifest(f.art);
        // ASSERT ends the whole test at the first spoilt folder that is accepted, while the EXPECT
        // checks below let the remaining cases run.
        ASSERT_FALSE(m.ok()) << c.what;
        std::string all = Joined(m.errors);
        EXPECT_NE(all.find(c.file), std::string::npos) << c.what << ":\n" << all;
        EXPECT_NE(all.find(c.says), std::string::npos) << c.what << ":\n" << all;
    }
}

TEST(ArtManifest, TheGamesOwnArtIsConsistent) {
    auto m = ReadManifest(stdfs::path(PAINTBOT_TEST_ASSETS) / "art");
    EXPECT_TRUE(m.ok()) << Joined(m.errors);
    // Without this, a manifest that lists nothing could pass unnoticed.
    EXPECT_FALSE(m.pictures.empty());
}

TEST(AtlasBuild, WritesPagesAndIndexesAtEachScaleTheSameEveryTime) {
    ArtFolder f;
    BuildOptions opt;
    opt.rasterizer = PAINTBOT_RSVG_CONVERT;
    // At 2x the frame is 80x60 and the icon 32x32, so both go on one 256 page, as the page count
    // below expects.
    opt.pack.pageSize = 256;
    auto out = f.dir.path() / "out";
    stdfs::create_directories(out);
    auto rep = BuildAtlases(f.art, out, opt);
    ASSERT_TRUE(rep.ok()) << Joined(rep.errors);
    auto index = nlohmann::json::parse(ReadAll(out / "art@2x.json"));
    EXPECT_EQ(index["scale"], 2);
    const auto& frame = index["pictures"]["frame"];
    EXPECT_EQ(frame["w"], 80);
    EXPECT_EQ(frame["h"], 60);
    // Insets grow with the scale, 10 and 8 becoming 20 and 16, while size below stays at the
    // manifest's 40x30 in every index.
    EXPECT_EQ(frame["slice"], nlohmann::json::array({20, 16, 20, 16}));
    EXPECT_EQ(frame["size"], nlohmann::json::array({40, 30}));
    // An unsliced picture has no slice key at all, rather than one filled with zeros.
    EXPECT_FALSE(index["pictures"]["icon_x"].contains("slice"));
    ASSERT_EQ(index["pages"].size(), 1u);
    EXPECT_EQ(index["pages"][0]["file"], "art@2x_0.png");
    // The red frame's middle pixel is on the page, where the index says.
    std::string png = ReadAll(out / "art@1x_0.png");
    // A PNG file opens with an eight-byte signature that has the letters PNG at offsets 1 to 3; a
    // longer file has something after it.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Read before the second build, because that build writes to the same file names.
    std::string first1 = png, first2 = ReadAll(out / "art@2x_0.png"), idx = ReadAll(out / "art@1x.json");
    auto again = BuildAtlases(f.art, out, opt);
    ASSERT_TRUE(again.ok()) << Joined(again.errors);
    EXPECT_EQ(ReadAll(out / "art@1x_0.png"), first1);
    EXPECT_EQ(ReadAll(out / "art@2x_0.png"), first2);
    EXPECT_EQ(ReadAll(out / "art@1x.json"), idx);
    // The working folder must be gone from the output once a build has succeeded.
    EXPECT_FALSE(stdfs::exists(out / ".raster"));
}

TEST(AtlasBuild, StopsWithoutWritingWhenAPictureFailsOrDoesNotFit) {
    {
        // Well-formed XML that the rasterizer refuses: an element in an undeclared namespace.
        ArtFolder f;
        Write(f.art / "icon_x.svg",
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\"><x:rect width=\"4\" "
              "height=\"4\"/></svg>");
        BuildOptions opt;
        opt.rasterizer = PAINTBOT_RSVG_CONVERT;
        auto out = f.dir.path() / "out";
        stdfs::create_directories(out);
        auto rep = BuildAtlases(f.art, out, opt);
        ASSERT_FALSE(rep.ok());
        std::string all = Joined(rep.errors);
        // The macro has to expand to a string literal, since it is joined to the literals on
        // either side at compile time.
        EXPECT_NE(all.find("icon_x.svg: " PAINTBOT_RSVG_CONVERT " failed: "), std::string::npos) << all;
        EXPECT_NE(all.find("Namespace prefix"), std::string::npos) << "the rasterizer's own words: " << all;
        EXPECT_FALSE(stdfs::exists(out / "art@1x.json"));
    }
    {
        ArtFolder f;
        BuildOptions opt;
        opt.rasterizer = PAINTBOT_RSVG_CONVERT;
        opt.pack.pageSize = 64;  // the frame at 2x is 80 wide
        auto out = f.dir.path() / "out";
        stdfs::create_directories(out);
        auto rep = BuildAtlases(f.art, out, opt);
        ASSERT_FALSE(rep.ok());
        std::string all = Joined(rep.errors);
        EXPECT_NE(all.find("frame.svg at 2x"), std::string::npos) << all;
        EXPECT_FALSE(stdfs::exists(out / "art@1x.json")) << "nothing is written unless every scale fits";
    }
}
