/*
 * Loads the configuration tables from a workbook or a folder of CSV files, turns them back into
 * text records and builds the keyed maps the game rules read. Both sources are brought to the same
 * sheet form and meet in ConvertSheets, which fills typed rows by way of each type's Schema.
 * Loading works on a fresh store that replaces the current one only at the end, so a refused load
 * leaves the old tables in place. Faults are gathered in a LoadResult with file, sheet, row and
 * column. IndexTables is a separate step, run on a store that has been loaded.
 */
#include "config/TableStore.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <map>

#include <fmt/format.h>

#include "config/Csv.h"
#include "config/Workbook.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "util/UtilApi.h"

namespace pb::config {

// Leaves out the parts that aren't set; row 0 means no row. With all set it reads "a.xlsx: sheet
// S, row 3, column C: message".
std::string ConfigError::Text() const {
    std::string where = file;
    if (!sheet.empty()) where += fmt::format(": sheet {}", sheet);
    if (row > 0) where += fmt::format(", row {}", row);
    if (!column.empty()) where += fmt::format(", column {}", column);
    return where + ": " + message;
}

std::string LoadResult::Message() const {
    std::string s;
    for (const auto& e : errors) {
        if (!s.empty()) s += '\n';
        s += e.Text();
    }
    return s;
}

std::string FloatText(float v) { return numtext::Shortest(v); }

// Writes the form ToFloatList reads, with commas and no spaces. An empty list gives empty text,
// which is read back as an empty list.
std::string FloatListText(const std::vector<float>& v) {
    std::string s;
    for (size_t i = 0; i < v.size(); ++i) s += (i ? "," : "") + FloatText(v[i]);
    return s;
}

namespace {

constexpr size_t kMaxErrors = 200;

void Add(LoadResult& r, std::string file, std::string_view sheet, int row, std::string_view column,
         std::string message) {
    // The entry after the 200th is a note that the list was cut, and later faults are dropped, so
    // the list holds at most 201.
    if (r.errors.size() == kMaxErrors) {
        r.errors.push_back({std::move(file), std::string(sheet), 0, {}, "too many faults; the rest are not listed"});
        return;
    }
    if (r.errors.size() > kMaxErrors) return;
    r.errors.push_back({std::move(file), std::string(sheet), row, std::string(column), std::move(message)});
}

std::string Shown(const pb::xlsx::Cell& c) {
    // Quotes only the first 40 bytes, so a long cell can't swamp the message.
    std::string t = c.text.size() > 40 ? c.text.substr(0, 40) + "..." : c.text;
    return fmt::format("\"{}\"", t);
}

// Cell to field. nullptr and Empty mean the cell has no value.
bool ToInt(const pb::xlsx::Cell* c, int& out, std::string& why) {
    using pb::xlsx::CellKind;
    // out is written only on success, so a field that fails keeps the value it had.
    double v = 0;
    if (!c || c->kind == CellKind::Empty) {
        why = "empty; a whole number is needed";
        return false;
    }
    if (c->kind == CellKind::Error) {
        why = fmt::format("holds the spreadsheet error {}", c->text);
        return false;
    }
    // Text is accepted if it reads as a number, because cells that come from CSV have no other
    // kind than Text or Empty.
    if (c->kind == CellKind::Text) {
        auto d = numtext::ReadDouble(c->text);
        if (!d || !std::isfinite(*d)) {
            why = fmt::format("expected a whole number, found text {}", Shown(*c));
            return false;
        }
        v = *d;
    } else {
        v = c->number;
    }
    // 3.0 passes and 3.5 does not. A NaN would also fail here, as it is unequal to itself.
    if (v != std::floor(v)) {
        why = fmt::format("expected a whole number, found {}", c->text);
        return false;
    }
    // Must come before the cast, because converting a double outside the range of int is undefined
    // behaviour.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
        why = fmt::format("{} is out of range", c->text);
        return false;
    }
    out = static_cast<int>(v);
    return true;
}

// Decimal text straight to single precision, the precision the game keeps.
bool TextToFloat(std::string_view s, float& out) {
    // Going through double would round twice and could end on a neighbouring float.
    auto f = numtext::ReadFloat(s);
    if (!f || !std::isfinite(*f)) return false;
    out = *f;
    return true;
}

bool ToFloat(const pb::xlsx::Cell* c, float& out, std::string& why) {
    using pb::xlsx::CellKind;
    if (!c || c->kind == CellKind::Empty) {
        why = "empty; a number is needed";
        return false;
    }
    if (c->kind == CellKind::Error) {
        why = fmt::format("holds the spreadsheet error {}", c->text);
        return false;
    }
    // A Bool cell gives its stored number, since its text need not be numeric.
    if (c->kind == CellKind::Bool) {
        out = static_cast<float>(c->number);
        return true;
    }
    // Number cells are read from their text too, not from c->number, so that they get the same
    // single rounding as CSV text.
    if (!TextToFloat(c->text, out)) {
        why = c->kind == CellKind::Text ? fmt::format("expected a number, found text {}", Shown(*c))
                                        : fmt::format("{} does not fit a single-precision number", c->text);
        return false;
    }
    return true;
}

bool ToText(const pb::xlsx::Cell* c, std::string& out, std::string& why) {
    using pb::xlsx::CellKind;
    // A text field may be empty, unlike a number, so a missing cell is no fault here.
    if (!c || c->kind == CellKind::Empty) {
        out.clear();
        return true;
    }
    if (c->kind == CellKind::Error) {
        why = fmt::format("holds the spreadsheet error {}", c->text);
        return false;
    }
    if (c->kind == CellKind::Bool) {
        out.assign(c->number ? std::string_view("TRUE") : std::string_view("FALSE"));
        return true;
    }
    out = c->text;
    return true;
}

bool ToFloatList(const pb::xlsx::Cell* c, std::vector<float>& out, std::string& why) {
    using pb::xlsx::CellKind;
    out.clear();
    // No value means an empty list, not a fault.
    if (!c || c->kind == CellKind::Empty) return true;
    if (c->kind == CellKind::Error || c->kind == CellKind::Bool) {
        why = fmt::format("expected numbers separated by commas, found {}", c->text);
        return false;
    }
    std::string_view s = c->text;
    size_t i = 0;
    while (true) {
        // For "1.5,2" the first part is "1.5", then i moves to 4 and the rest, "2", ends the loop.
        // A comma at the end leaves one more, empty part to be read.
        size_t j = s.find(',', i);
        auto part = s.substr(i, j == std::string_view::npos ? std::string_view::npos : j - i);
        float f = 0;
        if (!TextToFloat(part, f)) {
            why = fmt::format("expected numbers separated by commas, found {}", Shown(*c));
            return false;
        }
        out.push_back(f);
        if (j == std::string_view::npos) break;
        i = j + 1;
    }
    return true;
}

// Fills one table from one sheet. Columns are matched by header name, so their order in the sheet
// is free and columns unknown to the Schema are ignored. Faults in cells are collected without
// stopping, so one load can report many of them.
template <class T>
void ConvertSheet(const pb::xlsx::Sheet* src, Sheet<T>& dst, const std::string& file, LoadResult& result) {
    dst.Clear();
    constexpr std::string_view name = Schema<T>::sheet;
    if (!src) {
        Add(result, file, name, 0, {}, "sheet missing");
        return;
    }
    // The first row that isn't blank is the header, wherever it stands.
    auto rows = src->rows.begin();
    while (rows != src->rows.end() && rows->Blank()) ++rows;
    if (rows == src->rows.end()) return;  // an empty sheet is an empty table
    const auto& header = *rows;
    std::map<std::string, uint32_t, std::less<>> byName;
    for (const auto& c : header.cells) {
        if (c.kind == pb::xlsx::CellKind::Empty) continue;
        std::string h(numtext::Trim(c.text));
        // emplace keeps the first column of a repeated name; the second is reported, even if the
        // Schema doesn't use that name.
        auto [it, fresh] = byName.emplace(h, c.col);
        if (!fresh)
            Add(result, file, name, static_cast<int>(header.number), h,
                fmt::format("column name in both {} and {}", pb::xlsx::ColumnName(it->second),
                            pb::xlsx::ColumnName(c.col)));
    }
    auto columns = Schema<T>::Columns();
    // at[k] is the sheet column that holds the Schema's column k.
    std::vector<uint32_t> at(columns.size());
    bool complete = true;
    // Goes through all the columns before giving up, so that each missing one is listed.
    for (size_t k = 0; k < columns.size(); ++k) {
        auto it = byName.find(columns[k].name);
        if (it == byName.end()) {
            Add(result, file, name, static_cast<int>(header.number), columns[k].name, "column missing");
            complete = false;
        } else {
            at[k] = it->second;
        }
    }
    // A missing column has left its entry in at as 0, and reading rows now would fill that field
    // from the wrong column.
    if (!complete) return;
    for (++rows; rows != src->rows.end(); ++rows) {
        if (rows->Blank()) continue;
        T row{};
        for (size_t k = 0; k < columns.size(); ++k) {
            const auto* cell = rows->At(at[k]);
            std::string why;
            // The type of the member pointer picks the converter at compile time. The last branch
            // takes what is left, the lists of floats.
            bool ok = std::visit(
                [&](auto member) {
                    using M = std::remove_reference_t<decltype(row.*member)>;
                    if constexpr (std::is_same_v<M, int>) return ToInt(cell, row.*member, why);
                    else if constexpr (std::is_same_v<M, float>) return ToFloat(cell, row.*member, why);
                    else if constexpr (std::is_same_v<M, std::string>) return ToText(cell, row.*member, why);
                    else return ToFloatList(cell, row.*member, why);
                },
                columns[k].member);
            if (!ok) Add(result, file, name, static_cast<int>(rows->number), columns[k].name, why);
        }
        // A row with a faulty cell is still added. It can reach the store only when the caller
        // turned validation off. The sheet's own row number goes with it, so later faults can
        // point to the source.
        dst.AddData(row, static_cast<int>(rows->number));
    }
}

// Gives CSV records the shape of a workbook sheet, so that both sources share ConvertSheet.
pb::xlsx::Sheet CsvToSheet(const pb::csv::Records& records, std::string name) {
    pb::xlsx::Sheet s;
    s.name = std::move(name);
    for (size_t i = 0; i < records.size(); ++i) {
        pb::xlsx::Row row;
        // Counts records, not lines of text: a quoted field with a line break in it makes the two
        // differ.
        row.number = static_cast<uint32_t>(i + 1);
        for (size_t k = 0; k < records[i].size(); ++k) {
            pb::xlsx::Cell c;
            c.col = static_cast<uint32_t>(k);
            c.text = records[i][k];
            // CSV has no cell types, so anything not empty is Text and the converters read numbers
            // out of it.
            c.kind = c.text.empty() ? pb::xlsx::CellKind::Empty : pb::xlsx::CellKind::Text;
            row.cells.push_back(std::move(c));
        }
        s.rows.push_back(std::move(row));
    }
    return s;
}

void LogErrors(const LoadResult& r) {
    for (const auto& e : r.errors) pb::log::Error("配置表错误: {}", e.Text());
}

}  // namespace

// sheets must be in the order of ForEachTable, since i is the only link between a sheet and its
// type. A null entry is reported as a missing sheet.
LoadResult ConvertSheets(TableStore& store, const std::array<const pb::xlsx::Sheet*, kTableCount>& sheets) {
    LoadResult result;
    size_t i = 0;
    ForEachTable([&]<class T>() {
        ConvertSheet<T>(sheets[i], store.GetSheet<T>(), store.FileOf<T>(), result);
        ++i;
    });
    return result;
}

// Empties the rows only; the file names in files_ stay.
void TableStore::Clear() {
    ForEachTable([&]<class T>() { GetSheet<T>().Clear(); });
}

LoadResult TableStore::LoadWorkbook(const pb::xlsx::Workbook& book, std::string_view displayName, bool validate) {
    TableStore fresh;
    std::array<const pb::xlsx::Sheet*, kTableCount> sheets{};
    size_t i = 0;
    ForEachTable([&]<class T>() {
        // Set before the conversion, which takes the file names for its messages from the store.
        fresh.files_[i] = std::string(displayName);
        sheets[i++] = book.Find(Schema<T>::sheet);
    });
    LoadResult result = ConvertSheets(fresh, sheets);
    // Checked only after a conversion without faults, because a faulty cell leaves a default value
    // that would raise misleading follow-on errors.
    if (validate && result.ok()) ValidateTables(fresh, result);
    // With validation off the new tables are taken even if they have faults, and the caller must
    // look at the result. Otherwise one fault keeps the old tables.
    if (result.ok() || !validate) *this = std::move(fresh);
    if (validate) LogErrors(result);
    return result;
}

LoadResult TableStore::LoadBytes(std::string_view bytes, std::string_view displayName) {
    pb::xlsx::Workbook book;
    std::string error;
    // Bytes that aren't a readable workbook end here with a single error, before the store is
    // touched.
    if (!pb::xlsx::ReadWorkbook(bytes, displayName, book, error)) {
        std::string prefix = std::string(displayName) + ": ";
        if (error.starts_with(prefix)) error.erase(0, prefix.size());  // the error names the file already
        LoadResult r;
        r.errors.push_back({std::string(displayName), {}, 0, {}, error});
        LogErrors(r);
        return r;
    }
    return LoadWorkbook(book, displayName);
}

LoadResult TableStore::Load(const std::filesystem::path& workbook) {
    // Uses the workbook reader's own size limit, so a file that is too large is refused before it
    // is parsed.
    auto file = pb::fs::ReadFile(workbook, pb::xlsx::Limits{}.maxFileBytes);
    if (!file.ok()) {
        LoadResult r;
        std::string why = file.status == pb::fs::ReadStatus::Missing    ? "file missing"
                          : file.status == pb::fs::ReadStatus::TooLarge ? "file too large; refused"
                                                                        : "cannot be read " + file.error;
        r.errors.push_back({workbook.string(), {}, 0, {}, why});
        LogErrors(r);
        return r;
    }
    return LoadBytes(file.data, workbook.string());
}

LoadResult TableStore::LoadCsvFolder(const std::filesystem::path& dir, bool validate) {
    TableStore fresh;
    LoadResult result;
    std::vector<pb::xlsx::Sheet> read;
    // sheets points into read, so read must not reallocate while it grows. At most one sheet is
    // added per table, so this capacity is enough.
    read.reserve(kTableCount);
    std::array<const pb::xlsx::Sheet*, kTableCount> sheets{};
    size_t i = 0;
    ForEachTable([&]<class T>() {
        auto path = dir / (std::string(Schema<T>::sheet) + ".csv");
        fresh.files_[i] = path.string();
        // 4u << 20 is 4 * 1048576 = 4194304 bytes, the 4 MB named in the message below.
        auto file = pb::fs::ReadFile(path, 4u << 20);
        pb::csv::Records records;
        std::string error;
        if (file.status == pb::fs::ReadStatus::Missing) {
            // ConvertSheet reports the missing sheet.
        } else if (!file.ok()) {
            Add(result, path.string(), Schema<T>::sheet, 0, {}, "cannot be read (or above 4 MB)");
        } else if (!pb::csv::Parse(file.data, records, error)) {
            Add(result, path.string(), Schema<T>::sheet, 0, {}, error);
        } else {
            read.push_back(CsvToSheet(records, std::string(Schema<T>::sheet)));
            sheets[i] = &read.back();
        }
        ++i;
    });
    // Stops on read and parse faults, even with validation off. Going on would report the same
    // files again as missing sheets, since their entries are null. Files that are really missing
    // are therefore listed only once the others can be read.
    if (!result.ok()) {
        if (validate) LogErrors(result);
        return result;
    }
    result = ConvertSheets(fresh, sheets);
    if (validate && result.ok()) ValidateTables(fresh, result);
    if (result.ok() || !validate) *this = std::move(fresh);
    if (validate) LogErrors(result);
    return result;
}

// Writes a header of column names and then one record per row, using the same Schema columns as
// ConvertSheet, so the names and their fields match on the way back in.
template <class T>
std::vector<std::vector<std::string>> ToRecords(const Sheet<T>& sheet) {
    std::vector<std::vector<std::string>> out;
    auto columns = Schema<T>::Columns();
    std::vector<std::string> header;
    for (const auto& c : columns) header.emplace_back(c.name);
    out.push_back(std::move(header));
    for (const auto& row : sheet.elements) {
        std::vector<std::string> rec;
        for (const auto& c : columns) {
            rec.push_back(std::visit(
                [&](auto member) -> std::string {
                    const auto& v = row.*member;
                    using M = std::remove_cvref_t<decltype(v)>;
                    if constexpr (std::is_same_v<M, int>) return std::to_string(v);
                    else if constexpr (std::is_same_v<M, float>) return FloatText(v);
                    else if constexpr (std::is_same_v<M, std::string>) return v;
                    else return FloatListText(v);
                },
                c.member));
        }
        out.push_back(std::move(rec));
    }
    return out;
}

// The template's body is in this source file, so other files can link only to the types
// instantiated here. A new table type needs its own line below.
#define PB_INSTANTIATE(T) template std::vector<std::vector<std::string>> ToRecords<T>(const Sheet<T>&);
PB_INSTANTIATE(DayTaskConfig)
PB_INSTANTIATE(DayTaskValues)
PB_INSTANTIATE(HbConfig)
PB_INSTANTIATE(HbFillConfig)
PB_INSTANTIATE(NewPeopleConfig)
PB_INSTANTIATE(OnlineConfig)
PB_INSTANTIATE(PinMoneyConfig)
PB_INSTANTIATE(PinMoneyKey)
PB_INSTANTIATE(UnlockLevelConfig)
#undef PB_INSTANTIATE

namespace {

template <class T, class Map>
void IndexFlat(const TableStore& store, Map& index) {
    // try_emplace keeps the first row of a repeated key and passes over later ones without an
    // error.
    for (const auto& row : store.GetList<T>()) index.try_emplace(KeyOf(row), row);
}

// Builds a map of maps, outer key first. The inner key may occur again under another outer key but
// not under the same one: a second row with outer 2 and inner 3 is reported with its sheet row and
// ends the indexing.
template <class T, class Map, class Outer, class Inner>
bool IndexTwoKeys(const TableStore& store, Map& index, Outer outer, Inner inner, std::string_view outerName,
                  std::string_view innerName, LoadResult& result) {
    const auto& sheet = store.GetSheet<T>();
    for (size_t i = 0; i < sheet.elements.size(); ++i) {
        const auto& row = sheet.elements[i];
        auto& lines = index[row.*outer];
        if (!lines.try_emplace(row.*inner, row).second) {
            Add(result, store.FileOf<T>(), Schema<T>::sheet, sheet.RowOf(i), innerName,
                fmt::format("{} {} repeated within {} {}; indexing stopped", innerName, row.*inner, outerName,
                            row.*outer));
            return false;
        }
    }
    return true;
}

}  // namespace

LoadResult IndexTables(const TableStore& store, ConfigTables& t) {
    LoadResult result;
    // Starts from empty maps, so nothing from an earlier call is left in t.
    t = ConfigTables{};
    IndexFlat<OnlineConfig>(store, t.oLDic);
    IndexFlat<DayTaskConfig>(store, t.dayTaskDic);
    IndexFlat<DayTaskValues>(store, t.dayTaskValuesDic);
    IndexFlat<NewPeopleConfig>(store, t.newPeopleDic);
    // From here the order matters: a repeated key stops the tables that follow. A repeat in this
    // one leaves the key, fill, unlock and band maps empty, while its own map keeps the rows
    // before the repeat.
    bool ok = IndexTwoKeys<PinMoneyConfig>(store, t.pinMoneyDic, &PinMoneyConfig::QuotaId, &PinMoneyConfig::levels,
                                           "QuotaId", "levels", result);
    if (ok) IndexFlat<PinMoneyKey>(store, t.pinMoneyKeyDic);
    ok = ok && IndexTwoKeys<HbFillConfig>(store, t.hbFillDic, &HbFillConfig::linesId, &HbFillConfig::levels, "linesId",
                                          "levels", result);
    // After a repeat in the fill table the band map stays empty, and PredictEconomy then returns
    // without simulating.
    if (ok) {
        IndexFlat<UnlockLevelConfig>(store, t.unlockDic);
        IndexFlat<HbConfig>(store, t.hbDic);
    }
    LogErrors(result);
    return result;
}

// Sends arbitrary bytes through loading and, if that succeeds, indexing. The name given is only
// for messages; no file is opened. The result is 0 whether or not the bytes were accepted.
int FuzzWorkbook(const uint8_t* data, size_t size) {
    TableStore store;
    auto r = store.LoadBytes(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xlsx");
    if (r.ok()) {
        ConfigTables tables;
        IndexTables(store, tables);
    }
    return 0;
}

}  // namespace pb::config
