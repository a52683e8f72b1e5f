/*
 * Builds a JSON picture of the running game and writes it to a file or the standard output.
 * Snapshot takes the panel bookkeeping from UIManager and the rest mostly from optional hooks in
 * UiImports::automation, each called through Safe. For each active panel, Fields walks the bound
 * fields recursively and Widget describes each object found.
 */
#include "ui/StateDump.h"

#include <cstdio>
#include <functional>

#include "platform/FileIO.h"
#include "platform/Log.h"
#include "ui/UIManager.h"
#include "ui/UiImports.h"

using nlohmann::json;
using namespace pb;

namespace {
json Widget(GameObject* go) {
    json w;
    // Takes the parents into account, so a widget that is on inside a hidden group still reads
    // false.
    w["active"] = go->activeInHierarchy();
    if (auto* s = go->GetComponent<Selectable>()) w["interactable"] = s->IsInteractable();
    if (auto* t = go->GetComponent<Text>()) {
        w["text"] = t->text;
    } else if (go->GetComponent<Selectable>()) {
        if (auto* label = go->GetComponentInChildren<Text>(true)) w["text"] = label->text;
    }
    if (auto* tg = go->GetComponent<Toggle>()) w["isOn"] = tg->isOn();
    if (auto* img = go->GetComponent<Image>(); img && img->type == ImageType::Filled) w["fill"] = img->fillAmount();
    return w;
}

void Fields(const Bindable& b, const std::string& prefix, json& out, int depth) {
    // Levels 0 to 6 are written and deeper ones dropped, which also ends the recursion if bound
    // items refer back to each other.
    if (depth > 6) return;
    for (const FieldEntry& f : b.boundFields()) {
        std::string name = prefix + f.name;
        if (f.kind == FieldEntry::Kind::Object) {
            if (GameObject* go = f.object ? f.object() : nullptr) out[name] = Widget(go);
            // One field can give both an entry of its own and entries for its inner fields, such
            // as "item" and "item.icon".
            if (Bindable* inner = f.bindable ? f.bindable() : nullptr) Fields(*inner, name + ".", out, depth + 1);
        } else if (f.kind == FieldEntry::Kind::List) {
            size_t n = f.count ? f.count() : 0;
            for (size_t i = 0; i < n; ++i) {
                std::string el = name + "[" + std::to_string(i) + "]";
                // A null element is left out but the others keep their index: with three elements
                // and the middle one null, the keys end in [0] and [2].
                if (GameObject* go = f.element(i)) out[el] = Widget(go);
                if (Bindable* inner = f.item ? f.item(i) : nullptr) Fields(*inner, el + ".", out, depth + 1);
            }
        }
    }
}

// An empty hook or one that throws a std::exception gives the fallback, so one failing source does
// not cost the rest of the dump.
template <typename F>
auto Safe(const F& f, decltype(f()) fallback) -> decltype(f()) {
    try {
        return f ? f() : fallback;
    } catch (const std::exception& e) {
        log::Error("state dump: {}", e.what());
        return fallback;
    }
}
}  // namespace

json StateDump::Snapshot() {
    UiImports::Automation& a = UiImports::Get().automation;
    UIManager& m = UIManager::Instance();
    json j;
    j["record"] = Safe(a.record, json());
    j["state"] = Safe(a.state, std::string());
    std::string normal = m.KeyOfPanel(m.currentNormalUI);
    // Null when no normal panel is current or it has no key. Hiding a panel does not clear
    // currentNormalUI, so the panel named here may be missing from "panels".
    j["normal"] = normal.empty() ? json() : json(normal);
    j["popups"] = json::array();
    for (UIBase* p : m.popUpList) j["popups"].push_back(m.KeyOfPanel(p));
    j["panels"] = json::object();
    for (auto& [key, ui] : m.allUIs()) {
        if (!ui || !ui->gameObject()->activeInHierarchy()) continue;
        json fields = json::object();
        Fields(*ui, "", fields, 0);
        j["panels"][key] = fields;
    }
    j["tip"] = Safe(a.tip, std::string());
    j["level"] = Safe(a.level, json());
    j["analytics"] = Safe(a.analytics, json());
    j["hostCalls"] = Safe(a.hostCalls, json::array());
    // Read last, so that errors logged while this snapshot was built can be counted too.
    j["logErrors"] = log::ErrorCount();
    return j;
}

bool StateDump::Write(const std::string& target, std::string* error) {
    std::string text = Snapshot().dump(2) + "\n";
    if (target == "-") {
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        return true;
    }
    if (!fs::WriteFileAtomic(target, text)) {
        if (error) *error = "cannot write " + target;
        return false;
    }
    return true;
}
