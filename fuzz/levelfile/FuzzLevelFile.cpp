// The level-file reader and the room grid on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "levels/LevelData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return pb::maze::FuzzLevelFile(data, size); }
