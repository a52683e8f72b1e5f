/*
 * Registers the reward components and builds their panels and widgets from layout files, gathering
 * the layout errors into one list. InstallRewardPanels registers first because the layouts name
 * those components, then builds the panels under the root for their type, and last places the two
 * widgets with the help of the game screen. A piece that fails is dropped and the rest go on.
 */
#include "rewards/RewardPanels.h"

#include "host/HostApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "rewards/GamePanel.h"
#include "rewards/HBPanel.h"
#include "rewards/IcePanel.h"
#include "rewards/InitBagItem.h"
#include "rewards/InitBagPanel.h"
#include "rewards/LimitPanel.h"
#include "rewards/QPControl.h"
#include "rewards/QiPao.h"
#include "rewards/QuickHbPanel.h"
#include "rewards/SuperHbPanel.h"
#include "ui/UiApi.h"

using namespace pb;

void RegisterRewardComponents() {
    UiComponents::Register<HBPanel>();
    UiComponents::Register<SuperHbPanel>();
    UiComponents::Register<IcePanel>();
    UiComponents::Register<InitBagPanel>();
    UiComponents::Register<InitBagItem>();
    UiComponents::Register<LimitPanel>();
    UiComponents::Register<QuickHbPanel>();
    UiComponents::Register<QPControl>();
    UiComponents::Register<QiPao>();
    // A throwaway item, made only to read the sprite paths it holds by default, so they need not
    // be repeated here.
    InitBagItem probe;
    Resources::RegisterSprite(probe.got.path);
    Resources::RegisterSprite(probe.nogot.path);
}

namespace {
template <typename T>
void BuildPanel(std::vector<std::string>& errors) {
    auto& m = UIManager::Instance();
    const std::string key = UIManager::KeyOf<T>();
    // A registered panel is kept as it is; building again would create a second copy of it.
    if (m.Find(key)) return;
    const std::string file = "ui/" + key + ".json";
    LayoutResult r = UiLayout::Build(file, nullptr);
    errors.insert(errors.end(), r.errors.begin(), r.errors.end());
    if (!r.ok()) return;
    auto* ui = dynamic_cast<T*>(r.component);
    if (!ui) {
        errors.push_back(file + ": class " + key + " is not the file's panel");
        log::Error("{}", errors.back());
        // The tree was built but is not going to be registered, so it is removed here or it would
        // stay behind.
        engine().DestroyImmediate(r.root);
        return;
    }
    if (Transform* parent = UIManager::Instance().RootOf(ui->type)) {
        ui->transform().SetParent(parent, false);
        if (auto* rt = RectOf(&ui->transform())) rt->SetAnchoredPosition(rt->anchoredPosition());
    }
    m.Register(key, ui);
}

// A widget layout placed under parent and switched on (its hooks run once parent is shown).
Component* BuildWidget(const std::string& file, Transform* parent, std::vector<std::string>& errors) {
    LayoutResult r = UiLayout::Build(file, parent);
    errors.insert(errors.end(), r.errors.begin(), r.errors.end());
    if (!r.ok()) return nullptr;
    r.root->SetActive(true);
    return r.component;
}

// Null when no game screen is registered or the panel under that key is of another class, so
// callers have to check.
GamePanel* Screen() { return dynamic_cast<GamePanel*>(UIManager::Instance().Find(UIManager::KeyOf<GamePanel>())); }
}  // namespace

std::vector<std::string> InstallRewardPanels() {
    RegisterRewardComponents();
    std::vector<std::string> errors;
    BuildPanel<HBPanel>(errors);
    BuildPanel<SuperHbPanel>(errors);
    BuildPanel<IcePanel>(errors);
    BuildPanel<InitBagPanel>(errors);
    BuildPanel<LimitPanel>(errors);

    GamePanel* screen = Screen();
    if (!engine().FindObjectOfType<QuickHbPanel>(true)) {
        // The slot is a field of the game screen. Without the screen or that field the widget is
        // left out with a warning, and no error is returned.
        Transform* slot = screen && screen->quickHbPanel ? &screen->quickHbPanel->transform() : nullptr;
        if (slot) BuildWidget("ui/QuickHbPanel.json", slot, errors);
        else log::Warn("no game screen slot for the quick red-envelope widget");
    }
    if (!QPControl::HasInstance() && !engine().FindObjectOfType<QPControl>(true)) {
        // The bubbles can do without the game screen: they then go under the manager's normal
        // root.
        Transform* parent = screen ? &screen->transform() : UIManager::Instance().normalRoot;
        BuildWidget("ui/QPControl.json", parent, errors);
    }

    for (auto& e : errors) log::Error("reward panels: {}", e);
    return errors;
}
