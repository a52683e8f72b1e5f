// Layout files: the shipped ones build and bind, and mistakes in one are clear errors.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "rewards/GamePanel.h"
#include "ui/GoldAni.h"
#include "ui/SetPanel.h"
#include "withdrawal/WithdrawalPanels.h"

using namespace pb;
using nlohmann::json;

namespace {
// An item with fields of its own, listed by a panel.
class RowItem : public Component, public Bindable {
public:
    Button* getBtn = nullptr;
    Text* label = nullptr;
    // Each string is the name of a node to look for beneath the item, and the type of the pointer
    // decides which component that node must carry.
    void DeclareFields(FieldBinder& b) override {
        b.Bind("getBtn", getBtn);
        b.Bind("label", label);
    }
};
class ListPanel : public UIBase {
public:
    // A list is filled from the children of the node that bears its name, in child order, so an
    // index here matches the position in the layout.
    std::vector<Button*> btns;
    std::vector<RowItem*> rows;
    Text* title = nullptr;
    void DeclareFields(FieldBinder& b) override {
        b.BindList("btns", btns);
        b.BindList("rows", rows);
        b.Bind("title", title);
    }
};

class LayoutTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The registered name is what "class" and "component" refer to in the JSON. Registration
        // has to precede Build, because an unknown name is a build error.
        UiComponents::Register("RowItem", [](GameObject* go) -> Component* { return go->AddComponent<RowItem>(); });
        UiComponents::Register("ListPanel", [](GameObject* go) -> Component* { return go->AddComponent<ListPanel>(); });
        canvas = MakeCanvas();
    }
    // The path is only a label here: no file is read, but the messages start with it. Text that is
    // not valid JSON throws from json::parse and never becomes a layout error.
    LayoutResult Build(const std::string& text) {
        return UiLayout::BuildJson(json::parse(text), "ui/Test.json", &canvas->transform());
    }
    // Matches part of a message in any position of the list, so other errors from the same layout
    // do not disturb a check.
    static bool Has(const LayoutResult& r, const std::string& needle) {
        for (auto& e : r.errors)
            if (e.find(needle) != std::string::npos) return true;
        return false;
    }
    GameObject* canvas = nullptr;
};

// "repeat" turns one node into several copies: three buttons, each 120 lower than the one before,
// and two rows that each own a getBtn and a label.
const char* kListPanel = R"({"class": "ListPanel", "uiType": "PopUp", "root": {"name": "ListPanel", "children": [
    {"name": "title", "type": "text", "text": "T"},
    {"name": "btns", "children": [{"name": "b", "type": "button", "repeat": {"count": 3, "step": [0, -120]}}]},
    {"name": "rows", "children": [{"name": "row", "component": "RowItem", "repeat": {"count": 2},
       "children": [{"name": "getBtn", "type": "button", "text": "领取"}, {"name": "label", "type": "text"}]}]}]}})";
}  // namespace

TEST_F(UiTest, TheShippedSceneBuildsAndBindsEveryField) {
    UiSceneResult r = BuildUiScene();
    // ok() is checked together with a guarded message, since front() on an empty error list would
    // be undefined.
    ASSERT_TRUE(r.ok()) << (r.errors.empty() ? "no root" : r.errors.front());
    for (const char* cls : {"LoginPanel", "SetPanel", "ExitPanel", "YinSiPage", "PopPanel"})
        EXPECT_NE(UIManager::Instance().Find(cls), nullptr) << cls;
    EXPECT_EQ(UIManager::Instance().Find("SetPanel")->type, UIType::PopUp);
    // The uiType of a layout picks the layer its panel is placed under, here the pop-up root.
    EXPECT_EQ(UIManager::Instance().Find("SetPanel")->transform().parent(), UIManager::Instance().popupRoot);
    EXPECT_NE(GoldAni::Instance().end, nullptr);
    // Also catches errors that were logged during the build without being returned in the result.
    EXPECT_EQ(pb::log::ErrorCount(), 0);
}

TEST_F(LayoutTest, ListsAndItemsBindInOrder) {
    LayoutResult r = Build(kListPanel);
    ASSERT_TRUE(r.ok()) << r.errors.front();
    auto* p = dynamic_cast<ListPanel*>(r.component);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->type, UIType::PopUp);
    ASSERT_EQ(p->btns.size(), 3u);
    // The third copy is two steps from the first: 2 * -120 = -240.
    EXPECT_NEAR(RectOf(p->btns[2]->gameObject())->anchoredPosition().y, -240, 1e-4);
    ASSERT_EQ(p->rows.size(), 2u);
    EXPECT_NE(p->rows[1]->getBtn, nullptr);
    // Both rows contain a node called getBtn, yet this is no duplicate: an item's fields are
    // searched within that item, so each row gets its own button.
    EXPECT_NE(p->rows[0]->getBtn, p->rows[1]->getBtn);
    // The caption is a Text beneath the button. The true argument includes inactive objects, which
    // is needed because the root is still inactive.
    EXPECT_EQ(p->rows[0]->getBtn->gameObject()->GetComponentInChildren<Text>(true)->text, "领取");
    EXPECT_FALSE(r.root->activeSelf());  // left for the caller to activate
}

TEST_F(LayoutTest, MistakesNameTheFileNodeAndField) {
    struct Case {
        const char* layout;
        // Part of the expected message. Several layouts also lack the panel's fields and so may
        // produce more errors than the one named here.
        const char* error;
    } cases[] = {
        {R"({"class": "ListPanel", "root": {"name": "ListPanel", "children": [
             {"name": "btns"}, {"name": "rows"}]}})",
         "ui/Test.json: field 'title' of ListPanel is missing from the layout"},
        {R"({"class": "ListPanel", "root": {"name": "ListPanel", "children": [
             {"name": "title", "type": "image"}, {"name": "btns"}, {"name": "rows"}]}})",
         "field 'title' of ListPanel is node 'title', which has no pb::Text"},
        {R"({"class": "ListPanel", "root": {"name": "ListPanel", "children": [
             {"name": "title", "type": "text"}, {"name": "title", "type": "text"}, {"name": "btns"}, {"name": "rows"}]}})",
         "field 'title' of ListPanel names 2 nodes"},
        {R"({"class": "ListPanel", "root": {"name": "ListPanel", "children": [
             {"name": "title", "type": "text"}, {"name": "rows"},
             {"name": "btns", "children": [{"name": "x", "type": "text"}]}]}})",
         "field 'btns[0]' of ListPanel is node 'x', which has no pb::Button"},
        {R"({"class": "ListPanel", "root": {"name": "ListPanel", "children": [{"name": "w", "type": "wheel"}]}})",
         "ui/Test.json: node 'ListPanel/w': unknown type 'wheel'"},
        {R"({"class": "ListPanel", "root": {"name": "ListPanel", "children": [{"name": "w", "color": "red"}]}})",
         "node 'ListPanel/w': 'color' is not #RRGGBB or #RRGGBBAA"},
        {R"({"class": "ListPanel", "root": {"name": "ListPanel", "children": [{"name": "w", "rect": {"size": [1]}}]}})",
         "node 'ListPanel/w': 'size' must be two numbers"},
        {R"({"class": "ListPanel", "root": {"name": "ListPanel", "children": [{"name": "w", "rect": {"anchor": "middle"}}]}})",
         "unknown anchor 'middle'"},
        {R"({"class": "ListPanel", "root": {"name": "ListPanel", "children": [{"name": "w", "component": "Nope"}]}})",
         "component class 'Nope' is not registered"},
        {R"({"class": "ListPanel", "uiType": "Modal", "root": {"name": "ListPanel"}})", "unknown uiType 'Modal'"},
        {R"({"class": "Nope", "root": {"name": "x"}})", "component class 'Nope' is not registered"},
        {R"({"root": 3})", "the file needs a \"root\" node"},
    };
    for (auto& c : cases) {
        // Without this, a message logged by an earlier case could satisfy the log check; two cases
        // expect the same 'Nope' text.
        pb::log::ClearCaptured();
        LayoutResult r = Build(c.layout);
        EXPECT_FALSE(r.ok()) << c.error;
        EXPECT_EQ(r.root, nullptr) << c.error;  // a failed build leaves nothing behind
        EXPECT_TRUE(Has(r, c.error)) << c.error << "\n got: " << (r.errors.empty() ? "" : r.errors.front());
        // Each mistake must be reported twice, in the returned errors and in the log at Error
        // level.
        EXPECT_TRUE(pb::log::Contains(c.error, pb::log::Level::Error)) << c.error;
    }
}

// Starts from the shipped layout and damages it in memory, so the check covers a real panel class
// while the resource stays as it is.
TEST_F(LayoutTest, APanelLayoutWithoutOneOfItsFieldsIsAStartError) {
    auto text = Resources::LoadText("ui/SetPanel.json");
    ASSERT_TRUE(text);
    json doc = json::parse(*text);
    // Drop the exit-game button from the window.
    auto& kids = doc["root"]["children"][0]["children"];
    // kids is a reference into doc, so the erase changes the very document that is built below.
    for (size_t i = 0; i < kids.size(); ++i)
        if (kids[i]["name"] == "exitGame") kids.erase(i);
    LayoutResult r = UiLayout::BuildJson(doc, "ui/SetPanel.json", &canvas->transform());
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(Has(r, "ui/SetPanel.json: field 'exitGame' of SetPanel is missing from the layout"));
    // An unreadable file names itself.
    LayoutResult missing = UiLayout::Build("ui/NoSuchPanel.json", nullptr);
    EXPECT_TRUE(Has(missing, "ui/NoSuchPanel.json: cannot be read"));
}

// The finger guide sits over the game screen but under every pop-up panel.
TEST_F(UiTest, TheGameScenesGuideDrawsBetweenTheGameScreenAndThePopUps) {
    // The game scene names classes from these two groups, and an unregistered class fails the
    // build, so both calls come before BuildUiScene.
    RegisterGameScreenComponents();
    withdrawal::RegisterComponents();
    UiSceneResult r = BuildUiScene("ui/game_scene.json");
    ASSERT_NE(r.canvas, nullptr);
    auto& m = UIManager::Instance();
    Transform* guide = r.canvas->transform().Find("Guide");
    ASSERT_NE(guide, nullptr);
    const Transform* popups = m.popupRoot;
    ASSERT_NE(popups, nullptr);
    // Later siblings draw over earlier ones, so the sibling index stands for the drawing order.
    // The order checked is normal and fixed layers, guide, pop-ups, coin flight; comparing indices
    // works because they share one parent.
    EXPECT_LT(guide->GetSiblingIndex(), popups->GetSiblingIndex());
    EXPECT_GT(guide->GetSiblingIndex(), m.normalRoot->GetSiblingIndex());
    EXPECT_GT(guide->GetSiblingIndex(), m.fixedRoot->GetSiblingIndex());
    // The coin flight still draws above everything.
    Transform* flight = r.canvas->transform().Find("GoldAni");
    ASSERT_NE(flight, nullptr);
    EXPECT_GT(flight->GetSiblingIndex(), popups->GetSiblingIndex());
}
