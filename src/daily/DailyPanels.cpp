#include "daily/DailyPanels.h"

#include <functional>

#include "daily/DayTaskPanel.h"
#include "daily/LottryPanel.h"
#include "daily/RollInfo.h"
#include "daily/SignPanel.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/UiApi.h"

namespace {
struct PanelFile {
    const char* cls;
    const char* file;
};
// In drawing order: the task panel opens the other two over itself. They go beneath the
// scene's own pop-ups, so the red envelope, the award pop-up and the settings draw above them.
constexpr PanelFile kPanels[] = {
    {"DayTaskPanel", "ui/DayTaskPanel.json"},
    {"SignPanel", "ui/SignPanel.json"},
    {"LottryPanel", "ui/LottryPanel.json"},
};

// A notice component from its template on a registered panel that has none yet. A panel that
// lays out a slot of that name (`slot`) fills the slot itself; a slot that is a text gets the
// component on it.
template <typename T>
void Place(const char* panelKey, const char* slot, const char* templ, DailyPanelsResult& res) {
    UIBase* panel = UIManager::Instance().Find(panelKey);
    if (!panel || panel->gameObject()->GetComponentInChildren<T>(true)) return;
    std::function<pb::Transform*(pb::Transform*)> slotOf = [&](pb::Transform* t) -> pb::Transform* {
        for (pb::Transform* c : t->children()) {
            if (c->gameObject()->name == slot) return c;
            if (pb::Transform* f = slotOf(c)) return f;
        }
        return nullptr;
    };
    if (pb::Transform* s = slotOf(&panel->transform())) {
        // A text laid out as the slot carries the notices itself (the game screen's strip).
        if (s->gameObject()->GetComponent<pb::Text>() && !s->gameObject()->GetComponent<T>())
            s->gameObject()->AddComponent<T>();
        return;
    }
    if (!pb::Resources::Instantiate(templ, &panel->transform())) {
        std::string line = std::string(templ) + ": cannot be made";
        pb::log::Error("daily panels: {}", line);
        res.errors.push_back(line);
    }
}
}  // namespace

void RegisterDailyUi() {
    UiComponents::Register<SignPanel>();
    UiComponents::Register<SignItem>();
    UiComponents::Register<OnLineItem>();
    UiComponents::Register<DayTaskPanel>();
    UiComponents::Register<DayTaskItem>();
    UiComponents::Register<LottryPanel>();
    UiComponents::Register<PhoneItem>();
    UiComponents::Register<RollInfo>();
    UiComponents::Register<PaomaDeng>();
    UiLayout::RegisterTemplate(DayTaskPanel::kItemTemplate, "ui/Perfabs/Item/dayItem.json");
    UiLayout::RegisterTemplate(RollInfo::kTemplate, "ui/Perfabs/Item/RollInfo.json");
    UiLayout::RegisterTemplate(PaomaDeng::kTemplate, "ui/Perfabs/Item/PaomaDeng.json");
}

DailyPanelsResult InstallDailyPanels() {
    DailyPanelsResult res;
    auto fail = [&res](const std::string& line) {
        pb::log::Error("daily panels: {}", line);
        res.errors.push_back(line);
    };
    RegisterDailyUi();
    auto& m = UIManager::Instance();
    if (!m.popupRoot || !m.normalRoot) {
        fail("the UI manager has no layer roots yet; install the daily panels after the UI root has registered");
        return res;
    }
    int front = 0;
    for (const auto& p : kPanels) {
        if (m.Find(p.cls)) continue;
        LayoutResult r = UiLayout::Build(p.file, nullptr);
        for (auto& e : r.errors) res.errors.push_back(e);
        if (!r.ok()) continue;
        auto* ui = dynamic_cast<UIBase*>(r.component);
        if (!ui) {
            fail(std::string(p.file) + ": class " + p.cls + " is not a panel");
            pb::engine().DestroyImmediate(r.root);
            continue;
        }
        // Laid out relative to its layer's root; shown only through the manager.
        ui->transform().SetParent(UIManager::Instance().RootOf(ui->type), false);
        if (ui->transform().parent()) ui->transform().SetSiblingIndex(front++);
        if (auto* rt = pb::RectOf(&ui->transform())) rt->SetAnchoredPosition(rt->anchoredPosition());
        ui->gameObject()->SetActive(false);
        m.Register(p.cls, ui);
    }
    Place<RollInfo>("CashPanel", "rollInfo", RollInfo::kTemplate, res);
    Place<PaomaDeng>("GamePanel", "paomaDeng", PaomaDeng::kTemplate, res);
    return res;
}
