/*
 * Recognises PNG, GIF and JPEG by their leading bytes, reads the size from the header and keeps
 * the bytes with it. Pixel data is not checked, so a file with a good header and damaged contents
 * still gives a valid picture.
 */
#include "host/AvatarSprite.h"

namespace {
// The readers do no bounds check; callers test the length first. The uint8_t casts keep bytes
// above 0x7F from being sign-extended where char is signed.
uint32_t Be32(const std::string& b, size_t i) {
    return (uint32_t(uint8_t(b[i])) << 24) | (uint32_t(uint8_t(b[i + 1])) << 16) | (uint32_t(uint8_t(b[i + 2])) << 8) |
           uint32_t(uint8_t(b[i + 3]));
}
uint32_t Be16(const std::string& b, size_t i) { return (uint32_t(uint8_t(b[i])) << 8) | uint8_t(b[i + 1]); }
uint32_t Le16(const std::string& b, size_t i) { return (uint32_t(uint8_t(b[i + 1])) << 8) | uint8_t(b[i]); }

// Width and height from the header; false for anything that is not one of the three formats.
bool ImageSize(const std::string& b, int& w, int& h) {
    static const std::string png("\x89PNG\r\n\x1a\n", 8);
    // The height ends at byte 24, hence the minimum length.
    if (b.size() >= 24 && b.compare(0, 8, png) == 0 && b.compare(12, 4, "IHDR") == 0) {
        uint32_t pw = Be32(b, 16), ph = Be32(b, 20);
        // Sides up to 32768 pass, which also keeps the casts to int in range.
        if (pw == 0 || ph == 0 || pw > 1u << 15 || ph > 1u << 15) return false;
        w = int(pw), h = int(ph);
        return true;
    }
    if (b.size() >= 10 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
        w = int(Le16(b, 6)), h = int(Le16(b, 8));
        return w > 0 && h > 0;
    }
    if (b.size() >= 4 && uint8_t(b[0]) == 0xFF && uint8_t(b[1]) == 0xD8) {
        // Walk the segments to the first start-of-frame.
        size_t i = 2;
        // Guarantees that the size fields, up to byte i + 8, can be read.
        while (i + 9 < b.size()) {
            if (uint8_t(b[i]) != 0xFF) return false;
            uint8_t m = uint8_t(b[i + 1]);
            // Repeated 0xFF bytes are padding before a marker, so move on by one.
            if (m == 0xFF) {
                ++i;
                continue;
            }
            uint32_t len = Be16(b, i + 2);
            // C4, C8 and CC lie in this range but are not frame headers.
            bool sof = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
            if (sof) {
                h = int(Be16(b, i + 5)), w = int(Be16(b, i + 7));
                return w > 0 && h > 0;
            }
            if (len < 2) return false;
            // The length includes its own two bytes but not the marker: from 2, a length of 16
            // leads to 20.
            i += 2 + len;
        }
    }
    return false;
}
}  // namespace

AvatarSprite AvatarSprite::FromImage(std::string bytes) {
    AvatarSprite s;
    int w = 0, h = 0;
    if (!ImageSize(bytes, w, h)) return s;
    s.width = w;
    s.height = h;
    s.bytes = std::make_shared<const std::string>(std::move(bytes));
    return s;
}
