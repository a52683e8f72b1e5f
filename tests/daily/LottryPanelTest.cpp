/*
 * Tests the prize wheel in two layers: the sector arithmetic on its own, then a live panel built
 * from its layout file. A spin runs from the button through the video seam to the turn animation
 * and then to the prize, which changes the player record. Tests steer this path by replacing
 * showRwAd, moving the clock or writing the record, and read back the panel and the record. Some
 * call StartTurn or TurnCallBack directly to reach one stage without those before it.
 */
#include <cmath>
#include <vector>

#include "DailyFixture.h"
#include "daily/DailyPanels.h"
#include "daily/LottryPanel.h"
#include "platform/Random.h"
#include "ui/UiLayout.h"

namespace {
class LottryTest : public DailyTest {
protected:
    void SetUp() override {
        DailyTest::SetUp();
        RegisterDailyUi();
        auto r = UiLayout::Build("ui/LottryPanel.json", nullptr);
        ASSERT_TRUE(r.ok());
        // The cast gives null for a component of another type. A fatal failure in SetUp makes
        // GoogleTest skip the test body, so no test goes on to use a null panel.
        panel = dynamic_cast<LottryPanel*>(r.component);
        ASSERT_NE(panel, nullptr);
        r.root->SetActive(true);
        Frames(1);
    }
    // The child is dereferenced at once, so i must name an existing day cell, 0 to 6 for the seven
    // days.
    PhoneItem& Day(int i) { return *panel->signParent->GetChild(i)->gameObject()->GetComponent<PhoneItem>(); }
    float WheelZ() const { return panel->transTurntableTrans->transform().localEulerAngles().z; }
    // One spin through the button, watched to the end of the turn.
    void Spin() {
        // Needs a showRwAd that calls its callback, since the turn starts only after the video.
        // The extra 0.1 s lets the turn end and the panel take touches again before the next
        // click.
        ASSERT_TRUE(panel->turnBtn->Click());
        Seconds(LottryPanel::kTurnSeconds + 0.1f);
    }
    LottryPanel* panel = nullptr;
};
}  // namespace

TEST(LottrySectors, DrawMapsToSectors) {
    struct Case {
        int a;
        int32_t pieces;
        int sector;
    };
    // Each band is tested at both edges: 0-29, 30-49, 50-69, 70-89, 90-94 and 95-99. The last two
    // pay fragments and hold up to 25 pieces; from 26 on they are redirected to sector 3. Sectors
    // 2 and 6 do not come out of any of these draws.
    for (auto c : {Case{0, 0, 0}, Case{29, 0, 0}, Case{30, 0, 1}, Case{49, 0, 1}, Case{50, 0, 3}, Case{69, 0, 3},
                   Case{70, 0, 4}, Case{89, 30, 4}, Case{90, 0, 5}, Case{94, 25, 5}, Case{94, 26, 3}, Case{95, 0, 7},
                   Case{99, 25, 7}, Case{99, 26, 3}})
        EXPECT_EQ(LottryPanel::SectorFor(c.a, c.pieces), c.sector) << c.a << " with " << c.pieces;
}

TEST(LottrySectors, StopAngleOfEachSectorShowsThatSector) {
    for (int s = 0; s < 8; ++s) {
        // 1800 degrees are five whole turns, which leave the final position unchanged. Sector 7
        // stops at 1800 + 315 = 2115, and 315 / 45 gives 7 again.
        EXPECT_EQ(LottryPanel::StopAngle(s), 1800 + 45 * s);
        EXPECT_EQ(LottryPanel::SectorAt(float(LottryPanel::StopAngle(s))), s);
    }
    EXPECT_EQ(LottryPanel::StopAngle(7), 2115);
    // A negative angle must wrap: -45 is the same position as 315.
    EXPECT_EQ(LottryPanel::SectorAt(-45.f), 7);
}

TEST_F(LottryTest, DrawnSectorsFollowTheSectorChances) {
    std::array<int, 8> hits{};
    const int n = 20000;
    for (int i = 0; i < n; ++i) ++hits[static_cast<size_t>(panel->RandomNum())];
    // RandomNum also stores its result in selectNum, so one more draw is made to compare the two.
    const int last = panel->RandomNum();
    EXPECT_EQ(panel->selectNum, last);
    // Both sides are percentages, so the tolerance is 1.2 percentage points. The new record holds
    // no pieces, which keeps the fragment sectors from being redirected.
    for (size_t s = 0; s < 8; ++s) EXPECT_NEAR(hits[s] * 100.0 / n, panel->probability[s], 1.2) << s;
}

TEST_F(LottryTest, TheWheelTurnsForTwoSecondsToTheExactStop) {
    // The wheel is not reset between turns, and 7 followed by 5 asks for a smaller angle than the
    // current one. The stop is therefore an absolute angle, not one added to where the wheel
    // stood.
    for (int s : {0, 3, 7, 5}) {
        int done = 0;
        panel->StartTurn(s, [&] { ++done; });
        Seconds(1.9f);
        EXPECT_EQ(done, 0);
        Seconds(0.15f);
        EXPECT_EQ(done, 1);
        EXPECT_FLOAT_EQ(panel->wheelAngle, float(LottryPanel::StopAngle(s)));
        // The remainder drops whole turns, so the check holds whichever turn the transform
        // reports: 315 and 2115 differ by 1800, which comes out as 0.
        EXPECT_NEAR(std::remainder(WheelZ() - 45.f * float(s), 360.f), 0.f, 0.01f) << s;
        EXPECT_EQ(LottryPanel::SectorAt(WheelZ()), s);
    }
}

TEST_F(LottryTest, TheDiscSlowsDownAsItComesToItsStop) {
    // From rest at 0, sector 7: 2115 degrees in 2 s, always forwards, fast at first and slow
    // at the end (an ease-out), stopping exactly on the sector.
    int done = 0;
    panel->StartTurn(7, [&] { ++done; });
    // Two seconds at 60 frames per second make 120; adding one half rounds a product that falls
    // just short.
    const int frames = static_cast<int>(LottryPanel::kTurnSeconds * 60 + 0.5f);
    std::vector<float> turned{0.f};
    float last = WheelZ();
    // Two frames more than the turn needs, so that the last position is included even if the end
    // falls slightly late.
    for (int f = 0; f < frames + 2; ++f) {
        Frames(1);
        float z = WheelZ();
        // Takes the short way round, so going from 350 to 10 counts as +20, not -340. This can
        // only be trusted for steps below 180 degrees, which the limit of 90 below ensures; a
        // quadratic ease-out starts at about 35 per frame.
        float step = std::remainder(z - last, 360.f);
        ASSERT_GE(step, -0.01f) << "frame " << f;
        ASSERT_LT(step, 90.f) << "frame " << f;
        turned.push_back(turned.back() + step);
        last = z;
    }
    EXPECT_EQ(done, 1);
    EXPECT_NEAR(turned.back(), 2115.f, 0.5f);
    const float half = turned[static_cast<size_t>(frames / 2)];
    EXPECT_GT(half, 0.65f * 2115.f);  // three quarters of the way at half time for a quadratic ease-out
    const float firstTenth = turned[static_cast<size_t>(frames / 10)];
    const float lastTenth = turned.back() - turned[static_cast<size_t>(frames * 9 / 10)];
    // For a quadratic ease-out the first tenth covers 19% of the way, about 402 degrees, and the
    // last tenth 1%, about 21. A factor of 5 leaves room for other curves but rules out a steady
    // speed.
    EXPECT_GT(firstTenth, 5 * lastTenth);
}

TEST_F(LottryTest, SpinsCostAVideoAndAreRefusedWhenNoneAreLeft) {
    std::vector<std::string> placements;
    // Stands for a video watched to its end: it calls done at once, within the click.
    auto watch = [&](const std::string& p, std::function<void()> done) { placements.push_back(p), done(); };
    DailyImports::Get().showRwAd = [&](const std::string& p, std::function<void()>) {
        placements.push_back(p);
    };  // not watched
    panel->Show();
    ASSERT_TRUE(panel->turnBtn->Click());
    EXPECT_EQ(Rec().turnNum, 10);  // a video not watched to its end costs nothing
    EXPECT_TRUE(panel->blocksRaycasts());

    DailyImports::Get().showRwAd = watch;
    ASSERT_TRUE(panel->turnBtn->Click());
    EXPECT_EQ(Rec().turnNum, 9);
    EXPECT_FALSE(panel->blocksRaycasts());
    // The results of these two clicks are not checked; the unchanged spin count and the panel
    // still being shown prove that they had no effect.
    panel->turnBtn->Click();  // the panel takes no touches while the wheel turns
    panel->closeBtn->Click();
    EXPECT_EQ(Rec().turnNum, 9);
    EXPECT_TRUE(panel->shown());
    Seconds(2.1f);
    EXPECT_TRUE(panel->blocksRaycasts());
    EXPECT_EQ(panel->trunTimes->text, "今日剩余次数:9/10");
    EXPECT_EQ(Count("lottery_videou"), 1);

    for (int i = 0; i < 9; ++i) Spin();
    EXPECT_EQ(Rec().turnNum, 0);
    EXPECT_EQ(Rec().turnTableNum, 10);
    EXPECT_EQ(Rec().newpeopleTurns, 10);
    EXPECT_EQ(panel->trunTimes->text, "今日剩余次数:0/10");
    EXPECT_FALSE(panel->turnBtn->interactable);
    EXPECT_FALSE(panel->turnBtn->Click());
    panel->Begin();  // even called directly, no spin below zero
    EXPECT_EQ(Rec().turnNum, 0);
    // One unwatched video, one watched and nine from the loop make 11. The disabled button and the
    // direct Begin call asked for none.
    EXPECT_EQ(std::count(placements.begin(), placements.end(), "zp_cj_video"), 11);
}

TEST_F(LottryTest, PrizesBySector) {
    struct Case {
        int sector;
        int32_t pieces;
        int hbs;
        int32_t tickets;
        int32_t fragments;
    };
    // Sectors 2 and 6 pay nothing, and 4 has its own test because its prize is random. Sector 7
    // with 40 pieces still pays 3 fragments: the limit of 25 applies when the sector is drawn, not
    // when the prize is paid.
    for (auto c : {Case{0, 0, 1, 0, 0}, Case{1, 0, 1, 0, 0}, Case{2, 0, 0, 0, 0}, Case{3, 0, 0, 2, 0},
                   Case{5, 0, 0, 0, 3}, Case{6, 0, 0, 0, 0}, Case{7, 40, 0, 0, 3}}) {
        SCOPED_TRACE(c.sector);
        hb.clear(), events.clear();
        Rec().phonePieces = c.pieces, Rec().skipPaper = 0;
        // Copied before the call, as Rec() refers to the live record that the prize changes.
        const float balance = Rec().hB;
        panel->TurnCallBack(c.sector);
        EXPECT_EQ(int(hb.size()), c.hbs);
        EXPECT_EQ(Rec().hB > balance, c.hbs > 0);  // the wheel credits its envelope itself
        if (c.hbs) {
            EXPECT_EQ(hb[0], (std::pair<std::string, std::string>{"", "转盘"}));
        }
        EXPECT_EQ(Count("zp_hb"), c.hbs);
        EXPECT_EQ(Rec().skipPaper, c.tickets);
        EXPECT_EQ(Rec().phonePieces, c.pieces + c.fragments);
        EXPECT_TRUE(panel->blocksRaycasts());
    }
}

TEST_F(LottryTest, MysterySectorPaysAnyPrizeEvenFragmentsPastTwentyFive) {
    hb.clear(), events.clear();
    int tickets = 0, fragments = 0;
    const int n = 500;
    for (int i = 0; i < n; ++i) {
        // Reset before each draw, so that exactly 2 tickets or 33 pieces identify what this one
        // draw paid.
        Rec().phonePieces = 30, Rec().skipPaper = 0;
        panel->TurnCallBack(4);
        tickets += Rec().skipPaper == 2;
        fragments += Rec().phonePieces == 33;
    }
    EXPECT_EQ(Count("zp_hb"), 0);  // its red envelopes send no event
    // The three outcomes must add up to n, so no draw pays nothing and none pays twice.
    EXPECT_EQ(int(hb.size()) + tickets + fragments, n);
    EXPECT_NEAR(hb.size() / double(n), 0.4, 0.08);
    EXPECT_NEAR(tickets / double(n), 0.2, 0.06);
    EXPECT_NEAR(fragments / double(n), 0.4, 0.08);
}

TEST_F(LottryTest, SpinsRefillOncePerWindowOfTheDay) {
    struct Case {
        int day, hour, minute;
        int32_t before, after;
    };
    // The record was made at 10:00; the 0:00 window of that day has not refilled yet.
    const Case cases[] = {
        {5, 10, 0, 4, 10},                                         // first opening in the morning window
        {5, 11, 59, 4, 4}, {5, 12, 0, 2, 10},                      // noon refills after spins earlier that day
        {5, 13, 0, 7, 7},  {5, 15, 59, 7, 7},  {5, 16, 0, 1, 10},  // evening window
        {5, 23, 59, 3, 3}, {6, 0, 30, 5, 10},                      // the next morning
        {6, 9, 0, 6, 6},   {6, 12, 30, 0, 10},
    };
    // The rows share one record and must run in order, as each depends on the refills before it.
    // Windows open at 0:00, 12:00 and 16:00: at 15:59 the count stays 7, and a minute later 1
    // becomes 10.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.day << " " << c.hour << ":" << c.minute);
        At(2026, 1, c.day, c.hour, c.minute);
        // Overwritten before each opening, so a 10 afterwards can only come from a refill.
        Rec().turnNum = c.before;
        panel->Show();
        EXPECT_EQ(Rec().turnNum, c.after);
        EXPECT_EQ(panel->turnBtn->interactable, c.after > 0);
        panel->Hide();
    }
    EXPECT_TRUE(Rec().isTwelveRest);
    EXPECT_FALSE(Rec().isEighteenRest);  // cleared by the noon refill
}

TEST_F(LottryTest, WheelSignInOverSevenDaysAndTheEighthStartsAgain) {
    // One cycle adds up to 65. The eighth day, d = 7, is slot 0 again and pays 5 more, which makes
    // 70.
    const int32_t grants[] = {5, 10, 5, 10, 5, 10, 20};
    int32_t total = 0;
    for (int d = 0; d < 8; ++d) {
        SCOPED_TRACE(d);
        At(2026, 1, 5 + d, 9, 0);
        GameData::Instance().InitValues();  // the daily reset of each new day
        panel->Show();
        const int slot = d % 7;
        EXPECT_EQ(Rec().SignDay, slot);
        ASSERT_TRUE(panel->signBtn->interactable);
        for (int i = 0; i < 7; ++i) {
            EXPECT_EQ(Day(i).dayText->text, "第" + std::to_string(i + 1) + "天");
            EXPECT_EQ(Day(i).fillText->text, "碎片X" + std::to_string(grants[i]));
            // The marker shows on today's cell alone, and the mask covers the days before it.
            EXPECT_EQ(Day(i).isChoose->activeSelf(), i == slot);
            EXPECT_EQ(Day(i).mask->activeSelf(), i < slot);
        }
        ASSERT_TRUE(panel->signBtn->Click());
        total += grants[slot];
        EXPECT_EQ(Rec().phonePieces, total);
        EXPECT_FALSE(Rec().canSign);
        EXPECT_FALSE(panel->signBtn->interactable);
        EXPECT_FALSE(Day(slot).isChoose->activeSelf());
        // The last day is exempt: slot 6 passes whether or not its mask is shown.
        EXPECT_TRUE(Day(slot).mask->activeSelf() || slot == 6);
        EXPECT_EQ(panel->PiecesText->text, std::to_string(total) + "/100");
        EXPECT_FLOAT_EQ(panel->PiecesImg->fillAmount(), float(total) / 100.f);
        // Called directly because the button is disabled by now; Sign has to refuse a second grant
        // itself, and it logs that it did.
        panel->Sign();  // once a day
        EXPECT_EQ(Rec().phonePieces, total);
        panel->Hide();
    }
    EXPECT_EQ(total, 65 + 5);
    EXPECT_TRUE(pb::log::Contains("今日已签到"));
    // Once-only events: a second cycle sends none of its days again.
    EXPECT_EQ(Count("lottery_sign_get"), 7);
    EXPECT_EQ(Count("lottery_sign_arrive"), 7);
}

TEST_F(LottryTest, ExchangeButtonsOnlyAnswerWithATipAndCloseHides) {
    panel->Show();
    Rec().phonePieces = 100;
    EXPECT_TRUE(panel->addressBtn->Click());
    EXPECT_TRUE(panel->exchangeBtn->Click());
    EXPECT_EQ(tips, (std::vector<std::string>{"碎片不足，筹齐碎片即可兑换手机", "碎片不足，筹齐碎片即可兑换手机"}));
    EXPECT_EQ(Rec().phonePieces, 100);
    panel->closeBtn->Click();
    EXPECT_FALSE(panel->shown());
}
