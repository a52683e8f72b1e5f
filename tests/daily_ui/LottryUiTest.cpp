#include <fmt/format.h>

#include "DailyUiFixture.h"

namespace {
class LottryUi : public DailyUiTest {
protected:
    LottryPanel* Wheel() { return Panel<LottryPanel>(); }
    // A spin by tap and video, through the turn and the prize.
    void Spin() {
        auto* p = Wheel();
        ASSERT_TRUE(Tap(p->turnBtn));
        Watch();
        EXPECT_FALSE(p->blocksRaycasts());
        // While the wheel turns no button takes a tap.
        EXPECT_FALSE(Tap(p->closeBtn));
        EXPECT_FALSE(Tap(p->turnBtn));
        Seconds(LottryPanel::kTurnSeconds + 0.1f);
        EXPECT_TRUE(p->blocksRaycasts());
        EXPECT_EQ(LottryPanel::SectorAt(p->transTurntableTrans->transform().localEulerAngles().z), p->selectNum);
        ClosePop();
    }
};
}  // namespace

// The art: the sector label at the pointer after each stop is the drawn sector's.
TEST_F(LottryUi, TheWheelStopsWithTheDrawnSectorUnderThePointer) {
    auto* p = Open<LottryPanel>();
    auto* wheel = &p->transTurntableTrans->transform();
    for (int s = 0; s < LottryPanel::kSectors; ++s) {
        SCOPED_TRACE(s);
        int done = 0;
        p->StartTurn(s, [&] { ++done; });
        Seconds(1.9f);
        EXPECT_EQ(done, 0);
        Seconds(0.2f);
        ASSERT_EQ(done, 1);
        // The label nearest the top of the wheel.
        int top = -1;
        float best = -1e9f;
        for (int k = 0; k < 8; ++k) {
            float y = wheel->Find("sector" + std::to_string(k))->position().y;
            if (y > best) best = y, top = k;
        }
        EXPECT_EQ(top, s);
    }
}

// Spins until none are left, a refill at noon after spins that morning, none at 13:00; the
// prizes reach the ledger through the red-envelope panel and the award pop-up.
TEST_F(LottryUi, SpinsUntilNoneAreLeftAndTheNoonRefill) {
    auto* p = Open<LottryPanel>();  // 10:00: the morning window
    EXPECT_EQ(p->trunTimes->text, "今日剩余次数:10/10");
    // A video not watched to its end costs nothing; the next tap replaces the request.
    ASSERT_TRUE(Tap(p->turnBtn));
    EXPECT_EQ(Rec().turnNum, 10);
    EXPECT_TRUE(p->blocksRaycasts());
    // One video, one spin, even when its answer comes twice.
    ASSERT_TRUE(Tap(p->turnBtn));
    auto again = pending;
    Watch();
    Seconds(LottryPanel::kTurnSeconds + 0.1f);
    ClosePop();
    again();
    EXPECT_EQ(Rec().turnNum, 9);
    EXPECT_TRUE(p->blocksRaycasts());
    for (int i = 0; i < 9; ++i) Spin();
    EXPECT_EQ(Rec().turnNum, 0);
    EXPECT_EQ(p->trunTimes->text, "今日剩余次数:0/10");
    EXPECT_EQ(Rec().turnTableNum, 10);
    EXPECT_FALSE(p->turnBtn->interactable);
    EXPECT_FALSE(Tap(p->turnBtn));
    p->Begin();
    EXPECT_FALSE(pending);
    EXPECT_EQ(Count("lottery_videou"), 10);
    // Every spin paid one prize: a red envelope, 2 tickets or 3 fragments.
    const int envelopes = static_cast<int>(hb.size());
    EXPECT_EQ(envelopes + Rec().skipPaper / 2 + Rec().phonePieces / 3, 10);
    for (auto& e : hb) EXPECT_EQ(e.second, "转盘");
    ASSERT_TRUE(Tap(p->closeBtn));

    pb::clock::Advance(2 * 3600);  // noon
    p = Open<LottryPanel>();
    EXPECT_EQ(Rec().turnNum, 10);
    Spin();
    ASSERT_TRUE(Tap(p->closeBtn));
    pb::clock::Advance(3600);  // 13:00: the noon window has refilled already
    p = Open<LottryPanel>();
    EXPECT_EQ(Rec().turnNum, 9);
}

// The wheel sign-in over eight days through the award pop-up: 5, 10, 5, 10, 5, 10 and 20
// fragments, then 5 again after the seventh day.
TEST_F(LottryUi, WheelSignInOverEightDaysGrantsTwentyOnTheSeventh) {
    const int32_t grants[] = {5, 10, 5, 10, 5, 10, 20, 5};
    int32_t total = 0;
    for (int day = 0; day < 8; ++day) {
        SCOPED_TRACE(day);
        if (day > 0) NextDay();
        auto* p = Open<LottryPanel>();
        ASSERT_TRUE(p->signBtn->interactable);
        ASSERT_TRUE(Tap(p->signBtn));
        EXPECT_EQ(Rec().phonePieces, total);  // nothing before the video
        auto again = pending;
        Watch();
        again();  // the same answer twice grants once
        total += grants[day];
        EXPECT_EQ(Rec().phonePieces, total);
        auto* pop = Panel<PopPanel>();
        ASSERT_TRUE(Shown(pop));
        EXPECT_EQ(pop->addPhoneNum->text, fmt::format("X{}", grants[day]));
        EXPECT_FALSE(Tap(p->closeBtn));  // the pop-up covers the wheel
        ClosePop();
        EXPECT_FALSE(p->signBtn->interactable);
        EXPECT_FALSE(Tap(p->signBtn));
        EXPECT_EQ(p->PiecesText->text, std::to_string(total) + "/100");
        ASSERT_TRUE(Tap(p->closeBtn));
    }
    EXPECT_EQ(total, 70);
    EXPECT_EQ(Count("lottery_sign_get"), 7);
}
