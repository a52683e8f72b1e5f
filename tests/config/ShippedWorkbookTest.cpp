// The workbook the build generates, the same tables in other writers' layouts, and the economy
// the shipped values make.
#include <gtest/gtest.h>

#include "RawXlsx.h"
#include "WorkbookWriter.h"
#include "config/Economy.h"
#include "config/TableStore.h"
#include "support/TempDir.h"

using namespace pb::config;
namespace stdfs = std::filesystem;

namespace {

const stdfs::path kSources = stdfs::path(PAINTBOT_TEST_ASSETS) / "config" / "src";

void ExpectSameTables(const TableStore& a, const TableStore& b) {
    ForEachTable([&]<class T>() {
        SCOPED_TRACE(std::string(Schema<T>::sheet));
        EXPECT_EQ(ToRecords(a.GetSheet<T>()), ToRecords(b.GetSheet<T>()));
    });
}

const TableStore& Sources() {
    static TableStore s = [] {
        TableStore t;
        auto r = t.LoadCsvFolder(kSources);
        EXPECT_TRUE(r.ok()) << r.Message();
        return t;
    }();
    return s;
}

}  // namespace

TEST(ShippedWorkbook, GeneratedWorkbookPassesAndMatchesTheSources) {
    TableStore built;
    auto r = built.Load(PAINTBOT_WORKBOOK_PATH);
    ASSERT_TRUE(r.ok()) << r.Message();
    ExpectSameTables(built, Sources());
    // The float columns hold exactly the single-precision values of the CSV texts.
    EXPECT_EQ(built.Get<UnlockLevelConfig>(11)->fillNum, 0.4f);
}

TEST(ShippedWorkbook, OtherWritersLayoutsReadTheSame) {
    testing_support::TempDir dir;
    struct Case {
        const char* name;
        rawxlsx::Layout layout;
    };
    const Case raw[] = {
        {"shared strings, references, relative targets", {}},
        {"inline strings, no references, prefixed, absolute targets", {false, true, true, "s:", "content"}},
    };
    for (const auto& c : raw) {
        SCOPED_TRACE(c.name);
        auto file = dir.path() / "raw.xlsx";
        rawxlsx::WriteZip(file, rawxlsx::FromStore(Sources(), c.layout));
        TableStore store;
        auto r = store.Load(file);
        ASSERT_TRUE(r.ok()) << r.Message();
        ExpectSameTables(store, Sources());
    }
    for (bool inlineStrings : {false, true}) {
        SCOPED_TRACE(inlineStrings ? "libxlsxwriter, inline strings" : "libxlsxwriter, shared strings");
        auto file = dir.path() / "lxw.xlsx";
        std::string error;
        ASSERT_TRUE(pb::tables::WriteWorkbook(Sources(), file, error, {inlineStrings})) << error;
        TableStore store;
        auto r = store.Load(file);
        ASSERT_TRUE(r.ok()) << r.Message();
        ExpectSameTables(store, Sources());
    }
}

// docs/ECONOMY.md states these figures; the tables must keep them.
TEST(ShippedWorkbook, EconomyKeepsItsDesign) {
    ConfigTables t;
    ASSERT_TRUE(IndexTables(Sources(), t).ok());
    auto styles = StandardStyles();
    auto casual = PredictEconomy(t, styles[0], {}, 200);
    auto plain = PredictEconomy(t, styles[1], {}, 200);
    auto eager = PredictEconomy(t, styles[2], {}, 200);
    // The first 0.3 yuan in roughly 10 to 15 levels, however the player treats the doubles.
    for (const auto* p : {&casual, &plain, &eager}) {
        SCOPED_TRACE(p->style);
        EXPECT_GE(p->levelsToFirstPayout.p10, 9);
        EXPECT_LE(p->levelsToFirstPayout.p90, 16);
        EXPECT_EQ(p->neverPaidShare, 0);
    }
    EXPECT_GE(casual.levelsToFirstPayout.median, 10);
    EXPECT_LE(casual.levelsToFirstPayout.median, 13);
    // Each later line takes longer than the one before.
    double prev = 0, prevGap = 0;
    for (size_t k = 0; k < 10; ++k) {
        double at = casual.levelsToLine[k];
        ASSERT_GT(at, 0) << "line " << k + 1;
        EXPECT_GT(at - prev, prevGap) << "line " << k + 1;
        prevGap = at - prev;
        prev = at;
    }
    // Real payouts stay small beside the balance the panels show.
    EXPECT_LE(casual.yuanPerHourFirstHour, 1.0);
    EXPECT_LT(casual.yuanPerHourFirstTenHours, casual.yuanPerHourFirstHour);
    EXPECT_GT(casual.balanceAfterOneHour, 30);
    EXPECT_LT(casual.balanceAfterOneHour, 76.66);  // the small-balance rule still holds after an hour
    EXPECT_GT(casual.hoursToBalance100, 2);
}
