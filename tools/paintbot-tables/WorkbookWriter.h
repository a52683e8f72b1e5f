#pragma once
// Writes the nine tables as an .xlsx workbook with libxlsxwriter: numbers as number cells, texts
// and float lists as text cells, one sheet per table in workbook order.
#include <filesystem>
#include <string>

#include "config/TableStore.h"

namespace pb::tables {

struct WriteOptions {
    // libxlsxwriter's constant-memory mode writes inline strings instead of a shared-string table.
    bool inlineStrings = false;
};

// Writes beside the target and renames over it, so a failed build never leaves half a workbook.
bool WriteWorkbook(const pb::config::TableStore& store, const std::filesystem::path& file, std::string& error,
                   const WriteOptions& options = {});

}  // namespace pb::tables
