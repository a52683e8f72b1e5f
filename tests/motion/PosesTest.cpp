// How widgets are drawn in motion: a panel's pop in and out, a button's press, the guide's clip.
#include <algorithm>

#include <gtest/gtest.h>

#include "platform/Engine.h"
#include "platform/UiWidgets.h"
#include "support/GameFixture.h"

using namespace pb;

namespace {
class Poses : public ::testing::Test {
protected:
    void SetUp() override { testing_support::ResetGameWorld(); }
    void TearDown() override { testing_support::ResetGameWorld(); }
    Engine& E() { return Engine::Get(); }
    float Now() { return E().time().time; }
    void Frames(int n) { E().RunFrames(n); }
};
}  // namespace

TEST_F(Poses, APanelPopsInPastItsSizeAndShrinksAwayWhenHidden) {
    GameObject* go = E().CreateObject("Panel");
    auto* m = go->AddComponent<PanelMotion>();
    Frames(1);
    m->NoteShown();
    float t0 = Now();
    EXPECT_NEAR(m->WindowPose(t0).scale, 0.6f, 1e-3);
    EXPECT_NEAR(m->BackdropAlpha(t0), 0, 1e-3);
    // Past 1 on the way (back-out), at rest at 1 after 0.25 s.
    float peak = 0;
    for (float t = 0; t <= PanelMotion::kIn; t += 0.01f) peak = std::max(peak, m->WindowPose(t0 + t).scale);
    EXPECT_GT(peak, 1.02f);
    EXPECT_LT(peak, 1.08f);
    EXPECT_TRUE(m->WindowPose(t0 + PanelMotion::kIn).identity());
    EXPECT_FLOAT_EQ(m->BackdropAlpha(t0 + 1), 1);
    // Shown again while open: it does not pop again.
    Frames(30);
    m->NoteShown();
    EXPECT_TRUE(m->WindowPose(Now()).identity());
    // Hidden: drawn for 0.15 s more, smaller and fading, then not at all.
    m->NoteHidden();
    float h0 = Now();
    EXPECT_TRUE(m->ClosingAt(h0 + 0.1f));
    EXPECT_LT(m->WindowPose(h0 + 0.1f).scale, 1);
    EXPECT_LT(m->WindowPose(h0 + 0.1f).alpha, 0.5f);
    EXPECT_FALSE(m->ClosingAt(h0 + PanelMotion::kOut + 0.01f));
}

TEST_F(Poses, AButtonShrinksWhileHeldAndSpringsBackWithAnOvershoot) {
    GameObject* go = E().CreateObject("Btn");
    auto* b = go->AddComponent<Button>();
    Frames(1);
    EXPECT_TRUE(b->PressPose(Now()).identity());
    b->NotePressed(true);
    float d = Now();
    EXPECT_TRUE(b->held());
    EXPECT_NEAR(b->PressPose(d + 0.04f).scale, 0.97f, 0.01f);
    EXPECT_NEAR(b->PressPose(d + 0.5f).scale, 0.94f, 1e-3);  // held down: stays down
    Frames(30);
    b->NotePressed(false);
    float u = Now();
    float peak = 0;
    for (float t = 0; t <= 0.18f; t += 0.005f) peak = std::max(peak, b->PressPose(u + t).scale);
    EXPECT_GT(peak, 1.0f);
    EXPECT_LT(peak, 1.02f);
    EXPECT_TRUE(b->PressPose(u + 0.2f).identity());
}

TEST_F(Poses, TheGuidesClipLoopsAFingerSwipeAndUnknownStatesHoldStill) {
    GameObject* go = E().CreateObject("Finger");
    auto* a = go->AddComponent<Animator>();
    Frames(1);
    a->Play("level1_guide");
    float t0 = Now();
    // It slides up by 180 pixels between touching down and lifting off, and loops every 1.6 s.
    float low = a->PoseAt(t0 + 0.1f).offset.y, high = a->PoseAt(t0 + 1.05f).offset.y;
    EXPECT_NEAR(high - low, 180, 1);
    EXPECT_EQ(a->PoseAt(t0 + 1.05f).offset.x, 0);
    EXPECT_NEAR(a->PoseAt(t0 + 1.05f + 1.6f).offset.y, high, 1e-2);
    a->Play("level2_guide");
    EXPECT_GT(a->PoseAt(Now() + 1.05f).offset.x, 50);  // across
    a->Play("Idle");
    EXPECT_TRUE(a->PoseAt(Now() + 0.3f).identity());
    EXPECT_EQ(a->played().size(), 3u);
}
