/*
 * Writes the tables of a TableStore into one .xlsx workbook through libxlsxwriter. WriteWorkbook
 * fills a temporary workbook beside the target, one WriteSheet call per table, and renames it over
 * the target once it has been closed without error. WriteSheet takes column names and member
 * pointers from Schema<T>, so header and cells share one order. After an error the remaining
 * sheets are skipped and the temporary file is removed.
 */
#include "WorkbookWriter.h"

#include <charconv>
#include <system_error>

#include <fmt/format.h>
#include <xlsxwriter.h>

namespace pb::tables {
namespace {

// The double whose shortest text is the float's, so the sheet shows 0.3 rather than 0.300000011920929.
double AsWritten(float f) {
    std::string s = pb::config::FloatText(f);
    // from_chars leaves d untouched when it cannot parse the text, so the plain widened value is
    // the fallback.
    double d = f;
    std::from_chars(s.data(), s.data() + s.size(), d);
    return d;
}

// Puts the header in row 0 and element i in row i + 1, and returns the first error it meets.
template <class T>
lxw_error WriteSheet(lxw_workbook* wb, const pb::config::Sheet<T>& sheet) {
    using namespace pb::config;
    std::string name(Schema<T>::sheet);
    lxw_worksheet* ws = workbook_add_worksheet(wb, name.c_str());
    if (!ws) return LXW_ERROR_MEMORY_MALLOC_FAILED;
    auto columns = Schema<T>::Columns();
    for (size_t k = 0; k < columns.size(); ++k) {
        std::string h(columns[k].name);
        if (auto e = worksheet_write_string(ws, 0, static_cast<lxw_col_t>(k), h.c_str(), nullptr)) return e;
    }
    // Rows must be written from top to bottom: constant-memory mode flushes a row as soon as a
    // later one begins.
    for (size_t i = 0; i < sheet.elements.size(); ++i) {
        const T& row = sheet.elements[i];
        auto r = static_cast<lxw_row_t>(i + 1);
        for (size_t k = 0; k < columns.size(); ++k) {
            auto c = static_cast<lxw_col_t>(k);
            // The column's variant holds a pointer to member; visit picks the cell type from that
            // member's type, and float lists take the last branch.
            lxw_error e = std::visit(
                [&](auto member) -> lxw_error {
                    const auto& v = row.*member;
                    using M = std::remove_cvref_t<decltype(v)>;
                    if constexpr (std::is_same_v<M, int>) {
                        return worksheet_write_number(ws, r, c, v, nullptr);
                    } else if constexpr (std::is_same_v<M, float>) {
                        return worksheet_write_number(ws, r, c, AsWritten(v), nullptr);
                    } else if constexpr (std::is_same_v<M, std::string>) {
                        // An empty text leaves the cell out altogether, as an empty list does
                        // below.
                        return v.empty() ? LXW_NO_ERROR : worksheet_write_string(ws, r, c, v.c_str(), nullptr);
                    } else {
                        std::string s = FloatListText(v);
                        return s.empty() ? LXW_NO_ERROR : worksheet_write_string(ws, r, c, s.c_str(), nullptr);
                    }
                },
                columns[k].member);
            if (e) return e;
        }
    }
    return LXW_NO_ERROR;
}

}  // namespace

bool WriteWorkbook(const pb::config::TableStore& store, const std::filesystem::path& file, std::string& error,
                   const WriteOptions& options) {
    auto tmp = file;
    // Staying in the same folder keeps the rename within one file system. "a.xlsx" is first
    // written as "a.xlsx.tmp.xlsx".
    tmp += ".tmp.xlsx";
    std::error_code ec;
    if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
    lxw_workbook_options opts{};
    opts.constant_memory = options.inlineStrings ? LXW_TRUE : LXW_FALSE;
    std::string tmpName = tmp.string();
    lxw_workbook* wb = workbook_new_opt(tmpName.c_str(), &opts);
    if (!wb) {
        error = fmt::format("{}: cannot create the workbook", file.string());
        return false;
    }
    lxw_error e = LXW_NO_ERROR;
    pb::config::ForEachTable([&]<class T>() {
        if (!e) e = WriteSheet(wb, store.GetSheet<T>());
    });
    lxw_error closed = workbook_close(wb);  // frees wb in every case
    // An earlier error is kept, since it lies closer to the cause than the one from closing.
    if (!e) e = closed;
    if (e) {
        std::filesystem::remove(tmp, ec);
        error = fmt::format("{}: writing failed: {}", file.string(), lxw_strerror(e));
        return false;
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        error = fmt::format("{}: cannot be replaced: {}", file.string(), ec.message());
        return false;
    }
    return true;
}

}  // namespace pb::tables
