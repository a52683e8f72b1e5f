#pragma once
// Packs pictures into square-limited atlas pages with stb_rect_pack. The result depends only on
// the set of pictures (they are ordered by name first), never on the order they are given in.
#include <string>
#include <vector>

namespace pb::art {

struct PackItem {
    std::string name;
    int w = 0, h = 0;  // pixels at the scale being packed
};

struct Placement {
    std::string name;
    int page = 0, x = 0, y = 0, w = 0, h = 0;
};

struct PackResult {
    std::vector<Placement> placed;  // sorted by name
    struct Page {
        int w = 0, h = 0;  // cropped to what is used
    };
    std::vector<Page> pages;
    std::string error;    // says what does not fit; empty on success
    std::string culprit;  // the picture named by error
    bool ok() const { return error.empty(); }
};

struct PackOptions {
    int pageSize = 2048;  // the largest page side
    int padding = 2;      // transparent pixels around every picture and along the page edges
    int maxPages = 8;
};

PackResult Pack(std::vector<PackItem> items, const PackOptions& opt);

}  // namespace pb::art
