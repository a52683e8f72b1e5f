#pragma once
// The WeChat avatar as the game keeps it: the downloaded image bytes and a picture made of the
// whole image (rectangle from (0, 0) over its full size, pivot (0, 0)). The SDL backend decodes
// the bytes into a texture through the decode hook; headless runs keep the bytes and read the
// size from the image header.
#include <cstdint>
#include <memory>
#include <string>

struct AvatarSprite {
    std::shared_ptr<const std::string> bytes;  // the image file as downloaded
    int width = 0, height = 0;                 // the rectangle is (0, 0, width, height)
    float pivotX = 0, pivotY = 0;
    uint64_t texture = 0;  // the backend's handle; 0 when not decoded

    bool valid() const { return bytes && !bytes->empty(); }
    bool operator==(const AvatarSprite& o) const {
        bool sameBytes = bytes == o.bytes || (bytes && o.bytes && *bytes == *o.bytes);
        return sameBytes && width == o.width && height == o.height && texture == o.texture;
    }

    // A picture of the whole image, or an invalid one when the bytes are no image the game
    // knows (PNG, JPEG, GIF). Reads the size from the header; decodes nothing.
    static AvatarSprite FromImage(std::string bytes);
};
