#include "DailyUiFixture.h"

namespace {
class SignUi : public DailyUiTest {
protected:
    SignPanel* Sign() { return Panel<SignPanel>(); }
    // Slot states: 'c' claimable today, 'n' not yet, 's' signed.
    std::string Slots() {
        std::string out;
        for (size_t i = 0; i < 7; ++i) {
            SignItem* s = Sign()->Slot(i);
            out += On(s->gotBg) ? 's' : On(s->getBg) ? 'c' : On(s->nogetBg) ? 'n' : '?';
        }
        return out;
    }
    bool AnySlotTakesTaps() {
        for (size_t i = 0; i < 7; ++i)
            if (Sign()->Slot(i)->button()->interactable) return true;
        return false;
    }
    // The claimable mark and the claimed mark of on-line item k (0-based).
    std::string OnLine() {
        std::string out;
        for (OnLineItem* it : Sign()->lineItem)
            out += On(it->get) ? 'g' : On(it->claimable()) ? 'c' : On(it->lig1) ? '?' : '-';
        return out;
    }
};
}  // namespace

// Eight days: three signed, one missed, five more; the cycle of seven slots wraps after the
// seventh sign-in and the missed day costs nothing.
TEST_F(SignUi, ASignInADayForEightDaysWithAMissedDay) {
    const std::vector<bool> signs{true, true, true, false, true, true, true, true, true};
    int signed_ = 0;
    for (size_t day = 0; day < signs.size(); ++day) {
        SCOPED_TRACE(day);
        if (day > 0) NextDay();
        const int slot = signed_ % 7;
        EXPECT_EQ(Rec().indexSign, slot);
        Open<SignPanel>();
        std::string expect(7, 'n');
        for (int i = 0; i < slot; ++i) expect[static_cast<size_t>(i)] = 's';
        expect[static_cast<size_t>(slot)] = 'c';
        EXPECT_EQ(Slots(), expect);
        EXPECT_TRUE(Sign()->btnSign->interactable);
        EXPECT_EQ(Sign()->Slot(6)->dayText->text, "第7天 大礼包");  // the seventh slot keeps its own text
        EXPECT_EQ(Sign()->Slot(0)->dayText->text, "第1天");
        if (!signs[day]) continue;

        // The slot itself signs as well as the button; a second tap while the video waits
        // replaces the request, and only the watched video pays.
        ASSERT_TRUE(Tap(Sign()->Slot(static_cast<size_t>(slot))->button()));
        ASSERT_TRUE(Tap(Sign()->btnSign));
        EXPECT_EQ(Rec().indexSign, slot);
        EXPECT_TRUE(Rec().isDaySign);
        Watch();
        ++signed_;
        EXPECT_EQ(Rec().indexSign, slot + 1);
        EXPECT_FALSE(Rec().isDaySign);
        EXPECT_EQ(Rec().signNum, 1);
        ASSERT_FALSE(hb.empty());
        EXPECT_EQ(hb.back(), (std::pair<std::string, std::string>{"", "签到"}));
        // Signed: nothing takes a tap any more today; the next slot shows "not yet".
        EXPECT_FALSE(Sign()->btnSign->interactable);
        EXPECT_FALSE(AnySlotTakesTaps());
        EXPECT_FALSE(Tap(Sign()->btnSign));
        std::string after(7, 'n');
        for (int i = 0; i <= slot; ++i) after[static_cast<size_t>(i)] = 's';
        EXPECT_EQ(Slots(), after);
        ASSERT_TRUE(Tap(Sign()->closeBt));
        EXPECT_FALSE(Shown(Sign()));
    }
    EXPECT_EQ(signed_, 8);
    EXPECT_EQ(int(hb.size()), 8);
    EXPECT_EQ(Rec().indexSign, 1);  // the eighth sign-in took the first slot of the next cycle
    EXPECT_EQ(std::count(placements.begin(), placements.end(), "qd_video"), 16);
    // Once-only events: slot 0 was reached and taken twice, reported once.
    EXPECT_EQ(Count("daily_get"), 7);
    EXPECT_EQ(Count("daily_get", "0"), 1);
    EXPECT_EQ(Count("daily_arrive"), 7);
}

TEST_F(SignUi, AnswerThatComesTwiceSignsOnce) {
    Open<SignPanel>();
    ASSERT_TRUE(Tap(Sign()->btnSign));
    auto done = pending;
    Watch();
    done();  // the same answer again
    EXPECT_EQ(Rec().indexSign, 1);
    EXPECT_EQ(Rec().signNum, 1);
    EXPECT_EQ(hb.size(), 1u);
    Sign()->Sign();  // and no new request once signed
    EXPECT_FALSE(pending);
}

TEST_F(SignUi, OnLineRewardsComeWithTimeInTheGame) {
    // Thresholds of the shipped table: 3, 10, 20 and 30 minutes.
    auto* p = Open<SignPanel>();
    EXPECT_EQ(p->lineItem[1]->timeTF->text, "10分钟");
    EXPECT_FALSE(p->zaiBt->interactable);
    EXPECT_FALSE(Tap(p->zaiBt));
    p->GetOnlineBag();  // pressed some other way: refused with the tip, no video
    EXPECT_EQ(tips, std::vector<std::string>{SignPanel::kTooEarlyTip});
    EXPECT_FALSE(pending);
    EXPECT_EQ(OnLine(), "----");

    const int thresholds[] = {180, 600, 1200, 1800};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        Play(static_cast<float>(thresholds[k]) - Rec().onLineTime - 1.f);
        EXPECT_FALSE(p->zaiBt->interactable) << Rec().onLineTime;
        Play(1.f);  // exactly on the threshold counts
        EXPECT_FLOAT_EQ(Rec().onLineTime, float(thresholds[k]));
        Play(0.25f);
        EXPECT_TRUE(p->zaiBt->interactable);
        EXPECT_TRUE(p->zaiPulsing());
        EXPECT_EQ(Count("zx_ahcieve", std::to_string(thresholds[k] / 60)), 1);
        EXPECT_EQ(OnLine()[static_cast<size_t>(k)], 'c');
        ASSERT_TRUE(Tap(p->zaiBt));
        auto done = pending;
        Watch();
        done();  // a repeated answer pays nothing more
        EXPECT_EQ(Rec().getOL, k + 1);
        EXPECT_EQ(int(hb.size()), k + 1);
        EXPECT_EQ(hb.back().second, "在线红包");
        EXPECT_EQ(OnLine()[static_cast<size_t>(k)], 'g');
        if (k == 0) {
            // Between thresholds the bar fills: half way from 3 to 10 minutes.
            Play(390.f - Rec().onLineTime);
            EXPECT_NEAR(p->pre[0]->fillAmount(), 0.5f, 0.01f);
            EXPECT_FLOAT_EQ(p->pre[1]->fillAmount(), 0.f);
            EXPECT_FALSE(p->zaiBt->interactable);
            EXPECT_FLOAT_EQ(p->zaiBt->transform().localScale().x, 0.8f);
        }
    }
    EXPECT_EQ(OnLine(), "gggg");
    EXPECT_EQ(Count("zx_get"), 4);
    EXPECT_FALSE(p->zaiBt->interactable);
    Play(5.f);  // past the last threshold the repeat stops by itself
    EXPECT_FALSE(p->IsInvoking(SignPanel::kLogTime));
    EXPECT_FALSE(p->zaiBt->interactable);
    p->GetOnlineBag();  // nothing left today
    EXPECT_FALSE(pending);

    // The next day starts again from nothing.
    NextDay();
    p = Open<SignPanel>();
    EXPECT_EQ(Rec().getOL, 0);
    EXPECT_EQ(OnLine(), "----");
    EXPECT_TRUE(p->IsInvoking(SignPanel::kLogTime));
    ASSERT_TRUE(Tap(p->closeBt));
    EXPECT_FALSE(p->IsInvoking(SignPanel::kLogTime));  // hiding stops the once-a-second refresh
}

// Opened with every threshold passed (the once-a-second refresh does not run): the four rewards
// are claimed one after the other, the fourth too, without closing the panel.
TEST_F(SignUi, AllFourOnLineRewardsCanBeClaimedInOneOpening) {
    Rec().onLineTime = 1900.f;
    auto* p = Open<SignPanel>();
    ASSERT_FALSE(p->IsInvoking(SignPanel::kLogTime));
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        EXPECT_TRUE(p->zaiBt->interactable);
        ASSERT_TRUE(Tap(p->zaiBt));
        Watch();
        EXPECT_EQ(Rec().getOL, k + 1);
    }
    EXPECT_EQ(OnLine(), "gggg");
    EXPECT_FALSE(p->zaiBt->interactable);  // nothing left today
    EXPECT_FALSE(Tap(p->zaiBt));
}
