/*
 * Turns a block of RGBA pixels into a complete PNG held in a string. Rows are laid out with a
 * filter byte each, deflated together, then framed as chunks behind the signature.
 */
#include "platform/PngWriter.h"

#include <string_view>

#include <zlib.h>

namespace pb::png {
namespace {
// Most significant byte first, as PNG requires: 258 becomes 00 00 01 02.
void PutU32(std::string& out, uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

void Chunk(std::string& out, std::string_view type, std::string_view data) {
    PutU32(out, static_cast<uint32_t>(data.size()));
    size_t start = out.size();
    out.append(type);
    out.append(data);
    // The CRC covers the type and the data, not the length.
    uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
    PutU32(out, static_cast<uint32_t>(crc));
}
}  // namespace

std::string EncodeRgba(int width, int height, const std::vector<uint8_t>& rgba) {
    // The 8192 cap keeps the raw data under 269 million bytes, so the 32-bit lengths further down
    // cannot overflow.
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192 ||
        rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
        return {};
    const size_t stride = static_cast<size_t>(width) * 4;
    std::string raw;
    // One extra byte per row: a 2x2 image takes (8 + 1) * 2 = 18.
    raw.reserve((stride + 1) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0');  // filter type: none
        raw.append(reinterpret_cast<const char*>(rgba.data()) + static_cast<size_t>(y) * stride, stride);
    }
    // Starts as the worst case; compress2 replaces it with the real length, hence the later
    // resize.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
        return {};
    packed.resize(packedSize);

    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string ihdr;
    PutU32(ihdr, static_cast<uint32_t>(width));
    PutU32(ihdr, static_cast<uint32_t>(height));
    // The explicit 5 keeps the zero bytes, where a plain C string would stop.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);  // depth 8, RGBA, deflate, no filter choice, no interlace
    Chunk(out, "IHDR", ihdr);
    Chunk(out, "IDAT", packed);
    // Still 12 bytes: zero length, type and CRC.
    Chunk(out, "IEND", {});
    return out;
}

}  // namespace pb::png
