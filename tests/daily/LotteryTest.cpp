/*
 * Tests the weighted draw on its own and then the moving highlight that plays over a row of items.
 * Draw tests compare frequencies with weights and probe the exact boundaries. Highlight tests
 * subscribe to the shared mLunboingTrans property and record each item with its engine time, so
 * both order and timing can be checked. One property serves every run, which is why a new run has
 * to replace the one in progress.
 */
#include <map>

#include "DailyFixture.h"
#include "daily/Lottery.h"
#include "platform/Random.h"

using LotteryExtension::LotteryAni;

TEST(LotteryDraw, EachIdentifierWinsByItsWeight) {
    pb::random::Seed(99);
    const std::vector<std::pair<int32_t, int32_t>> weights{{7, 50}, {9, 0}, {3, 30}, {4, 20}};
    std::map<int32_t, int> wins;
    const int n = 20000;
    for (int i = 0; i < n; ++i) ++wins[Lottery::GetRewardID_Int(weights)];
    // Uses count because wins[9] would insert an entry. The other weights add up to 100, so 50
    // means a share of 0.50.
    EXPECT_EQ(wins.count(9), 0u);
    EXPECT_NEAR(wins[7] / double(n), 0.50, 0.02);
    EXPECT_NEAR(wins[3] / double(n), 0.30, 0.02);
    EXPECT_NEAR(wins[4] / double(n), 0.20, 0.02);
}

TEST(LotteryDraw, DrawBoundariesAndNothingToDraw) {
    // Running totals 0, 3, 5: a draw a lands on the first entry whose total passes it.
    const std::vector<WeightInfo> entries{{0, 1}, {3, 2}, {2, 3}};
    struct Case {
        int64_t a;
        int32_t id;
    };
    // Here the weight comes first and the identifier second. Draw 0 skips id 1, whose total 0 does
    // not pass it; draw 2 is under 3 and gives id 2; draw 3 is not, so it falls to id 3.
    for (auto c : {Case{0, 2}, Case{2, 2}, Case{3, 3}, Case{4, 3}}) EXPECT_EQ(Lottery::Pick(entries, c.a), c.id) << c.a;
    EXPECT_EQ(Lottery::GetRewardID_Int({}), 0);
    EXPECT_EQ(Lottery::GetRewardID_Int({{5, 0}, {6, 0}}), 0);
    // A negative weight counts as nothing: simply adding -4 and 1 would leave a total of -3 and no
    // winner.
    EXPECT_EQ(Lottery::GetRewardID_Int({{5, -4}, {6, 1}}), 6);
}

class HighlightTest : public DailyTest {
protected:
    void SetUp() override {
        DailyTest::SetUp();
        for (int i = 0; i < 5; ++i) items.push_back(&pb::NewObject("item" + std::to_string(i))->transform());
        // The null held before a run is not a step, so it is left out of seen.
        sub = LotteryAni::mLunboingTrans().Subscribe([this](pb::Transform* const& t) {
            if (t) seen.push_back({engine().time().time, t});
        });
    }
    void TearDown() override {
        // Disposed first, as the base teardown still writes to the property this lambda listens
        // to.
        sub.Dispose();
        DailyTest::TearDown();
    }
    LotteryAni::Items items;
    std::vector<std::pair<float, pb::Transform*>> seen;
    pb::Subscription sub;
};

TEST_F(HighlightTest, OrderRunGoesRoundThenStopsOnTheTarget) {
    // The step is 5 s / (2 turns x 5 items) = 0.5 s. Ten steps make the turns and three more reach
    // index 2, so the run ends at 13 x 0.5 = 6.5 s, later than the 5 s passed in.
    auto steps = LotteryAni::OrderSteps(items, items[2], 2, 5.f);  // step 0.5 s
    ASSERT_EQ(steps.size(), 13u);                                  // two full turns and three more
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_FLOAT_EQ(steps[i].first, 0.5f * float(i + 1));
        EXPECT_EQ(steps[i].second, items[i % 5]);
    }
    int done = 0;
    float doneAt = -1;
    LotteryAni::PlayOrderSkipAni(items, items[2], 2, 5.f, [&] { ++done, doneAt = engine().time().time; });
    Seconds(7.f);
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(doneAt, 6.5f, 0.05f);
    ASSERT_EQ(seen.size(), 13u);
    EXPECT_EQ(seen.back().second, items[2]);
    EXPECT_EQ(LotteryAni::mLunboingTrans().Value(), items[2]);
}

TEST_F(HighlightTest, RandomRunNeverRepeatsAndEndsOnTheTargetAtItsTime) {
    LotteryAni::Items two{items[0], items[1]};  // with two items an unguarded draw repeats at once
    int done = 0;
    // The target is not among the two items, so arriving on it is a change whichever item came
    // last. Steps are 2 s / 20 = 0.1 s apart, starting at 0.
    LotteryAni::PlayRandomSkip(two, items[4], 20, 2.f, [&] { ++done; });
    Seconds(1.95f);  // the last random step is at 1.9 s
    EXPECT_EQ(done, 0);
    // The property notifies only on a change: every one of the 20 steps was a new item.
    EXPECT_EQ(seen.size(), 20u);
    Seconds(0.1f);
    EXPECT_EQ(done, 1);
    ASSERT_EQ(seen.size(), 21u);
    EXPECT_EQ(seen.back().second, items[4]);
    EXPECT_NEAR(seen.back().first, 2.f, 0.05f);
}

TEST_F(HighlightTest, ANewRunReplacesTheOneGoing) {
    int first = 0, second = 0;
    LotteryAni::PlayOrderSkipAni(items, items[4], 1, 1.f, [&] { ++first; });
    Seconds(0.3f);
    LotteryAni::PlayRandomSkip(items, items[0], 3, 0.6f, [&] { ++second; });
    // Left alone, the first run would take 10 steps of 0.2 s and finish at 2.0 s. This wait
    // reaches 2.3 s, so its callback would have shown up.
    Seconds(2.f);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(LotteryAni::mLunboingTrans().Value(), items[0]);
}
