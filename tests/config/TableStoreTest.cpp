// Loading the tables: conversion of cells, the checks of what the game needs, and the
// indexing StaticData does.
#include <filesystem>

#include <gtest/gtest.h>

#include "config/Csv.h"
#include "config/TableStore.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "support/TempDir.h"

using namespace pb::config;
namespace stdfs = std::filesystem;

namespace {

const stdfs::path kShippedSources = stdfs::path(PAINTBOT_TEST_ASSETS) / "config" / "src";

// A copy of the shipped CSVs that a case can edit cell by cell.
class CsvCopy {
public:
    // The member dir_ is constructed before this body runs, so its path can already serve as the
    // target. Every CsvCopy edits its own files, which leaves kShippedSources as it was for the
    // next case.
    CsvCopy() { stdfs::copy(kShippedSources, dir_.path(), stdfs::copy_options::recursive); }
    const stdfs::path& path() const { return dir_.path(); }

    // A parse fault is only recorded here, because the ASSERT macros need a function that returns
    // void. The caller then goes on with whatever r holds.
    pb::csv::Records Read(const std::string& sheet) const {
        pb::csv::Records r;
        std::string error;
        EXPECT_TRUE(pb::csv::Parse(pb::fs::ReadFile(path() / (sheet + ".csv")).data, r, error)) << error;
        return r;
    }
    // A failed ASSERT leaves this function alone, not the test that called it, so the caller
    // carries on after the failure is recorded.
    void Write(const std::string& sheet, const pb::csv::Records& r) const {
        ASSERT_TRUE(pb::fs::WriteFileAtomic(path() / (sheet + ".csv"), pb::csv::Write(r)));
    }
    // row is the sheet row (header = 1).
    void Set(const std::string& sheet, int row, const std::string& column, const std::string& value) const {
        // The whole sheet is parsed, changed in one cell and written back, so the untouched cells
        // also pass through pb::csv::Parse and pb::csv::Write. The edits rely on that round trip
        // keeping every field, which the Csv test at the end checks.
        auto r = Read(sheet);
        auto& header = r.at(0);
        // For an unknown column std::find gives end(), which makes col equal to header.size(). The
        // assertion below then stops before the cell is touched and prints the column name.
        auto col = std::find(header.begin(), header.end(), column) - header.begin();
        ASSERT_LT(static_cast<size_t>(col), header.size()) << column;
        // Sheet rows count from 1 and include the header, so row 2, the first data row, is
        // r.at(1).
        r.at(static_cast<size_t>(row - 1)).at(static_cast<size_t>(col)) = value;
        Write(sheet, r);
    }

private:
    testing_support::TempDir dir_;
};

// Sheet, row and column must match exactly, while text may be just a part of the message. One
// matching error is enough, so an edit that also upsets another check doesn't fail its case.
bool HasError(const LoadResult& r, const std::string& sheet, int row, const std::string& column,
              const std::string& text) {
    for (const auto& e : r.errors)
        if (e.sheet == sheet && e.row == row && e.column == column && e.message.find(text) != std::string::npos)
            return true;
    return false;
}

}  // namespace

TEST(TableStore, ShippedSourcesLoadAndIndex) {
    TableStore store;
    auto r = store.LoadCsvFolder(kShippedSources);
    ASSERT_TRUE(r.ok()) << r.Message();
    ConfigTables t;
    ASSERT_TRUE(IndexTables(store, t).ok());
    EXPECT_EQ(t.oLDic.size(), 4u);
    EXPECT_EQ(t.dayTaskValuesDic.size(), 7u);
    EXPECT_EQ(t.newPeopleDic.size(), 28u);
    EXPECT_EQ(t.pinMoneyKeyDic.size(), 20u);
    // Both dictionaries go by line, hbFillDic with the steps of a line as its inner dictionary.
    // Equal sizes mean there are as many unlock rows as lines with steps.
    EXPECT_EQ(t.unlockDic.size(), t.hbFillDic.size());
    // The comparison can be exact because both sides are the single-precision value nearest to
    // 0.3. Against the double 0.3 it would fail.
    EXPECT_EQ(t.unlockDic.at(1).fillNum, 0.3f);
    EXPECT_EQ(t.hbDic.at(1).Min_a, 0.0f);
    // Float lists come from one comma-separated cell.
    EXPECT_EQ(t.pinMoneyKeyDic.at(1).SchduleInfo1.size(), 4u);
}

// Each case spoils one cell of a fresh copy, loads the folder and looks for the error that cell
// must cause. The place edited and the place reported can differ: a gap in a sequence belongs to
// no single row, so it comes back as row 0.
TEST(TableStore, EveryDataFaultNamesSheetRowAndColumn) {
    struct Case {
        std::string sheet;
        int row;
        std::string column, value;
        int wantRow;  // 0: a fault of the whole sheet
        std::string wantColumn, want;
    };
    // Rows are offset by the header: HbConfig row 4 holds Id 3, so writing 9 there yields "missing
    // 3" for the whole sheet. Likewise, moving NewPeopleConfig row 6 to stage 1 leaves stage 2
    // with 3 of its 4 tasks. The row numbers and neighbouring values come from the shipped CSVs,
    // so a change to those tables can call for new cases here.
    const Case cases[] = {
        {"HbConfig", 2, "Max_b", "abc", 2, "Max_b", "expected a number, found text \"abc\""},
        {"HbConfig", 2, "Max_a", "", 2, "Max_a", "empty"},
        {"HbConfig", 2, "Min_a", "0.5", 2, "Min_a", "must start at 0"},
        {"HbConfig", 3, "Min_a", "6", 3, "Min_a", "join without gaps"},
        {"HbConfig", 2, "Min_b", "3", 2, "Min_b", "above Max_b"},
        {"HbConfig", 4, "Id", "9", 0, "Id", "missing 3"},
        {"OnlineConfig", 2, "duration", "1.5", 2, "duration", "whole number"},
        {"OnlineConfig", 3, "Id", "1", 3, "Id", "repeated (first in row 2)"},
        {"OnlineConfig", 5, "Id", "5", 0, "Id", "missing 4"},
        {"OnlineConfig", 3, "duration", "100", 3, "duration", "not above threshold 1"},
        {"DayTaskConfig", 2, "Describe", "no comma here", 2, "Describe", "exactly one comma"},
        {"DayTaskConfig", 11, "Id", "25", 11, "Id", "below 20"},
        {"DayTaskConfig", 2, "AwardType", "Sleep", 2, "AwardType", "unknown task kind \"Sleep\""},
        {"DayTaskConfig", 4, "TargetNum", "99", 4, "TargetNum", "DayTaskValues row 1"},
        {"DayTaskValues", 8, "Id", "9", 0, "Id", "missing 7"},
        {"DayTaskValues", 2, "Vedio", "0", 2, "Vedio", "at least 1"},
        {"NewPeopleConfig", 2, "Days", "8", 2, "Days", "stage 8"},
        {"NewPeopleConfig", 6, "Days", "1", 0, "Days", "stage 2 has 3 tasks"},
        {"NewPeopleConfig", 5, "AwardType", "PassLevel", 5, "AwardType", "unknown task kind"},
        {"NewPeopleConfig", 29, "Id", "29", 29, "Id", "below 29"},
        {"NewPeopleConfig", 2, "Describe", "a,b,c", 2, "Describe", "exactly one comma"},
        {"HbFillConfig", 3, "levels", "1", 3, "levels", "step 1 of line 1 repeated (first in row 2)"},
        {"HbFillConfig", 3, "levels", "7", 0, "levels", "line 1 lacks step 2"},
        {"HbFillConfig", 2, "min_a", "50", 2, "min_a", "above max_a"},
        {"HbFillConfig", 4, "progressAlue", "10", 4, "progressAlue", "rising progress"},
        {"UnlockLevelConfig", 2, "fillNum", "0.35", 2, "fillNum", "0.3, 0.4 or 0.5"},
        {"UnlockLevelConfig", 31, "linesId", "40", 31, "linesId", "not 1 to 39"},
        {"UnlockLevelConfig", 31, "linesId", "1", 31, "linesId", "line 1 repeated"},
        {"UnlockLevelConfig", 2, "withDrawKey", "", 2, "withDrawKey", "needs a key"},
        {"PinMoneyKey", 2, "CashType", "10", 2, "CashType", "slot 10"},
        {"PinMoneyKey", 2, "SchduleInfo2", "0,50,1", 2, "SchduleInfo2", "needs four"},
        {"PinMoneyKey", 2, "SchduleInfo1", "0,50,x,2", 2, "SchduleInfo1", "numbers separated by commas"},
        {"PinMoneyKey", 2, "SchduleInfo1", "10,50,1,2", 2, "SchduleInfo1", "covers progress 0"},
        {"PinMoneyKey", 20, "IsTrueWithdraw", "1", 20, "IsTrueWithdraw", "last row of slot 1 must not be withdrawable"},
        {"PinMoneyKey", 21, "ID", "21", 21, "ID", "past the last key 20"},
        {"PinMoneyConfig", 3, "levels", "1", 3, "levels", "levels 1 of QuotaId 1 repeated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet + " row " + std::to_string(c.row) + " " + c.column + " = " + c.value);
        CsvCopy csv;
        csv.Set(c.sheet, c.row, c.column, c.value);
        TableStore store;
        auto r = store.LoadCsvFolder(csv.path());
        // A case that loads without error ends the whole test, and the cases after it don't run.
        ASSERT_FALSE(r.ok());
        EXPECT_TRUE(HasError(r, c.sheet, c.wantRow, c.wantColumn, c.want)) << r.Message();
        // In the cases that edit another sheet HbConfig itself is sound, yet its list must be
        // empty as well: one fault keeps out every sheet.
        EXPECT_TRUE(store.GetList<HbConfig>().empty());  // nothing half-loaded
    }
}

// Both faults are planted in the same folder and must both be reported, so the load can't stop at
// the first one.
TEST(TableStore, MissingSheetAndColumnAreReported) {
    CsvCopy csv;
    stdfs::remove(csv.path() / "OnlineConfig.csv");
    auto r = csv.Read("HbConfig");
    // Index 2 is the third header cell, Max_a. Its values stay in place under a name the schema
    // doesn't know.
    r[0][2] = "Maximum";
    csv.Write("HbConfig", r);
    TableStore store;
    auto res = store.LoadCsvFolder(csv.path());
    EXPECT_TRUE(HasError(res, "OnlineConfig", 0, "", "sheet missing")) << res.Message();
    EXPECT_TRUE(HasError(res, "HbConfig", 1, "Max_a", "column missing")) << res.Message();
    // The message names the file, sheet, row and column.
    for (const auto& e : res.errors)
        if (e.sheet == "HbConfig") {
            // Every HbConfig error has to carry this one text. The rows below the header therefore
            // add no errors of their own about the missing column, nor does the unknown name
            // Maximum.
            EXPECT_EQ(e.Text(),
                      (csv.path() / "HbConfig.csv").string() + ": sheet HbConfig, row 1, column Max_a: column missing");
        }
}

TEST(TableStore, AFailedLoadKeepsTheTablesItHadAndLogs) {
    TableStore store;
    ASSERT_TRUE(store.LoadCsvFolder(kShippedSources).ok());
    // The count is taken from the loaded store instead of being written out, so the test still
    // holds when the shipped bands change.
    auto bands = store.GetList<HbConfig>().size();
    // Cleared after the good load, so the log check below can match only what the failing load
    // wrote.
    pb::log::ClearCaptured();
    testing_support::TempDir dir;
    // The name is not ASCII, which checks that the path reaches the message as UTF-8.
    auto bad = dir.path() / "配置.xlsx";
    ASSERT_TRUE(pb::fs::WriteFileAtomic(bad, "not a zip at all"));
    auto r = store.Load(bad);
    EXPECT_FALSE(r.ok());
    EXPECT_NE(r.Message().find("配置.xlsx: not a workbook"), std::string::npos) << r.Message();
    EXPECT_TRUE(pb::log::Contains("not a workbook", pb::log::Level::Error));
    EXPECT_EQ(store.GetList<HbConfig>().size(), bands);
    // A file that doesn't exist must leave the tables as untouched as one with bad content.
    EXPECT_FALSE(store.Load(dir.path() / "absent.xlsx").ok());
    EXPECT_EQ(store.GetList<HbConfig>().size(), bands);
}

// Rows are added by hand here, without the checks of a load, so duplicates reach the lookups and
// IndexTables. OnlineConfig has five rows but four keys: 0 from the empty row, then 1, 2 and 3.
TEST(TableStore, LookupsAndIndexingFollowTheGame) {
    TableStore store;
    auto& online = store.GetSheet<OnlineConfig>();
    online.AddData(OnlineConfig{1, 60, 1, 0});
    online.AddData(OnlineConfig{2, 120, 1, 0});
    online.AddData(OnlineConfig{2, 999, 9, 9});
    online.AddData(OnlineConfig{3, 300, 1, 0});
    online.AddData(HbConfig{});  // a row of another type comes in empty
    EXPECT_EQ(online.GetDataCount(), 5);
    EXPECT_EQ(online.GetData(4)->Id, 0);
    EXPECT_EQ(online.GetData(5), nullptr);
    EXPECT_EQ(online.GetData(-1), nullptr);

    // The first row of a key wins, in the lookups and in the index.
    EXPECT_EQ(store.Get<OnlineConfig>(2)->duration, 120);
    EXPECT_FALSE(store.Get<OnlineConfig>(99).has_value());
    // The result follows the order of the ids asked for, not the sheet order, and an id without a
    // row is skipped: 3, 99, 1 gives rows 3 and 1.
    auto list = store.GetListInId<OnlineConfig>({3, 99, 1});
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Id, 3);
    EXPECT_EQ(list[1].Id, 1);

    auto& steps = store.GetSheet<HbFillConfig>();
    // The second argument is the sheet row, kept so that an error can name it; the 5 given further
    // down comes back in the reported fault.
    steps.AddData(HbFillConfig{1, 1, 1, 0, 5, 6, 0, 0}, 2);
    steps.AddData(HbFillConfig{2, 2, 1, 0, 5, 6, 0, 0}, 3);
    steps.AddData(HbFillConfig{3, 1, 2, 50, 1, 2, 0, 0}, 4);
    ConfigTables t;
    ASSERT_TRUE(IndexTables(store, t).ok());
    EXPECT_EQ(t.oLDic.at(2).duration, 120);
    EXPECT_EQ(t.oLDic.size(), 4u);  // keys 0, 1, 2, 3
    EXPECT_EQ(t.hbFillDic.size(), 2u);
    EXPECT_EQ(t.hbFillDic.at(1).size(), 2u);
    EXPECT_EQ(t.hbFillDic.at(1).at(2).progressAlue, 50.0f);

    // A repeated inner key is a reported fault, and the walk stops there.
    steps.AddData(HbFillConfig{4, 2, 1, 10, 1, 2, 0, 0}, 5);
    auto r = IndexTables(store, t);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(HasError(r, "HbFillConfig", 5, "levels", "levels 1 repeated within linesId 2")) << r.Message();
    EXPECT_TRUE(t.hbDic.empty());
}

TEST(Csv, ParsesQuotedFieldsAndWritesThemBack) {
    // One text covers a byte order mark, both line endings, a comma, doubled quotes and a line
    // break inside quotes, and an empty last field. The final newline must not add a record.
    const std::string text = "\xEF\xBB\xBFId,Describe\r\n1,\"a,b\"\n2,\"say \"\"hi\"\"\"\n3,\"two\nlines\"\n4,\n";
    pb::csv::Records r;
    std::string error;
    ASSERT_TRUE(pb::csv::Parse(text, r, error)) << error;
    const pb::csv::Records want = {
        {"Id", "Describe"}, {"1", "a,b"}, {"2", "say \"hi\""}, {"3", "two\nlines"}, {"4", ""}};
    EXPECT_EQ(r, want);
    // The round trip compares records, not text, so the writer is free to choose its own quoting
    // and line endings.
    pb::csv::Records back;
    ASSERT_TRUE(pb::csv::Parse(pb::csv::Write(r), back, error));
    EXPECT_EQ(back, want);
    // In turn: a quote never closed, a quote inside an unquoted field, and text after a closing
    // quote.
    for (const char* bad : {"a,\"open", "a,b\"c\"", "\"x\"y"}) {
        EXPECT_FALSE(pb::csv::Parse(bad, r, error)) << bad;
        EXPECT_NE(error.find("record 1"), std::string::npos) << error;
    }
}
