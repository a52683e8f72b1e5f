#pragma once
// The table loader: reads the nine sheets of the configuration workbook "配置" into typed rows,
// checks them against what the game needs of them, and indexes them the way StaticData reads
// them. A bad workbook is refused whole, with one message per fault naming the file, sheet, row
// and column, so the game can refuse to start with a clear reason.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "config/ConfigRows.h"
#include "config/ConfigSchema.h"

namespace pb::xlsx {
struct Workbook;
struct Sheet;
}  // namespace pb::xlsx

namespace pb::config {

struct ConfigError {
    std::string file;
    std::string sheet;   // empty for faults of the whole file
    int row = 0;         // 1-based sheet row; 0 when the fault is not in one row
    std::string column;  // column name; empty when the fault is not in one column
    std::string message;

    std::string Text() const;
};

struct LoadResult {
    std::vector<ConfigError> errors;

    bool ok() const { return errors.empty(); }
    explicit operator bool() const { return ok(); }
    // Every error on its own line.
    std::string Message() const;
};

// One sheet's rows in sheet order, with the sheet row each came from.
template <class T>
class Sheet {
public:
    std::vector<T> elements;
    std::vector<int> sourceRows;  // parallel to elements; 0 for rows added in code

    // A row of another type is appended as an empty row, as the loader's sheet classes do.
    template <class U>
    void AddData(const U& row, int sourceRow = 0) {
        if constexpr (std::is_same_v<U, T>) elements.push_back(row);
        else elements.push_back(T{});
        sourceRows.resize(elements.size() - 1, 0);
        sourceRows.push_back(sourceRow);
    }
    int GetDataCount() const { return static_cast<int>(elements.size()); }
    // nullptr outside the list.
    const T* GetData(int index) const {
        return index >= 0 && static_cast<size_t>(index) < elements.size() ? &elements[static_cast<size_t>(index)]
                                                                          : nullptr;
    }
    // Rows carry no derived fields, so there is nothing to rebuild after loading.
    void OnAfterSerialized() {}
    int RowOf(size_t i) const { return i < sourceRows.size() ? sourceRows[i] : 0; }
    void Clear() {
        elements.clear();
        sourceRows.clear();
    }
};

using 配置_DayTaskConfig_Sheet = Sheet<DayTaskConfig>;
using 配置_DayTaskValues_Sheet = Sheet<DayTaskValues>;
using 配置_HbConfig_Sheet = Sheet<HbConfig>;
using 配置_HbFillConfig_Sheet = Sheet<HbFillConfig>;
using 配置_NewPeopleConfig_Sheet = Sheet<NewPeopleConfig>;
using 配置_OnlineConfig_Sheet = Sheet<OnlineConfig>;
using 配置_PinMoneyConfig_Sheet = Sheet<PinMoneyConfig>;
using 配置_PinMoneyKey_Sheet = Sheet<PinMoneyKey>;
using 配置_UnlockLevelConfig_Sheet = Sheet<UnlockLevelConfig>;

// Where the game looks for the workbook's file name.
inline constexpr std::string_view kWorkbookFileName = "配置.xlsx";

class TableStore {
public:
    // Reads, converts and checks; on failure the store keeps what it held before and every fault
    // is logged as an error.
    LoadResult Load(const std::filesystem::path& workbook);
    LoadResult LoadBytes(std::string_view bytes, std::string_view displayName);
    // From an already read workbook; validate=false only converts (tools that show bad data).
    LoadResult LoadWorkbook(const pb::xlsx::Workbook& book, std::string_view displayName, bool validate = true);
    // From the designers' CSV folder: one <Sheet>.csv per table.
    LoadResult LoadCsvFolder(const std::filesystem::path& dir, bool validate = true);

    template <class T>
    const std::vector<T>& GetList() const {
        return GetSheet<T>().elements;
    }
    // The first row whose first column equals key.
    template <class T>
    const T* Find(int key) const {
        for (const auto& r : GetList<T>())
            if (KeyOf(r) == key) return &r;
        return nullptr;
    }
    template <class T>
    std::optional<T> Get(int key) const {
        if (const T* r = Find<T>(key)) return *r;
        return std::nullopt;
    }
    // The rows of ids in the order given; absent ids are left out.
    template <class T>
    std::vector<T> GetListInId(const std::vector<int>& ids) const {
        std::vector<T> out;
        for (int id : ids)
            if (const T* r = Find<T>(id)) out.push_back(*r);
        return out;
    }

    template <class T>
    const Sheet<T>& GetSheet() const {
        return std::get<Sheet<T>>(sheets_);
    }
    template <class T>
    Sheet<T>& GetSheet() {
        return std::get<Sheet<T>>(sheets_);
    }
    // The file a table came from (the workbook, or its CSV), for messages.
    template <class T>
    const std::string& FileOf() const {
        return files_[kTableIndex<T>];
    }
    void SetFile(size_t table, std::string file) { files_[table] = std::move(file); }

    void Clear();

private:
    using Sheets = std::tuple<Sheet<DayTaskConfig>, Sheet<DayTaskValues>, Sheet<HbConfig>, Sheet<HbFillConfig>,
                              Sheet<NewPeopleConfig>, Sheet<OnlineConfig>, Sheet<PinMoneyConfig>, Sheet<PinMoneyKey>,
                              Sheet<UnlockLevelConfig>>;
    Sheets sheets_;
    std::array<std::string, kTableCount> files_;
};

// Fills store's sheets from read sheets (nullptr: the sheet is missing). Collects every fault.
LoadResult ConvertSheets(TableStore& store, const std::array<const pb::xlsx::Sheet*, kTableCount>& sheets);

// The checks of what the game needs of the values; appends to result.
void ValidateTables(const TableStore& store, LoadResult& result);

// StaticData's walk over the tables: OnlineConfig, DayTaskConfig, DayTaskValues, NewPeopleConfig,
// PinMoneyConfig, PinMoneyKey, HbFillConfig, UnlockLevelConfig, HbConfig, each in sheet order.
// Flat tables keep the first row of a key; a repeated inner key of a two-key table stops the
// walk and is returned as an error (and logged).
LoadResult IndexTables(const TableStore& store, ConfigTables& tables);

// Table rows as CSV records (header first), numbers in their shortest form.
template <class T>
std::vector<std::vector<std::string>> ToRecords(const Sheet<T>& sheet);
std::string FloatText(float v);
std::string FloatListText(const std::vector<float>& v);

// Loads bytes as a workbook and indexes the tables; an entry point for fuzzing. Never throws.
int FuzzWorkbook(const uint8_t* data, size_t size);

}  // namespace pb::config
