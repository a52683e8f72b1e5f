// The workbook reader, sheet conversion and checks on arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "config/TableStore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { return pb::config::FuzzWorkbook(data, size); }
