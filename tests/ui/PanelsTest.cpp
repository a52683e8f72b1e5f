// The loading, settings, exit and privacy panels and the switch, built from the shipped layouts.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/Resources.h"
#include "ui/ExitPanel.h"
#include "ui/LoginPanel.h"
#include "ui/SetPanel.h"
#include "ui/SwitchSlider_H.h"
#include "ui/UiImports.h"
#include "ui/YinSiPage.h"

using namespace pb;

namespace {
// Plays the loading, settings, exit and privacy panels as a user would, with taps at widget
// centres and stepped frames. Each test takes its panel from UIManager, and hooks in UiImports
// record requests for identifiers, ads and stored settings. FakeGameScreen takes the place of the
// game panel, so the loading test has something to open. Values in the player record have to be
// set before Show, since the settings panel reads them as it opens. The switch at the end is built
// from a small layout of its own.
class FakeGameScreen : public UIBase {};

class PanelsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        scene = BuildUiScene();
        ASSERT_TRUE(scene.ok()) << (scene.errors.empty() ? "" : scene.errors.front());
    }
    UIManager& M() { return UIManager::Instance(); }
    // The component's object must have a RectTransform, which is dereferenced unchecked. The tap
    // lands on the screen position, so the widget has to be active and reachable there.
    void TapWidget(Component* c) { Tap(ScreenCenterOf(*c->gameObject()->GetComponent<RectTransform>())); }
    // An unchecked cast that relies on the fixture running the engine with NullAudio, which keeps
    // lists of the played and stopped sounds.
    NullAudio& Audio() { return static_cast<NullAudio&>(engine().audio()); }
    UiSceneResult scene;
};
}  // namespace

TEST_F(PanelsTest, LoadingFillsInAHundredFramesThenOpensTheGameScreen) {
    GameObject* go = engine().CreateObject("GamePanel", M().normalRoot);
    auto* game = go->AddComponent<FakeGameScreen>();
    // Starts inactive so that activeSelf later proves that the loading panel opened it. It is
    // registered under the name by which it is looked up.
    go->SetActive(false);
    M().Register("GamePanel", game);

    auto* login = M().GetBase<LoginPanel>();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(M().currentNormalUI, login);
    // Each frame adds one percent: after frame 37 the text reads "37%". ASSERT ends the test at
    // the first wrong frame.
    for (int f = 1; f <= 99; ++f) {
        Frames(1);
        ASSERT_EQ(login->fillText->text, std::to_string(f) + "%") << "frame " << f;
    }
    EXPECT_NEAR(login->fillImage->fillAmount(), 0.99f, 1e-5);
    EXPECT_FALSE(go->activeSelf());
    // The hundredth frame does it all: the text changes to the finished message, with no "100%",
    // and the game screen replaces the loading panel.
    Frames(1);
    EXPECT_EQ(login->fillText->text, "加载完成");
    EXPECT_FLOAT_EQ(login->fillImage->fillAmount(), 1.f);
    EXPECT_TRUE(go->activeSelf());
    EXPECT_EQ(M().currentNormalUI, game);
    EXPECT_FALSE(login->gameObject()->activeSelf());
}

TEST_F(PanelsTest, SettingsStoreEachSwitchAndRestartTheMusic) {
    int idRequests = 0;
    // Answers at once but stores no identifier, so the success message is already logged when Show
    // returns.
    UiImports::Get().getAndroidID = [&](std::function<void()> ok) {
        ++idRequests;
        ok();
    };
    std::vector<std::pair<std::string, bool>> stored;
    // The previous hook is kept and called from the new one, so the record is still updated while
    // the calls are being listed. The checks on local.yx and local.shock depend on it.
    auto keep = UiImports::Get().setPanel;
    UiImports::Get().setPanel = [&](const std::string& k, bool on) {
        stored.emplace_back(k, on);
        keep(k, on);
    };
    UiImports::Get().local.yx = false;  // sound effects off in the record
    UiImports::Get().defaultNickname = [] { return std::string("游客"); };

    M().Show<SetPanel>();
    auto* set = M().GetBase<SetPanel>();
    EXPECT_EQ(idRequests, 1);  // no identifier yet: asked once
    EXPECT_TRUE(pb::log::Contains("获取成功"));
    EXPECT_EQ(set->wxname->text, "游客");
    EXPECT_FALSE(set->openyx->activeSelf());
    EXPECT_TRUE(set->closeyx->activeSelf());
    EXPECT_FALSE(set->yx->isOn());  // the switch follows the record
    Frames(1);

    TapWidget(set->yy);  // music off
    // Comparing the whole list also shows that opening the panel stopped nothing by itself.
    EXPECT_EQ(Audio().stopped, (std::vector<std::string>{"背景音乐"}));
    EXPECT_TRUE(set->closeyy->activeSelf());
    TapWidget(set->yy);  // and on again: played from the entry
    EXPECT_EQ(Audio().played.back(), "背景音乐");
    EXPECT_TRUE(set->openyy->activeSelf());
    TapWidget(set->yx);
    TapWidget(set->zd);
    // The stored keys differ from the field names: zd is stored as "Shock". YX goes to true
    // because it began as off. With four taps and four entries, setting the switches from the
    // record on opening stored nothing.
    EXPECT_EQ(stored,
              (std::vector<std::pair<std::string, bool>>{{"YY", false}, {"YY", true}, {"YX", true}, {"Shock", false}}));
    EXPECT_TRUE(UiImports::Get().local.yx);
    EXPECT_FALSE(UiImports::Get().local.shock);

    TapWidget(set->exitBtn);
    EXPECT_FALSE(set->gameObject()->activeSelf());
    // Set while the panel is closed, so the new text can only come from reading the record again
    // on the next Show.
    UiImports::Get().local.androidID = "a1b2";
    M().Show<SetPanel>();
    EXPECT_EQ(idRequests, 1);  // stored: not asked again
    EXPECT_EQ(set->androidID->text, "a1b2");
}

TEST_F(PanelsTest, ExitAsksForTheInterstitialStayHidesAndQuitEnds) {
    std::vector<std::string> ads;
    UiImports::Get().showIntAd = [&](const std::string& p) { ads.push_back(p); };
    M().Show<SetPanel>();
    Frames(1);
    TapWidget(M().GetBase<SetPanel>()->exitGame);
    auto* exitPanel = M().GetBase<ExitPanel>();
    EXPECT_TRUE(exitPanel->gameObject()->activeSelf());
    EXPECT_EQ(ads, (std::vector<std::string>{"exit_game"}));
    Frames(1);
    TapWidget(exitPanel->closeBtn);
    EXPECT_FALSE(exitPanel->gameObject()->activeSelf());
    EXPECT_FALSE(engine().quitRequested());
    M().Show<ExitPanel>();
    // The ad is requested on each opening, whether through the settings button or directly.
    EXPECT_EQ(ads.size(), 2u);
    TapWidget(exitPanel->sureBtn);
    EXPECT_TRUE(engine().quitRequested());
}

TEST_F(PanelsTest, PrivacyPageShowsEitherTextFromTheTop) {
    auto* page = M().GetBase<YinSiPage>();
    page->ShowText(ShowType::YSZC);
    EXPECT_EQ(page->text->text, "隐私政策");
    EXPECT_TRUE(page->yszcObj->activeSelf());
    EXPECT_FALSE(page->ysxyObj->activeSelf());
    Frames(2);
    auto agreement = Resources::LoadText("text/user_agreement.txt");
    auto policy = Resources::LoadText("text/privacy_policy.txt");
    ASSERT_TRUE(agreement && policy);
    // Both texts are filled in, including the one on the page that is hidden at the moment.
    EXPECT_EQ(page->textyszc->text, *policy);
    EXPECT_EQ(page->textysxy->text, *agreement);
    EXPECT_NE(policy->find("隐私政策"), std::string::npos);
    // A vertical position of 1 is the top of the scroll view and 0 the bottom.
    EXPECT_FLOAT_EQ(page->yszcObj->GetComponent<ScrollRect>()->verticalNormalizedPosition(), 1.f);

    page->ShowText(ShowType::YSXY);
    EXPECT_EQ(page->text->text, "用户协议");
    EXPECT_TRUE(page->ysxyObj->activeSelf());
    EXPECT_FALSE(page->yszcObj->activeSelf());
    // Moves away from the top first; otherwise the check after the second ShowText would hold even
    // without a reset.
    page->ysxyObj->GetComponent<ScrollRect>()->Scroll({0, 800});
    page->ShowText(ShowType::YSXY);
    Frames(3);
    EXPECT_FLOAT_EQ(page->ysxyObj->GetComponent<ScrollRect>()->verticalNormalizedPosition(), 1.f);
    TapWidget(page->CloseBtn);
    EXPECT_FALSE(page->gameObject()->activeSelf());
}

TEST_F(UiTest, SwitchSlidesBetweenItsPositions) {
    GameObject* canvas = MakeCanvas();
    // ClickBtn stretches over the whole 120 by 60 switch. Slider comes later and draws above it,
    // so its raycast is off to let taps through to the button.
    nlohmann::json doc = nlohmann::json::parse(R"({"class": "SwitchSlider_H", "root": {
        "name": "switch", "rect": {"size": [120, 60]}, "children": [
          {"name": "ClickBtn", "type": "button", "rect": {"anchor": "stretch"}},
          {"name": "Slider", "type": "image", "rect": {"size": [50, 50]}, "raycast": false}]}})");
    LayoutResult r = UiLayout::BuildJson(doc, "test.json", &canvas->transform());
    ASSERT_TRUE(r.ok());
    // A built layout is left inactive, so the switch has to be activated before it can be tapped.
    r.root->SetActive(true);
    auto* sw = r.root->GetComponent<SwitchSlider_H>();
    auto* slider = RectOf(sw->Slider);
    EXPECT_EQ(sw->mSwitch, SwitchSlider_H::Switch::ON);
    EXPECT_NEAR(slider->anchoredPosition().x, 35.52f, 1e-4);
    Tap(Screen({0, 0}));
    // 15 frames are 0.25 s, enough for the slide to reach its end.
    Frames(15);
    EXPECT_EQ(sw->mSwitch, SwitchSlider_H::Switch::OFF);
    // The two rest positions are not mirror images: 35.52 when on and -39.9 when off, a travel of
    // 75.42.
    EXPECT_NEAR(slider->anchoredPosition().x, -39.9f, 1e-4);
    EXPECT_TRUE(pb::log::Contains("关闭状态", pb::log::Level::Warn));
    Tap(Screen({0, 0}));
    Frames(15);
    EXPECT_EQ(sw->mSwitch, SwitchSlider_H::Switch::ON);
    EXPECT_NEAR(slider->anchoredPosition().x, 35.52f, 1e-4);
    EXPECT_TRUE(pb::log::Contains("打开状态", pb::log::Level::Warn));
}
