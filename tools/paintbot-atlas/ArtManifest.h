#pragma once
// The art manifest: assets/art/art.json names every picture the game shows, the size it is drawn
// at on the 720x1280 reference screen and, for frames, buttons and bars, its nine-slice insets.
//
//   {"pictures": {"panel_frame": {"size": [160, 160], "slice": [48, 48, 48, 48]}, ...}}
//
// Each name has exactly one SVG beside the manifest (name + ".svg") whose root <svg> has the same
// width and height. Reading checks all of that and reports every fault with the file it is in.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace pb::art {

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Any() const { return left || top || right || bottom; }
};

struct Picture {
    std::string name;  // lower_snake_case, also the SVG's file name without ".svg"
    int w = 0, h = 0;  // logical pixels at 1x
    bool sliced = false;
    Insets slice;  // logical pixels at 1x, only when sliced
    std::filesystem::path svg;
};

struct Manifest {
    std::vector<Picture> pictures;    // sorted by name
    std::vector<std::string> listed;  // every name in the manifest, good entries or not
    std::vector<std::string> errors;  // "file: what is wrong"; empty when the art is consistent
    bool ok() const { return errors.empty(); }
};

// Reads `folder`/art.json and checks it against the SVG files in `folder`.
Manifest ReadManifest(const std::filesystem::path& folder);

// Parses manifest text (reported as `file`) without looking at any SVG. Used by ReadManifest.
Manifest ParseManifest(const std::string& text, const std::string& file);

// Checks one SVG file against its entry: well-formed XML, an <svg> root whose width and height
// are the entry's size, and no filter primitive the build's rasterizer silently drops.
// Appends faults to `errors`.
void CheckSvg(const Picture& p, std::vector<std::string>& errors);

bool IsArtName(const std::string& name);

}  // namespace pb::art
