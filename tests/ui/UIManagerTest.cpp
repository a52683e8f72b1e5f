// The UI manager's bookkeeping, its root's registration rules, click sounds and conversions.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "ui/LoginPanel.h"
#include "ui/SetPanel.h"

using namespace pb;

namespace {
// Counts what the manager asks of it.
class ProbePanel : public UIBase {
public:
    int shows = 0, hides = 0, pauses = 0, resumes = 0, refreshes = 0;
    void Show() override {
        ++shows;
        UIBase::Show();
    }
    void Hide() override {
        ++hides;
        UIBase::Hide();
    }
    void OnPause() override { ++pauses; }
    void OnResume() override { ++resumes; }
    void Refresh() override { ++refreshes; }
};

class ManagerTest : public UiTest {
protected:
    ProbePanel* Panel(const std::string& key, UIType type) {
        GameObject* go = engine().CreateObject(key);
        auto* p = go->AddComponent<ProbePanel>();
        p->type = type;
        go->SetActive(false);
        EXPECT_TRUE(UIManager::Instance().Register(key, p));
        return p;
    }
    UIManager& M() { return UIManager::Instance(); }
};
}  // namespace

TEST_F(ManagerTest, PopUpsPauseTheNormalPanelUntilTheLastCloses) {
    ProbePanel* game = Panel("Game", UIType::Normal);
    ProbePanel* a = Panel("A", UIType::PopUp);
    ProbePanel* b = Panel("B", UIType::PopUp);
    M().Show("Game");
    EXPECT_EQ(M().currentNormalUI, game);
    EXPECT_EQ(game->refreshes, 1);
    M().Show("A");
    M().Show("B");
    EXPECT_EQ(game->pauses, 1);  // only the first pop-up pauses
    EXPECT_EQ(M().popUpList, (std::vector<UIBase*>{a, b}));
    a->Hide();
    EXPECT_EQ(game->resumes, 0);
    EXPECT_FALSE(a->gameObject()->activeSelf());
    b->Hide();
    EXPECT_EQ(game->resumes, 1);
    EXPECT_TRUE(M().popUpList.empty());

    // A pop-up shown again while open is listed once: one hide closes it and resumes.
    M().Show("A");
    M().Show("A");
    EXPECT_EQ(M().popUpList, (std::vector<UIBase*>{a}));
    EXPECT_EQ(a->shows, 3);
    a->Hide();
    EXPECT_TRUE(M().popUpList.empty());
    EXPECT_EQ(game->resumes, 2);
    EXPECT_EQ(game->pauses, 2);

    // A registered pop-up that shows itself is listed (and pauses) as if shown by class.
    b->Show();
    EXPECT_EQ(M().popUpList, (std::vector<UIBase*>{b}));
    EXPECT_EQ(game->pauses, 3);
    b->Hide();
    EXPECT_EQ(game->resumes, 3);
}

TEST_F(ManagerTest, NormalAndFixedPanels) {
    ProbePanel* game = Panel("Game", UIType::Normal);
    ProbePanel* other = Panel("Other", UIType::Normal);
    ProbePanel* fixed = Panel("Fixed", UIType::Fixed);
    M().Show("Game");
    M().Show("Game");  // hides and shows the current one again
    EXPECT_EQ(game->hides, 1);
    EXPECT_EQ(game->shows, 2);
    EXPECT_TRUE(game->gameObject()->activeSelf());
    M().Show("Other");
    EXPECT_EQ(M().currentNormalUI, other);
    EXPECT_FALSE(game->gameObject()->activeSelf());
    // Hiding a normal panel keeps it current; fixed panels change nothing.
    other->Hide();
    EXPECT_EQ(M().currentNormalUI, other);
    M().Show("Fixed");
    EXPECT_TRUE(fixed->gameObject()->activeSelf());
    EXPECT_EQ(M().currentNormalUI, other);
    EXPECT_TRUE(M().popUpList.empty());
}

TEST_F(ManagerTest, UnregisteredClassesAreErrors) {
    Panel("Game", UIType::Normal);
    M().Show("Nope");
    EXPECT_TRUE(pb::log::Contains("Nope  此UI不存在，请仔细查看。", pb::log::Level::Error));
    EXPECT_EQ(M().currentNormalUI, nullptr);
    pb::log::ClearCaptured();
    EXPECT_EQ(M().GetBase<SetPanel>(), nullptr);
    EXPECT_TRUE(pb::log::Contains("SetPanel  此UI不存在", pb::log::Level::Error));
    // Registered under a class's key but of another class: nothing, as that class.
    M().Register("LoginPanel", M().Find("Game"));
    EXPECT_EQ(M().GetBase<LoginPanel>(), nullptr);
    EXPECT_NE(M().GetBase("LoginPanel"), nullptr);
}

TEST_F(ManagerTest, RootRegistersByClassNameAndStopsAtADuplicate) {
    auto make = [&](const std::string& name, auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        GameObject* go = engine().CreateObject(name);
        return go->AddComponent<T>();
    };
    LoginPanel* login = make("Loading", (LoginPanel*)nullptr);
    SetPanel* set1 = make("Settings", (SetPanel*)nullptr);
    SetPanel* set2 = make("Settings2", (SetPanel*)nullptr);
    ProbePanel* late = make("Late", (ProbePanel*)nullptr);
    GameObject* rootGo = engine().CreateObject("UIRoot");
    rootGo->SetActive(false);
    auto* root = rootGo->AddComponent<UIRoot>();
    root->m_AllUIs = {login, set1, set2, late};
    root->normalRoot = &engine().CreateObject("n")->transform();
    rootGo->SetActive(true);

    EXPECT_EQ(M().Find("LoginPanel"), login);
    EXPECT_EQ(M().Find("SetPanel"), set1);
    EXPECT_EQ(M().Find("ProbePanel"), nullptr);  // after the duplicate: not registered
    EXPECT_FALSE(set1->gameObject()->activeSelf());
    EXPECT_TRUE(late->gameObject()->activeSelf());  // never reached
    EXPECT_EQ(M().normalRoot, nullptr);             // roots not handed over
    EXPECT_EQ(M().currentNormalUI, nullptr);        // loading panel not shown
    EXPECT_TRUE(pb::log::Contains("registration stopped", pb::log::Level::Error));
}

TEST(UIRootKeyTest, TheKeyIsTheSecondPieceOfTheTextForm) {
    struct Case {
        const char* text;
        const char* key;
    } cases[] = {
        {"Loading (LoginPanel)", "LoginPanel"},
        {"Set(1) (SetPanel)", "1"},  // a parenthesis in the name gives a wrong key
        {"Plain", ""},
        {"a)b (C)", "b "},
    };
    for (auto& c : cases) EXPECT_EQ(UIRoot::KeyFromTextForm(c.text), c.key) << c.text;
}

TEST_F(ManagerTest, ClickSoundGoesOnActiveButtonsOnly) {
    GameObject* canvas = MakeCanvas();
    GameObject* panel = engine().CreateObject("panel", &canvas->transform());
    Rect(panel, {0, 0}, {720, 1280});
    Button* on = MakeButton(panel, "on", {-200, 0});
    Button* off = MakeButton(panel, "off", {200, 0});
    off->gameObject()->SetActive(false);
    M().ButtonAddSound(&panel->transform());
    off->gameObject()->SetActive(true);
    EXPECT_EQ(on->onClick.listenerCount(), 1u);
    EXPECT_EQ(off->onClick.listenerCount(), 0u);
    Tap(Screen({-200, 0}));
    auto& audio = static_cast<NullAudio&>(engine().audio());
    EXPECT_EQ(audio.played, (std::vector<std::string>{"点击所有按钮"}));
}

TEST_F(ManagerTest, ConversionsBetweenWorldScreenAndCanvas) {
    GameObject* canvas = MakeCanvas();
    M().canvas = canvas->GetComponent<Canvas>();
    GameObject* camGo = engine().CreateObject("Main Camera");
    camGo->tag = "MainCamera";
    auto* cam = camGo->AddComponent<Camera>();
    cam->fieldOfView = 90;
    // (1, 0, 2) projects to pixel (680, 640): 320 canvas units right of the centre.
    Vector2 c = M().WorldToCanvas({1, 0, 2});
    EXPECT_NEAR(c.x, 320, 1e-3);
    EXPECT_NEAR(c.y, 0, 1e-3);
    EXPECT_EQ(M().UIToScreenPoint({0, 0}), (Vector2{360, 640}));
    EXPECT_EQ(M().UIToScreenPoint({-360, 640}), (Vector2{0, 1280}));
    // Depth 0 is the camera's own place.
    camGo->transform().SetPosition({5, 6, 7});
    EXPECT_TRUE(Approximately(M().UIToWorldPoint({100, 100}), {5, 6, 7}));
    // An odd screen: the centre is taken in whole pixels.
    engine().input().SetScreenSize({721, 1281});
    Frames(1);
    camGo->transform().SetPosition({0, 0, 0});
    Vector2 odd = M().WorldToCanvas({0, 0, 3});
    EXPECT_NEAR(odd.x, 0.5f / 721 * M().canvas->size().x, 1e-3);
}
