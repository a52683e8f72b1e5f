/*
 * Loads atlas pages into SDL textures, looks pictures up by name, and cuts a picture into the
 * parts that fill a box. Load fills the page list first and then the name map, whose entries
 * borrow texture pointers from those pages; Reset drops both together. Resolve passes a name
 * through ArtNameOf and then Find, and the layout check uses that same path, so it accepts the
 * names that a lookup at run time would. NineSlice touches no atlas state and works from the
 * ArtPicture it is given.
 */
#include "platform/sdl/Atlas.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include <SDL_image.h>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/Paths.h"

namespace pb::sdl {

// Insets are in reference pixels, so they are multiplied by unit for the destination and by
// p.scale for the source. A picture without insets comes out as one part, the whole source
// stretched over the box.
std::vector<SlicePart> NineSlice(const ArtPicture& p, float x, float y, float w, float h, float unit) {
    float l = static_cast<float>(p.slice[0]) * unit, t = static_cast<float>(p.slice[1]) * unit;
    float r = static_cast<float>(p.slice[2]) * unit, b = static_cast<float>(p.slice[3]) * unit;
    // A box narrower than its two corners shrinks them evenly.
    if (l + r > w && l + r > 0) {
        // With l = r = 30 in a box 40 wide, k is 40 / 60 and each corner becomes 20, leaving no
        // middle.
        float k = w / (l + r);
        l *= k, r *= k;
    }
    if (t + b > h && t + b > 0) {
        float k = h / (t + b);
        t *= k, b *= k;
    }
    float s = p.scale;
    // The four cuts across the source: at scale 2, src.x 100, src.w 80 and insets of 10 give 100,
    // 120, 160, 180.
    float sx[4] = {static_cast<float>(p.src.x), p.src.x + p.slice[0] * s, p.src.x + p.src.w - p.slice[2] * s,
                   static_cast<float>(p.src.x + p.src.w)};
    float sy[4] = {static_cast<float>(p.src.y), p.src.y + p.slice[1] * s, p.src.y + p.src.h - p.slice[3] * s,
                   static_cast<float>(p.src.y + p.src.h)};
    // Every edge on a whole pixel: pieces cut at 22.5 px would each be cut down to whole pixels
    // when drawn and leave a seam between them, and so would a box placed at 10.4 px (a window
    // at another scale than the layout's). Neighbours share each rounded edge exactly.
    auto px = [](float v) { return std::round(v); };
    // The far edge is rounded from x + w, not from a rounded width: x 10.4 and w 20.4 give 10 and
    // 31. The max keeps x0 <= x1, which std::clamp requires below.
    const float x0 = px(x), x1 = std::max(x0, px(x + w)), y0 = px(y), y1 = std::max(y0, px(y + h));
    float dx[4] = {x0, std::clamp(px(x + l), x0, x1), std::clamp(px(x + w - r), x0, x1), x1};
    float dy[4] = {y0, std::clamp(px(y + t), y0, y1), std::clamp(px(y + h - b), y0, y1), y1};
    // Rounding can put the right cut a pixel before the left one when the corners meet; the middle
    // then gets zero width, not a negative one.
    if (dx[2] < dx[1]) dx[2] = dx[1];
    if (dy[2] < dy[1]) dy[2] = dy[1];
    std::vector<SlicePart> out;
    out.reserve(9);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            SlicePart q{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j],
                        dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            if (q.sw > 0 && q.sh > 0 && q.dw > 0 && q.dh > 0) out.push_back(q);
        }
    return out;
}

// Every ArtPicture pointer handed out earlier is invalid after this, as is the texture it holds.
void Atlas::Reset() {
    for (SDL_Texture* t : pages_) SDL_DestroyTexture(t);
    pages_.clear();
    pictures_.clear();
}

// A non-empty PAINTBOT_ART wins without a check that the folder exists. The 1x index alone marks
// an installed folder, whichever scale is loaded later.
std::filesystem::path Atlas::FindDir() {
    std::error_code ec;
    if (const char* env = SDL_getenv("PAINTBOT_ART"); env && *env) return env;
    auto installed = paths::AssetsDir() / "art";
    if (std::filesystem::exists(installed / "art@1x.json", ec)) return installed;
#ifdef PAINTBOT_BUILD_ATLAS
    return PAINTBOT_BUILD_ATLAS;
#else
    return installed;
#endif
}

// Page numbers count from the start of pages_ and emplace keeps an existing name, so call this on
// an empty atlas. After a failure the pages loaded so far stay in pages_ until Reset, and scale_
// is unchanged.
bool Atlas::Load(SDL_Renderer* r, const std::filesystem::path& dir, int scale, std::string& error) {
    auto index = dir / ("art@" + std::to_string(scale) + "x.json");
    nlohmann::json j;
    try {
        std::ifstream in(index);
        if (!in) {
            error = index.string() + ": cannot be read (the build makes it from assets/art)";
            return false;
        }
        j = nlohmann::json::parse(in);
        for (const auto& page : j.at("pages")) {
            auto file = dir / page.at("file").get<std::string>();
            SDL_Surface* s = IMG_Load(file.string().c_str());
            // The texture has its own copy of the pixels, so the surface is freed at once. A
            // failed read and a failed upload both end in the null check below.
            SDL_Texture* t = s ? SDL_CreateTextureFromSurface(r, s) : nullptr;
            if (s) SDL_FreeSurface(s);
            if (!t) {
                error = file.string() + ": " + IMG_GetError();
                return false;
            }
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
            pages_.push_back(t);
        }
        for (const auto& [name, p] : j.at("pictures").items()) {
            ArtPicture a;
            size_t page = p.at("page").get<size_t>();
            if (page >= pages_.size()) {
                error = index.string() + ": " + name + " lies on a page the index does not list";
                return false;
            }
            a.texture = pages_[page];
            a.src = {p.at("x").get<int>(), p.at("y").get<int>(), p.at("w").get<int>(), p.at("h").get<int>()};
            a.scale = p.value("scale", static_cast<float>(scale));
            a.w = p.at("size").at(0).get<float>();
            a.h = p.at("size").at(1).get<float>();
            if (p.contains("slice"))
                for (int k = 0; k < 4; ++k) a.slice[k] = p["slice"].at(static_cast<size_t>(k)).get<int>();
            pictures_.emplace(name, a);
        }
    } catch (const std::exception& e) {
        error = index.string() + ": " + e.what();
        return false;
    }
    scale_ = scale;
    return true;
}

const ArtPicture* Atlas::Find(std::string_view name) const {
    // The map's transparent comparator lets a string_view be looked up without building a
    // std::string.
    auto it = pictures_.find(name);
    return it == pictures_.end() ? nullptr : &it->second;
}

// Exact paths are tried first, then any name containing "avatar" becomes "avatar_default", plain
// art names included. An unmatched name is returned as a view of the caller's own characters, so
// it must not outlive them.
std::string_view Atlas::ArtNameOf(std::string_view path) {
    // The resource paths the game's code names pictures by.
    static const std::pair<std::string_view, std::string_view> kOld[] = {
        {"LevelIndexImage/later", "level_badge_later"},
        {"LevelIndexImage/now", "level_badge_now"},
        {"LevelIndexImage/before", "level_badge_before"},
        {"Sprites/Guide/finger", "finger_guide"},
        {"WeChat/avatar", "avatar_default"},
        {"Textures/defaultTx", "avatar_default"},
        {"Textures/InitBag/nogot", "icon_red_envelope"},
        {"Textures/InitBag/got", "envelope_open"},
    };
    for (const auto& [from, to] : kOld)
        if (path == from) return to;
    // The sample avatars are drawn as the default one.
    if (path.find("avatar") != std::string_view::npos || path.find("Avatar") != std::string_view::npos)
        return "avatar_default";
    return path;
}

const ArtPicture* Atlas::Resolve(std::string_view nameOrPath) const { return Find(ArtNameOf(nameOrPath)); }

namespace {
void CheckNode(const nlohmann::json& n, const std::string& file, const Atlas& atlas, std::vector<std::string>& out) {
    if (!n.is_object()) return;
    for (const char* key : {"sprite", "pressedSprite"}) {
        auto it = n.find(key);
        if (it == n.end() || !it->is_string()) continue;
        std::string name = it->get<std::string>();
        if (!name.empty() && !atlas.Resolve(name))
            out.push_back(file + ": widget '" + n.value("name", std::string("?")) + "' names the picture '" + name +
                          "', which has no art");
    }
    // Descends under every key, so a sprite is found however its widget is nested inside objects.
    // Array elements that are not objects return at once.
    for (const auto& [k, v] : n.items())
        if (v.is_object()) CheckNode(v, file, atlas, out);
        else if (v.is_array())
            for (const auto& e : v) CheckNode(e, file, atlas, out);
}
}  // namespace

// A missing ui folder gives an empty list, the same result as layouts with no unknown pictures.
std::vector<std::string> CheckLayoutArt(const std::filesystem::path& assetsDir, const Atlas& atlas) {
    std::vector<std::string> out;
    std::error_code ec;
    auto ui = assetsDir / "ui";
    if (!std::filesystem::exists(ui, ec)) return out;
    std::vector<std::filesystem::path> files;
    for (auto it = std::filesystem::recursive_directory_iterator(ui, ec); !ec && it != std::filesystem::end(it);
         it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".json") files.push_back(it->path());
    // Directory order is unspecified; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::ifstream in(f);
        // The false argument makes parse return a discarded value instead of throwing, so one bad
        // file does not end the check.
        auto j = nlohmann::json::parse(in, nullptr, false);
        if (j.is_discarded()) continue;  // the layout loader reports a broken file itself
        CheckNode(j, std::filesystem::relative(f, assetsDir, ec).string(), atlas, out);
    }
    return out;
}

}  // namespace pb::sdl
