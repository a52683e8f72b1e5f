#pragma once
// A minimal PNG encoder: 8-bit RGBA, no filtering, one zlib stream.
#include <cstdint>
#include <string>
#include <vector>

namespace pb::png {

// rgba holds width * height * 4 bytes, rows top to bottom. Empty on bad sizes.
std::string EncodeRgba(int width, int height, const std::vector<uint8_t>& rgba);

}  // namespace pb::png
