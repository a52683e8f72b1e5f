/*
 * Checks how GameData draws amounts from the config tables, credits them to the player record and
 * reports progress. The fixture swaps in two seams: a table loader that hands over a copy of its
 * own small tables, and a pushCoins that records its calls. A test calls Start(), sets fields of
 * the returned record directly, then draws or credits and looks at the record, the dirty flag and
 * the log. Changes to the fixture's tables must come before Start(); after that only the
 * dictionaries in StaticData count.
 */
#include "CoreFixture.h"
#include "core/Const.h"

namespace {
struct Push {
    int level;
    std::string key;
    float progress;
};

class AmountTest : public CoreTest {
protected:
    // The base SetUp has to run first: it resets CoreImports and the singletons, which would wipe
    // the seams installed below.
    void SetUp() override {
        CoreTest::SetUp();
        CoreImports::Get().pushCoins = [this](int level, const std::string& key, float progress) {
            pushes.push_back({level, key, progress});
        };
        StaticData::Instance().tableLoader = [this](ConfigTables& t, std::string&) {
            t = tables;
            return true;
        };
        // Bands that join without gaps, paying amounts that tell them apart.
        tables.hbDic = {{1, {1, 0, 50, 0.3f, 0.5f}}, {2, {2, 50, 100, 5, 6}}, {3, {3, 100, 200, 10, 11}}};
        // Line 1: steps beginning above 0, 60 and 90 percent; line 2 one step.
        tables.hbFillDic[1] = {{1, {1, 1, 1, 0, 1, 2}}, {2, {2, 1, 2, 60, 3, 4}}, {3, {3, 1, 3, 90, 0, 0}}};
        tables.hbFillDic[2] = {{1, {4, 2, 1, 0, 0.5f, 0.5f}}};
        tables.unlockDic[1] = UnlockLevelConfig{1, 0.3f, 10, 0, "", 0, "line1key"};
        tables.unlockDic[2] = UnlockLevelConfig{2, 0.5f, 20, 0, "", 0, "line2key"};
    }

    ConfigTables tables;
    std::vector<Push> pushes;
};
}  // namespace

TEST_F(AmountTest, AmountComesFromTheBandOfTheBalance) {
    struct Case {
        float hB;
        int cursor;
        int wantCursor;
        float lo, hi;
    };
    // A band's upper end belongs to the next band: 49.99 pays from band 1, 50 from band 2. One
    // draw can pass several bands, as 150 takes the cursor from 1 to 3.
    const Case cases[] = {
        {0, 1, 1, 0.3f, 0.5f},  {49.99f, 1, 1, 0.3f, 0.5f}, {50, 1, 2, 5, 6}, {150, 1, 3, 10, 11},
        {150, 3, 3, 10, 11},    {200, 1, 3, 10, 11},     // at the last band's end: the last band pays, the cursor rests
                                                         // there
        {1e6f, 2, 3, 10, 11},   {10, 0, 1, 0.3f, 0.5f},  // a cursor outside the bands starts again from band 1
        {10, 9, 1, 0.3f, 0.5f},
    };
    auto& p = Start();
    for (const auto& c : cases) {
        // Amounts are random, so each case is drawn 20 times. The cursor is set again each time
        // because a draw moves it.
        for (int draw = 0; draw < 20; ++draw) {
            p.hB = c.hB;
            p.cashlHbIndex = c.cursor;
            float a = GameData::Instance().RanomHB();
            ASSERT_GE(a, c.lo) << c.hB;
            ASSERT_LE(a, c.hi) << c.hB;
            ASSERT_EQ(p.cashlHbIndex, c.wantCursor) << c.hB;
        }
    }
}

TEST_F(AmountTest, ABalanceBelowItsBandIsATableErrorAndCreditsNothing) {
    // The bands leave a gap from 10 to 20. A balance of 15 is past band 1, so the cursor moves to
    // 2, but it lies below that band's start and the draw returns -1.
    tables.hbDic = {{1, {1, 0, 10, 1, 1}}, {2, {2, 20, 30, 2, 2}}};
    auto& p = Start();
    auto& gd = GameData::Instance();
    // Saves first, so the Dirty check below shows that neither the draw nor the refused credit
    // marked the record.
    ASSERT_TRUE(gd.Flush());
    p.hB = 15;
    float a = gd.RanomHB();
    EXPECT_EQ(a, -1.f);
    EXPECT_EQ(p.cashlHbIndex, 2);
    EXPECT_TRUE(pb::log::Contains("table error: balance 15 lies below band 2", pb::log::Level::Error));
    gd.AddHB(a);
    EXPECT_EQ(p.hB, 15.f);
    EXPECT_FALSE(StaticData::Instance().Dirty());
    EXPECT_TRUE(pb::log::Contains("amount -1 not credited", pb::log::Level::Error));

    StaticData::Instance().hbDic.clear();
    EXPECT_EQ(gd.RanomHB(), -1.f);
    EXPECT_TRUE(pb::log::Contains("HbConfig has no bands"));
}

TEST_F(AmountTest, SmallBalanceRuleSwitchesAtSeventySixPointSixSix) {
    auto& p = Start();
    struct Case {
        float hB;
        float lo, hi;
    };
    // The small rule holds strictly below 76.66. At 76.66 the band of the balance pays, here band
    // 2 with 5 to 6.
    for (auto c : {Case{0, 0.8f, 1.2f}, Case{76.65f, 0.8f, 1.2f}, Case{76.66f, 5, 6}, Case{150, 10, 11}}) {
        for (int i = 0; i < 20; ++i) {
            p.hB = c.hB;
            float a = GameData::Instance().RandomSmallHB();
            ASSERT_GE(a, c.lo) << c.hB;
            ASSERT_LE(a, c.hi) << c.hB;
        }
    }
}

TEST_F(AmountTest, ProgressStepMovesOneStepPerDrawOnAStrictComparison) {
    struct Case {
        float fill;
        int step;
        int wantStep;
        float lo, hi;
    };
    // Step 2 begins above 60, so exactly 60 stays on step 1. At 95 both later steps are open, yet
    // a draw goes from 1 to 2 only and the next one from 2 to 3. Step 7 doesn't exist and falls
    // back to the last step, even at 10 percent.
    const Case cases[] = {
        {60, 1, 1, 1, 2},         {60.5f, 1, 2, 3, 4},
        {95, 1, 2, 3, 4},         {95, 2, 3, 0.01f, 0.01f},  // a step that gains 0 still gains 0.01
        {95, 3, 3, 0.01f, 0.01f}, {10, 7, 3, 0.01f, 0.01f},
    };
    auto& p = Start();
    for (const auto& c : cases) {
        p.hBFill = c.fill;
        p.progressIndex = c.step;
        // Clears the dirty flag, so the check at the end of the loop proves that the draw itself
        // sets it, even when the step stays the same.
        StaticData::Instance().Flush();
        float g = GameData::Instance().RandomHbFill();
        EXPECT_EQ(p.progressIndex, c.wantStep) << c.fill << " step " << c.step;
        EXPECT_GE(g, c.lo);
        EXPECT_LE(g, c.hi);
        EXPECT_TRUE(StaticData::Instance().Dirty());
    }
}

TEST_F(AmountTest, CreditingProgressStopsAtAHundredReportsAndRedrawsTheBar) {
    auto& p = Start();
    int bars = 0;
    auto cb = MakeEventCallback([&](const std::any&) { ++bars; });
    EventSystem::Register(Const::UpdateGamePanelBar, cb);
    p.levelindex = 12;
    p.hBFill = 99.5f;
    GameData::Instance().AddHBfill(2);
    EXPECT_EQ(p.hBFill, 100.f);
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(pushes[0].level, 12);
    EXPECT_EQ(pushes[0].key, "line1key");
    EXPECT_EQ(pushes[0].progress, 100.f);
    EXPECT_EQ(bars, 1);
    GameData::Instance().AddHBfill(-3);
    EXPECT_EQ(p.hBFill, 100.f);
    EXPECT_EQ(bars, 1);
}

TEST_F(AmountTest, APaidLineStartsTheNextAndTheLastLineRepeats) {
    auto& p = Start();
    auto& gd = GameData::Instance();
    struct Case {
        int line;
        int wantLine;
    };
    for (auto c : {Case{1, 2}, Case{2, 2}}) {
        p.cashFillIndex = c.line;
        p.progressIndex = 3;
        p.hBFill = 100;
        gd.SetCashSuccess(c.line);
        EXPECT_EQ(p.cashFillIndex, c.wantLine);
        EXPECT_EQ(p.progressIndex, 1);
        EXPECT_EQ(p.hBFill, 0.f);
        EXPECT_TRUE(p.isCashSuccess[static_cast<size_t>(c.line)]);
    }
    gd.SetCashSuccess(40);
    EXPECT_TRUE(pb::log::Contains("isCashSuccess has no entry 40"));
}

TEST_F(AmountTest, SmallWithdrawalsMatchTheAmountExactly) {
    auto& p = Start();
    auto& gd = GameData::Instance();
    // A count already at 0 must stay there when 0.5 is used, not turn negative.
    p.cash5 = 0;
    gd.UseCashNUms(0.30000001f);  // the same single-precision value as 0.3
    gd.UseCashNUms(0.4f);
    gd.UseCashNUms(0.5f);
    ASSERT_TRUE(gd.Flush());
    gd.UseCashNUms(0.6f);
    EXPECT_EQ(p.cash3, 9);
    EXPECT_EQ(p.cash4, 9);
    EXPECT_EQ(p.cash5, 0);
    EXPECT_TRUE(StaticData::Instance().Dirty());  // saves even when nothing matched
}

TEST_F(AmountTest, ALevelWinAwardIsOneWrite) {
    auto& p = Start();
    auto& gd = GameData::Instance();
    // Start() may have written already, so only writes after this point are counted.
    auto writes = pb::fs::WriteCount();
    // Both draws come before the credits, because a credit changes the balance or progress that
    // the next draw reads.
    float amount = gd.RanomHB();
    float gain = gd.RandomHbFill();
    gd.AddHB(amount);
    gd.AddHBfill(gain);
    gd.AddDayTaskNum(DayTaskType::PassLevelHB);
    gd.Flush();
    // The four changes only mark the record; Flush then writes them together.
    EXPECT_EQ(pb::fs::WriteCount(), writes + 1);
    EXPECT_EQ(p.hB, amount);
    EXPECT_EQ(p.hBFill, gain);
    ASSERT_EQ(pushes.size(), 1u);
}
