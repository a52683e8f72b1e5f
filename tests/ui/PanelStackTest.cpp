// The panel-stack framework: loading by type, push and pop with their animations.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "core/RunState.h"
#include "platform/Resources.h"
#include "ui/UIPanelManager.h"
#include "ui/UiLayout.h"

using namespace pb;

namespace {
// Pushes and pops panels on the UIPanelManager singleton and steps frames so that their animations
// can run. The outcome is read from the stack, from each panel's canvas group and Main scale, and
// from the captured log. SetUp registers the extra templates first, because a push creates its
// panel from the resource registered under that panel's path. The last two tests use the plain
// fixture, as they look at how the framework starts.
class StackTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Two more framework panels built like the main one.
        UiLayout::RegisterTemplate("UIPanel/TipPanel", "ui/UIPanel/MainPanel.json");
        // RedPanel gets no template on purpose: a later test needs a panel that has a path but no
        // resource.
        UiLayout::RegisterTemplate("UIPanel/ExitGamePanel", "ui/UIPanel/MainPanel.json");
    }
    UIPanelManager& P() { return UIPanelManager::Instance(); }
    // alpha must be exactly 1, so a panel in the middle of a fade does not count as shown. Scale
    // is left out: a panel just pushed is Shown while its Main is still at 0.
    static bool Shown(BasePanel* p) { return p->mCanvasGroup->alpha() == 1 && p->mCanvasGroup->blocksRaycasts; }
    static float MainScale(BasePanel* p) { return p->Main->localScale().x; }
};
}  // namespace

TEST_F(StackTest, PushAndPopAnimateAndCoverTheTop) {
    P().PushPanel(PanelType::MainPanel);
    BasePanel* main = P().GetPeekPanel();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->transform().parent(), P().mUIFrameCanvas);
    EXPECT_TRUE(Shown(main));
    EXPECT_EQ(MainScale(main), 0.f);
    EXPECT_EQ(main->transform().Find("BGMask")->localScale(), (Vector3{1.2f, 1.2f, 1.2f}));
    // Back-out: past 1 on the way, then settled at 1.
    float peak = 0;
    // 25 frames are about 0.42 s, enough for the opening to finish; peak records the overshoot on
    // the way.
    for (int i = 0; i < 25; ++i) {
        Frames(1);
        peak = std::max(peak, MainScale(main));
    }
    EXPECT_GT(peak, 1.01f);
    EXPECT_FLOAT_EQ(MainScale(main), 1.f);

    // Empties the log so that the next check sees only what the repeated push writes.
    pb::log::ClearCaptured();
    P().PushPanel(PanelType::MainPanel);  // already on top: nothing
    EXPECT_EQ(P().GetPanelStakc().size(), 1u);
    EXPECT_FALSE(pb::log::Contains("进入面板"));

    P().PushPanel(PanelType::TipPanel);
    BasePanel* tip = P().GetPeekPanel();
    // The log held no such line a moment ago, so this one comes from pushing TipPanel, although it
    // names MainPanel.
    EXPECT_TRUE(pb::log::Contains("进入面板:MainPanel"));
    Frames(25);
    EXPECT_FLOAT_EQ(MainScale(main), 0.f);
    EXPECT_FALSE(Shown(main));  // not the bottom panel: hidden when covered
    EXPECT_FLOAT_EQ(MainScale(tip), 1.f);

    P().PopPanel();
    // Input is switched off at once, before the closing animation has run, so a leaving panel
    // cannot be used.
    EXPECT_FALSE(tip->mCanvasGroup->interactable);
    Frames(25);
    EXPECT_FLOAT_EQ(MainScale(tip), 0.f);
    EXPECT_FLOAT_EQ(tip->mCanvasGroup->alpha(), 0.f);
    EXPECT_TRUE(Shown(main));
    EXPECT_FLOAT_EQ(MainScale(main), 1.f);
    EXPECT_TRUE(pb::log::Contains("退出面板:"));
    EXPECT_TRUE(pb::log::Contains("恢复面板:MainPanel"));
    EXPECT_EQ(P().GetPanelStakc().size(), 1u);
}

TEST_F(StackTest, BottomPanelRulesAndPeekHiding) {
    P().PushPanel(PanelType::MainPanel);
    BasePanel* main = P().GetPeekPanel();
    // The flag, not the place in the stack, makes a panel the bottom one: in the test above the
    // first panel was hidden when covered.
    main->IsBasePanel = true;
    Frames(25);
    // Covered, the bottom panel stays visible unless told to hide.
    P().PushPanel(PanelType::TipPanel);
    Frames(25);
    EXPECT_TRUE(Shown(main));
    P().PopPanel();
    Frames(25);
    // Popping the bottom panel asks to exit instead.
    P().PopPanel();
    // The stack grows from one to two instead of emptying: index 0 is the bottom, and the exit
    // panel now lies on top of it.
    ASSERT_EQ(P().GetPanelStakc().size(), 2u);
    EXPECT_EQ(P().GetPanelStakc()[0], main);
    EXPECT_EQ(P().GetPanelStakc()[1], P().GetBasePanel(PanelType::ExitGamePanel));

    // Without hiding the peek, the panel below keeps its place and look.
    BasePanel* exitPanel = P().GetPeekPanel();
    // With false the covered panel is neither hidden nor shrunk, even though exitPanel is not
    // flagged as the bottom one.
    P().PushPanel(PanelType::TipPanel, false);
    Frames(25);
    EXPECT_TRUE(Shown(exitPanel));
    EXPECT_FLOAT_EQ(MainScale(exitPanel), 1.f);
    // The panel on top must be the last sibling in order to draw over the others.
    EXPECT_EQ(P().GetPeekPanel()->transform().GetSiblingIndex(), P().mUIFrameCanvas->childCount() - 1);
}

TEST_F(StackTest, AQuickResumeIsNotUndoneByTheEarlierPause) {
    P().PushPanel(PanelType::MainPanel);
    BasePanel* main = P().GetPeekPanel();
    Frames(25);
    P().PushPanel(PanelType::TipPanel);
    Frames(5);
    P().PopPanel();  // resumes main while its pause is still running
    // Long enough for the interrupted pause to have finished, so a leftover step of it would have
    // hidden or shrunk main by now.
    Frames(30);
    EXPECT_TRUE(Shown(main));
    EXPECT_FLOAT_EQ(MainScale(main), 1.f);
}

TEST_F(StackTest, MissingPathsCanvasAndDestroyedPanels) {
    // Two different failures follow, a type without a path and a path without a resource. Both log
    // an error and leave the stack untouched.
    P().PushPanel(PanelType::GameWinPanel);
    EXPECT_TRUE(pb::log::Contains("没有该面板GameWinPanel路径", pb::log::Level::Error));
    EXPECT_TRUE(P().GetPanelStakc().empty());
    P().PushPanel(PanelType::RedPanel);  // a path without a resource
    EXPECT_TRUE(pb::log::Contains("resource not found: UIPanel/RedPanel", pb::log::Level::Error));
    EXPECT_TRUE(P().GetPanelStakc().empty());

    P().PushPanel(PanelType::MainPanel);
    P().PushPanel(PanelType::TipPanel);
    P().DestroyPanel(PanelType::TipPanel);
    EXPECT_TRUE(pb::log::Contains("UI框架_销毁面板:TipPanel"));
    // Destroying a panel takes it off the stack as well as out of the scene.
    EXPECT_EQ(P().GetPanelStakc().size(), 1u);
    Frames(2);
    P().PopPanel();  // reaches the live panel only
    // MainPanel is not flagged as the bottom panel here, so popping it empties the stack and no
    // exit panel is pushed.
    EXPECT_TRUE(P().GetPanelStakc().empty());
}

TEST_F(UiTest, NoCanvasTemplateIsAStartUpError) {
    // The reset must come before the first Instance() call, because creating the manager is what
    // looks for the canvas template.
    Resources::ResetForTests();
    UIPanelManager::Instance();
    EXPECT_TRUE(pb::log::Contains("UI框架启动异常....", pb::log::Level::Error));
}

TEST_F(UiTest, MUIRootStartsTheRunStateAndPushesTheMainPanel) {
    GameObject* go = engine().CreateObject("MUIRoot");
    go->AddComponent<MUIRoot>();
    // One frame lets the new component start, which is when it pushes the panel.
    Frames(1);
    EXPECT_NE(engine().FindObjectOfType<ListenGameRunState>(true), nullptr);
    ASSERT_NE(UIPanelManager::Instance().GetPeekPanel(), nullptr);
    EXPECT_EQ(UIPanelManager::Instance().GetBasePanel(PanelType::MainPanel), UIPanelManager::Instance().GetPeekPanel());
}
