#pragma once
// Reading .xlsx workbooks (zip of XML parts) into plain cell grids. Only what the table loader
// needs: values, not styles or formulas. Every size is capped, so a hostile file is refused
// with a message instead of eating the memory.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pb::xlsx {

enum class CellKind { Empty, Number, Text, Bool, Error };

struct Cell {
    uint32_t col = 0;  // 0-based
    CellKind kind = CellKind::Empty;
    std::string text;   // number as written, decoded text, "1"/"0" for booleans, error code
    double number = 0;  // Number and Bool only
};

struct Row {
    uint32_t number = 0;      // 1-based sheet row
    std::vector<Cell> cells;  // ascending col, only cells that exist in the file

    const Cell* At(uint32_t col) const;
    bool Blank() const;  // no cell with a value
};

struct Sheet {
    std::string name;
    std::vector<Row> rows;  // ascending row number
};

struct Workbook {
    std::vector<Sheet> sheets;  // workbook order
    const Sheet* Find(std::string_view name) const;
};

struct Limits {
    size_t maxFileBytes = 16u << 20;   // the .xlsx itself
    size_t maxPartBytes = 8u << 20;    // one XML part, uncompressed
    size_t maxTotalBytes = 32u << 20;  // every part read, uncompressed
    size_t maxEntries = 4096;          // zip entries
    size_t maxCells = 1u << 20;        // cells with a value or an element, whole workbook
};

// "A1"-style column letters; 0-based, or -1 when the text has none or is past XFD.
int ColumnIndex(std::string_view ref, size_t* letters = nullptr);
std::string ColumnName(uint32_t col);

// Decodes the _xHHHH_ escapes spreadsheet files use for characters XML cannot carry.
std::string DecodeEscapes(std::string_view s);

// Both return false with a one-line message that names the file (and part, sheet, cell).
bool ReadWorkbook(std::string_view bytes, std::string_view displayName, Workbook& out, std::string& error,
                  const Limits& limits = {});
bool ReadWorkbookFile(const std::filesystem::path& path, Workbook& out, std::string& error, const Limits& limits = {});

}  // namespace pb::xlsx
