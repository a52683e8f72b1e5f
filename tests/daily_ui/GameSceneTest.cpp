#include "DailyUiFixture.h"
#include "daily/RollInfo.h"
#include "rewards/GamePanel.h"
#include "withdrawal/WithdrawalPanels.h"

// The daily panels in the game's own scene, installed as the wiring does right after the scene
// is built: the game screen's buttons open them, the marquee runs on the game screen and the
// withdrawal panel keeps its own notice list.
TEST_F(DailyUiTest, InTheGamesSceneTheGameScreenOpensThePanels) {
    engine_.reset();
    testing_support::ResetGameWorld();
    engine_ = std::make_unique<pb::Engine>();
    std::string err;
    ASSERT_TRUE(LoadGameTables(PAINTBOT_BUILD_WORKBOOK, err)) << err;
    StaticData::Instance().SetDataFolder(dataDir());
    StaticData::Instance().InitInfo();
    RegisterUiFramework();
    RegisterGameScreenComponents();
    withdrawal::RegisterComponents();
    auto scene = BuildUiScene("ui/game_scene.json");
    ASSERT_NE(scene.uiRoot, nullptr);
    ASSERT_TRUE(InstallDailyPanels().ok());
    auto& m = UIManager::Instance();
    m.Show("GamePanel");
    Frames(2);
    auto* game = Panel<GamePanel>();
    ASSERT_NE(game, nullptr);
    auto* marquee = game->gameObject()->GetComponentInChildren<PaomaDeng>();
    ASSERT_NE(marquee, nullptr);
    EXPECT_NE(marquee->paoma->text.find("恭喜ID:"), std::string::npos);

    for (auto [btn, cls] :
         {std::pair{game->signBtn, "SignPanel"}, {game->turnBtn, "LottryPanel"}, {game->dayTaskBtn, "DayTaskPanel"}}) {
        SCOPED_TRACE(cls);
        ASSERT_TRUE(Tap(btn));
        UIBase* p = m.Find(cls);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(Shown(p));
        p->Hide();
    }

    UIBase* cash = m.Find("CashPanel");
    ASSERT_NE(cash, nullptr);
    m.Show("CashPanel");
    Frames(2);
    EXPECT_EQ(cash->gameObject()->GetComponentsInChildren<RollInfo>(true).size(), 1u);
}
