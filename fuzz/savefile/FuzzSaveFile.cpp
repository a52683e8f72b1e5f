// The player record's reader on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/SaveFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return FuzzSaveFile(data, size); }
