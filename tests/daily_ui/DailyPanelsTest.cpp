/*
 * Checks what InstallDailyPanels does to the UI: where the daily panels land, which notice
 * components it adds to the game and withdrawal panels, and how it fails when the UI roots are
 * absent. The DailyUiTest cases begin with one install already done by the fixture's StartGame, so
 * their own calls are repeats. Another case damages a layout document and expects the builder to
 * name the problem. The last case uses plain TEST and resets the shared game state itself, because
 * the fixture would build the roots it needs to be without.
 */
#include <nlohmann/json.hpp>

#include "DailyUiFixture.h"
#include "daily/RollInfo.h"
#include "platform/Resources.h"

namespace {
// Registers a bare UIBase under the given key, so that InstallDailyPanels can find it as it would
// the real panel. It is inactive until Show is called.
UIBase* FakePanel(const char* key) {
    auto* go = pb::NewObject(std::string(key) + "Stand-in", UIManager::Instance().popupRoot);
    go->AddComponent<pb::RectTransform>();
    go->SetActive(false);
    auto* ui = go->AddComponent<UIBase>();
    UIManager::Instance().Register(key, ui);
    return ui;
}
}  // namespace

TEST_F(DailyUiTest, PanelsRegisteredBeneathTheScenesPopUpsAndNoticesPlacedOnce) {
    auto& m = UIManager::Instance();
    for (const char* k : {"SignPanel", "DayTaskPanel", "LottryPanel"}) {
        ASSERT_NE(m.Find(k), nullptr) << k;
        EXPECT_EQ(m.Find(k)->type, UIType::PopUp);
        EXPECT_FALSE(m.Find(k)->gameObject()->activeSelf());
    }
    // The award pop-up draws above the wheel that opens it.
    EXPECT_LT(Panel<LottryPanel>()->transform().GetSiblingIndex(), Panel<PopPanel>()->transform().GetSiblingIndex());

    UIBase* cash = FakePanel("CashPanel");
    UIBase* game = FakePanel("GamePanel");
    // The fixture's install ran before these two panels were registered, so this call has to
    // notice them and add what they lack.
    ASSERT_TRUE(InstallDailyPanels().ok());
    ASSERT_TRUE(InstallDailyPanels().ok());  // again: nothing doubled
    EXPECT_EQ(cash->gameObject()->GetComponentsInChildren<RollInfo>(true).size(), 1u);
    EXPECT_EQ(game->gameObject()->GetComponentsInChildren<PaomaDeng>(true).size(), 1u);
    EXPECT_EQ(m.Find("SignPanel")->transform().parent(), Panel<PopPanel>()->transform().parent());

    // The marquee is written each time the game screen is shown.
    auto* marquee = game->gameObject()->GetComponentInChildren<PaomaDeng>(true);
    game->Show();
    Frames(1);
    ASSERT_NE(marquee->paoma, nullptr);
    const std::string first = marquee->paoma->text;
    // The wording changes between showings, so the colons are counted instead of comparing the
    // text.
    EXPECT_EQ(std::count(first.begin(), first.end(), ':'), 5) << first;
    game->gameObject()->SetActive(false);
    // No frame runs between this Show and the check below, so the new text has to be written
    // during Show itself.
    game->Show();
    EXPECT_NE(marquee->paoma->text, first);

    // The notice list on the withdrawal panel starts with its fifth line highlighted.
    auto* roll = cash->gameObject()->GetComponentInChildren<RollInfo>(true);
    cash->Show();
    Frames(1);
    ASSERT_EQ(roll->transform().childCount(), 7);
    for (int i = 0; i < 7; ++i) {
        auto* t = roll->transform().GetChild(i)->gameObject()->GetComponent<pb::Text>();
        EXPECT_FALSE(t->text.empty());
        // Comparing both sides also fails when a second line is highlighted, not just when the
        // fifth is not.
        EXPECT_EQ(t->color == roll->ShowColor, i == 4) << i;
    }
}

TEST_F(DailyUiTest, ALayoutThatLacksWhatItsPanelNeedsIsRefusedByName) {
    auto text = pb::Resources::LoadText("ui/SignPanel.json");
    ASSERT_TRUE(text);
    auto doc = nlohmann::json::parse(*text);
    // Drop the seventh day slot.
    auto& window = doc["root"]["children"][0];
    // The loops hold references down to the slot list, so the erase changes doc itself. With
    // copies the layout would stay whole and the build would have nothing to refuse.
    for (auto& part : window["children"])
        if (part["name"] == "sign")
            for (auto& n : part["children"])
                if (n["name"] == "btnsSign") n["children"].erase(n["children"].size() - 1);
    pb::log::ClearCaptured();
    auto r = UiLayout::BuildJson(doc, "ui/SignPanel.json", nullptr);
    EXPECT_FALSE(r.ok());
    ASSERT_FALSE(r.errors.empty());
    EXPECT_NE(r.errors.front().find("ui/SignPanel.json"), std::string::npos);
    EXPECT_NE(r.errors.front().find("7 day slots"), std::string::npos) << r.errors.front();
}

TEST(DailyPanelsOrder, InstallingBeforeTheUiRootIsRefusedWithAReason) {
    testing_support::ResetGameWorld();
    pb::Engine engine;
    pb::log::ClearCaptured();
    auto r = InstallDailyPanels();
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("no layer roots"), std::string::npos);
    // A refused install must leave no panel registered.
    EXPECT_EQ(UIManager::Instance().Find("SignPanel"), nullptr);
    testing_support::ResetGameWorld();
}
