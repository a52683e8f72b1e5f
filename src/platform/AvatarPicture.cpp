/*
 * Paints a 96 x 96 RGBA robot face into a byte buffer and encodes it as PNG, with later shapes
 * covering earlier ones.
 */
#include "platform/AvatarPicture.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/PngWriter.h"

namespace pb {
namespace {
struct Canvas {
    int size;
    std::vector<uint8_t> px;
    explicit Canvas(int s) : size(s), px(static_cast<size_t>(s) * s * 4, 0) {}
    // Points outside the canvas are dropped, so shapes may overlap its edge; a pixel that is set
    // becomes fully opaque.
    void Set(int x, int y, uint32_t rgb) {
        if (x < 0 || y < 0 || x >= size || y >= size) return;
        uint8_t* p = &px[(static_cast<size_t>(y) * size + x) * 4];
        p[0] = static_cast<uint8_t>(rgb >> 16);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb);
        p[3] = 255;
    }
    // The right and bottom bounds are exclusive: x0 = 46, x1 = 50 fills columns 46 to 49.
    void Rect(int x0, int y0, int x1, int y1, uint32_t rgb) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) Set(x, y, rgb);
    }
    // Tests the centre of each pixel, hence the 0.5, against the radius.
    void Disc(double cx, double cy, double r, uint32_t rgb) {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (std::hypot(x + 0.5 - cx, y + 0.5 - cy) <= r) Set(x, y, rgb);
    }
};

std::string Draw() {
    const int s = kAvatarSize;
    Canvas c(s);
    c.Disc(s / 2.0, s / 2.0, s / 2.0, 0x3DA5F4);     // round badge, transparent corners
    c.Rect(s / 2 - 2, 10, s / 2 + 2, 24, 0x5A6270);  // antenna
    c.Disc(s / 2.0, 10, 5, 0xF45B69);
    c.Rect(22, 24, s - 22, 70, 0xE8ECF1);  // head
    c.Disc(36, 42, 8, 0x263238);           // eyes
    c.Disc(s - 36, 42, 8, 0x263238);
    c.Disc(38, 40, 2.5, 0xFFFFFF);
    c.Disc(s - 34, 40, 2.5, 0xFFFFFF);
    c.Rect(34, 58, s - 34, 62, 0xF45B69);  // mouth
    c.Rect(30, 70, s - 30, 84, 0x5A6270);  // neck and shoulders
    return png::EncodeRgba(s, s, c.px);
}
}  // namespace

const std::string& AvatarPng() {
    // The first call draws; the reference stays valid because the string is static.
    static const std::string png = Draw();
    return png;
}

}  // namespace pb
