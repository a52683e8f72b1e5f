#pragma once
// The game's pictures: the texture atlases the build makes from assets/art (art@1x.json or
// art@2x.json beside their PNG pages), loaded into the renderer's textures, found by art name.
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <SDL.h>

namespace pb::sdl {

struct ArtPicture {
    SDL_Texture* texture = nullptr;
    SDL_Rect src{};               // in the page's pixels
    float scale = 1;              // page pixels per reference pixel
    float w = 0, h = 0;           // the size on the 720x1280 reference screen
    int slice[4] = {0, 0, 0, 0};  // nine-slice insets left, top, right, bottom (reference pixels)
    bool sliced() const { return slice[0] + slice[1] + slice[2] + slice[3] > 0; }
};

// The nine parts of a sliced picture drawn into a box: for each part, the source rectangle (page
// pixels) and the destination (x, y, w, h). Corners keep their size (times `unit`, window pixels
// per reference pixel) unless the box is smaller than two corners, then they shrink evenly.
struct SlicePart {
    float sx, sy, sw, sh;
    float dx, dy, dw, dh;
};
std::vector<SlicePart> NineSlice(const ArtPicture& p, float x, float y, float w, float h, float unit);

class Atlas {
public:
    Atlas() = default;
    Atlas(const Atlas&) = delete;
    Atlas& operator=(const Atlas&) = delete;
    ~Atlas() { Reset(); }
    // Frees the textures (before their renderer goes).
    void Reset();

    // Reads <dir>/art@<scale>x.json and its pages into textures of `r`. False with a message
    // naming the file when the index or a page cannot be read.
    bool Load(SDL_Renderer* r, const std::filesystem::path& dir, int scale, std::string& error);
    // Where the atlases are: $PAINTBOT_ART, the assets folder's art/ (an install), the build tree.
    static std::filesystem::path FindDir();

    const ArtPicture* Find(std::string_view name) const;
    // The art name a layout or the game's code gives: an art name itself, or one of the older
    // resource paths ("LevelIndexImage/now") the game's code still uses.
    const ArtPicture* Resolve(std::string_view nameOrPath) const;
    static std::string_view ArtNameOf(std::string_view nameOrPath);
    bool empty() const { return pictures_.empty(); }
    size_t size() const { return pictures_.size(); }
    int scale() const { return scale_; }

private:
    std::vector<SDL_Texture*> pages_;
    std::map<std::string, ArtPicture, std::less<>> pictures_;
    int scale_ = 1;
};

// Every "sprite" a layout under <assetsDir>/ui names that has no art: one line each,
// "ui/GamePanel.json: widget 'signBtn' names the picture 'icon_sgin', which has no art".
std::vector<std::string> CheckLayoutArt(const std::filesystem::path& assetsDir, const Atlas& atlas);

}  // namespace pb::sdl
