#pragma once
// A shipped level built in a simulation engine (optionally with the interface scene), drawn
// offscreen at 720 x 1280, and small pixel readers.
#include <memory>
#include <optional>
#include <string>

#include <SDL.h>

#include "levels/LevelData.h"
#include "maze/LevelSimulation.h"
#include "platform/Math.h"
#include "platform/sdl/SdlVideo.h"

namespace render_test {

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};
inline Rgb ToRgb(pb::Color c) {
    auto b = [](float v) { return static_cast<int>(std::lround(pb::Clamp01(v) * 255.f)); };
    return {b(c.r), b(c.g), b(c.b)};
}
inline bool Near(Rgb a, Rgb b, int tol = 3) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

// What the renderer holds, as ARGB8888 rows.
class Pixels {
public:
    static Pixels Read(pb::sdl::Video& v);
    static std::optional<Pixels> LoadPng(const std::string& path);
    Rgb At(int x, int y) const;
    // Pixels in [x, x + w) x [y, y + h) within tol of c.
    int Count(int x, int y, int w, int h, Rgb c, int tol = 3) const;
    int Differing(int x, int y, int w, int h, Rgb background, int tol = 8) const;
    int width() const { return w_; }
    int height() const { return h_; }

private:
    int w_ = 0, h_ = 0;
    std::vector<uint32_t> px_;
};

std::optional<pb::maze::LevelData> ShippedLevel(int n);
// The shipped level with the most tiles.
int LargestShippedLevel();

}  // namespace render_test
