#pragma once
// Turns the art folder into texture atlases: every picture of the manifest rasterized by
// rsvg-convert at each scale, packed, and written as PNG pages with one JSON index per scale:
//
//   art@2x.json  {"scale": 2, "pages": [{"file": "art@2x_0.png", "w": .., "h": ..}],
//                 "pictures": {"panel_frame": {"page": 0, "x": .., "y": .., "w": .., "h": ..,
//                              "scale": 2, "size": [160, 160], "slice": [96, 96, 96, 96]}}}
//
// x, y, w, h and slice are pixels of the page (slice = the manifest's insets times the scale);
// size is the picture's logical size on the reference screen.
#include <filesystem>
#include <string>
#include <vector>

#include "ArtManifest.h"
#include "AtlasPacker.h"

namespace pb::art {

struct BuildOptions {
    std::vector<int> scales{1, 2};
    PackOptions pack;
    std::string rasterizer = "rsvg-convert";
    int jobs = 8;
};

struct BuildReport {
    std::vector<std::string> errors;   // each names the file at fault
    std::vector<std::string> written;  // the files made, index last
    double rasterSeconds = 0, packSeconds = 0;
    bool ok() const { return errors.empty(); }
};

// Reads the manifest of `artFolder`, and when it is consistent builds the atlases into `outFolder`.
// Nothing is written unless every picture rasterized and fitted.
BuildReport BuildAtlases(const std::filesystem::path& artFolder, const std::filesystem::path& outFolder,
                         const BuildOptions& opt);

// Runs the rasterizer on one SVG into a PNG of exactly w x h pixels. On failure, `error` holds
// the rasterizer's own message.
bool Rasterize(const std::string& rasterizer, const std::filesystem::path& svg, const std::filesystem::path& png, int w,
               int h, std::string& error);

}  // namespace pb::art
