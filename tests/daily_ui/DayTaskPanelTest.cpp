#include "DailyUiFixture.h"

namespace {
class TaskUi : public DailyUiTest {
protected:
    DayTaskPanel* Tasks() { return Panel<DayTaskPanel>(); }
    DayTaskItem* Item(const std::string& kind) {
        DayTaskItem* it = Tasks()->ItemOf(kind);
        EXPECT_NE(it, nullptr) << kind;
        return it;
    }
    // 'g' go, 'c' claim, 'd' claimed.
    static char State(DayTaskItem* it) {
        return On(it->gotBtn->gameObject())   ? 'd'
               : On(it->getBtn->gameObject()) ? 'c'
               : On(it->goBtn->gameObject())  ? 'g'
                                              : '?';
    }
    std::string Milestones() {
        std::string out;
        for (int k = 0; k < 6; ++k) out += On(Tasks()->Milestone(k)->gameObject()) ? '1' : '0';
        return out;
    }
};
}  // namespace

TEST(DayTaskFill, MilestoneBarFill) {
    struct Case {
        int32_t n;
        float fill;
    };
    for (auto c : {Case{0, 0.f}, Case{1, 0.16f}, Case{19, 0.34f}, Case{20, 0.20f}, Case{80, 0.8f}, Case{130, 1.3f}})
        EXPECT_NEAR(DayTaskPanel::FillFor(c.n), c.fill, 1e-5f) << c.n;
}

TEST_F(TaskUi, ListedTasksShowTheirProgress) {
    // Targets of the values row 1: Sign 1, Turn 5, Vedio 10, PassLevel 20, OnLine 30 minutes,
    // QuickHB 3, PassLevelHB 10, LevelHb 5.
    struct Case {
        const char* kind;
        int32_t PlayerInfo::*counter;
        int32_t value;
        const char* label;
        char state;
    };
    const Case cases[] = {
        {"Sign", &PlayerInfo::signNum, 0, "0/1", 'g'},
        {"Turn", &PlayerInfo::turnTableNum, 7, "5/5", 'c'},
        {"Vedio", &PlayerInfo::vedioNum, 9, "9/10", 'g'},
        {"PassLevel", &PlayerInfo::passLevelNum, 25, "25/20", 'c'},
        {"OnLine", &PlayerInfo::onLineNum, 1799, "29/30", 'g'},
        {"QuickHB", &PlayerInfo::QuickHBNum, 3, "3/3", 'c'},
        {"PassLevelHB", &PlayerInfo::PassLevelHB, 0, "0/10", 'g'},
        {"LevelHb", &PlayerInfo::LevelHb, 6, "6/5", 'c'},
    };
    for (const auto& c : cases) Rec().*c.counter = c.value;
    auto* p = Open<DayTaskPanel>();
    ASSERT_EQ(p->dayTaskItems.size(), 8u);  // rows 1 to 8; the two challenge rows are not listed
    EXPECT_EQ(p->content->transform().childCount(), 8);
    EXPECT_EQ(Item("Sign")->taskTxt->text, "完成签到1次");
    EXPECT_EQ(Item("PassLevel")->taskTxt->text, "通过20个关卡");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(Item(c.kind)->fillTxt->text, c.label);
        EXPECT_EQ(State(Item(c.kind)), c.state);
        EXPECT_FALSE(On(Item(c.kind)->mask));
    }
    EXPECT_NEAR(Item("Vedio")->fillimg->fillAmount(), 0.9f, 1e-5f);
    Rec().onLineNum = 1800;  // 30 minutes on the second
    p->UpdateUI();
    EXPECT_EQ(State(Item("OnLine")), 'c');
    EXPECT_EQ(Item("OnLine")->fillTxt->text, "30/30");
}

// A day of tasks: the sign-in task's go button leads to the sign-in, its claim pays a task red
// envelope and activity points, the claimed task sinks to the end, and milestones are collected
// one by one into the held amount; the next day the tasks start again and the total stays.
TEST_F(TaskUi, TasksClaimedAndMilestonesCollectedOverTwoDays) {
    auto* p = Open<DayTaskPanel>();
    EXPECT_EQ(p->moneyNum->text, "已有金额0元");
    EXPECT_EQ(Milestones(), "000000");
    ASSERT_TRUE(Tap(Item("Sign")->goBtn));
    auto* sign = Panel<SignPanel>();
    ASSERT_TRUE(Shown(sign));
    EXPECT_FALSE(Rec().isResumeGame);
    ASSERT_TRUE(Tap(sign->btnSign));
    Watch();
    ASSERT_TRUE(Tap(sign->closeBt));
    // The sign-in told the task panel to refresh.
    EXPECT_EQ(Item("Sign")->fillTxt->text, "1/1");
    ASSERT_EQ(State(Item("Sign")), 'c');

    hb.clear();
    DayTaskItem* signTask = Item("Sign");
    ASSERT_TRUE(Tap(signTask->getBtn));
    EXPECT_EQ(hb, (std::vector<std::pair<std::string, std::string>>{{"", "任务红包"}}));
    EXPECT_EQ(Rec().dayTaskNums, 2);
    EXPECT_TRUE(Rec().isComplete[1]);
    EXPECT_EQ(State(signTask), 'd');
    EXPECT_TRUE(On(signTask->mask));
    EXPECT_EQ(signTask->transform().GetSiblingIndex(), 7);  // sunk to the end
    signTask->GetAward();                                   // the consumed claim again
    EXPECT_EQ(Rec().dayTaskNums, 2);
    EXPECT_EQ(hb.size(), 1u);
    Item("Vedio")->GetAward();  // a task not yet done pays nothing however it is pressed
    EXPECT_EQ(Rec().dayTaskNums, 2);

    // The bar moves to the new total over half a second, then the first milestone shows.
    EXPECT_EQ(Milestones(), "000000");
    Seconds(0.6f);
    EXPECT_NEAR(p->fill->fillAmount(), 0.17f, 1e-4f);
    EXPECT_EQ(Milestones(), "100000");
    ASSERT_TRUE(Tap(p->Milestone(0)));
    EXPECT_FLOAT_EQ(Rec().dayCashMoney, 5.f);
    EXPECT_EQ(p->moneyNum->text, "已有金额5元");
    EXPECT_EQ(Milestones(), "000000");
    EXPECT_TRUE(p->effect->GetComponent<pb::ParticleEffect>()->isPlaying());
    p->CashBtnClick(0);  // collected once in the life of the record
    p->CashBtnClick(1);  // not reached
    EXPECT_FLOAT_EQ(Rec().dayCashMoney, 5.f);
    ASSERT_TRUE(Tap(p->cashBtn));
    EXPECT_EQ(tips.back(), DayTaskPanel::kCashTip);
    EXPECT_FLOAT_EQ(Rec().dayCashMoney, 5.f);

    // Plenty of tasks done at once: two milestones reached together, collected one by one.
    Rec().passLevelNum = 20, Rec().vedioNum = 10, Rec().LevelHb = 5, Rec().QuickHBNum = 3, Rec().PassLevelHB = 10;
    p->UpdateUI();
    for (const char* k : {"PassLevel", "Vedio", "LevelHb", "QuickHB", "PassLevelHB"})
        ASSERT_TRUE(Tap(Item(k)->getBtn)) << k;
    Seconds(0.6f);
    EXPECT_EQ(Rec().dayTaskNums, 2 + 3 + 3 + 2 + 2 + 3);
    EXPECT_EQ(Milestones(), "000000");  // 15: short of 20
    Rec().turnTableNum = 5;
    p->UpdateUI();
    ASSERT_TRUE(Tap(Item("Turn")->getBtn));
    Rec().onLineNum = 1800;
    p->UpdateUI();
    ASSERT_TRUE(Tap(Item("OnLine")->getBtn));
    Seconds(0.6f);
    EXPECT_EQ(Rec().dayTaskNums, 20);
    EXPECT_NEAR(p->fill->fillAmount(), 0.20f, 1e-4f);
    EXPECT_EQ(Milestones(), "010000");
    ASSERT_TRUE(Tap(p->Milestone(1)));
    EXPECT_EQ(p->moneyNum->text, "已有金额15元");
    ASSERT_TRUE(Tap(p->exitBtn));
    EXPECT_FALSE(Shown(p));
    EXPECT_TRUE(Rec().isResumeGame);

    NextDay();
    p = Open<DayTaskPanel>();
    for (DayTaskItem* it : p->dayTaskItems) EXPECT_EQ(State(it), 'g') << it->dayTaskConfig.AwardType;
    EXPECT_EQ(Rec().dayTaskNums, 20);
    EXPECT_EQ(p->moneyNum->text, "已有金额15元");
    EXPECT_EQ(Milestones(), "000000");
    Rec().dayTaskNums = 80;  // all reached later on: the collected ones stay collected
    p->UpdateCashInfo();
    EXPECT_EQ(Milestones(), "001111");
    for (int k = 2; k < 6; ++k) ASSERT_TRUE(Tap(p->Milestone(k)));
    EXPECT_EQ(p->moneyNum->text, "已有金额208.99元");
}

TEST_F(TaskUi, GoButtonsLeadToThePanelOfTheirTask) {
    Open<DayTaskPanel>();
    ASSERT_TRUE(Tap(Item("Turn")->goBtn));
    EXPECT_TRUE(Shown(Panel<LottryPanel>()));
    EXPECT_FALSE(Rec().isResumeGame);
    ASSERT_TRUE(Tap(Panel<LottryPanel>()->closeBtn));
    ASSERT_TRUE(Tap(Item("Vedio")->goBtn));  // back to the game to watch videos
    EXPECT_FALSE(Shown(Panel<DayTaskPanel>()));
    EXPECT_TRUE(Rec().isResumeGame);
}
