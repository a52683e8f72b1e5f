#pragma once
// Workbooks written by hand, part by part, zipped with minizip: the shapes other spreadsheet
// programs produce, which libxlsxwriter never writes.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "config/TableStore.h"

namespace rawxlsx {

using Parts = std::vector<std::pair<std::string, std::string>>;  // zip entry name, content

// stored = no compression.
void WriteZip(const std::filesystem::path& file, const Parts& parts, bool stored = false);

struct Layout {
    bool sharedStrings = true;  // else inline strings
    bool omitRefs = false;      // rows and cells without r
    bool absoluteTargets = false;
    std::string prefix = "";  // namespace prefix of the spreadsheet elements, e.g. "x:"
    std::string dir = "xl";   // folder of the workbook part
};

// The store's nine tables in another writer's layout.
Parts FromStore(const pb::config::TableStore& store, const Layout& layout);

std::string XmlEscape(const std::string& s);

}  // namespace rawxlsx
