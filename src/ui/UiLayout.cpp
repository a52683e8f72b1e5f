/*
 * Turns a JSON layout into a tree of game objects with components and bound fields. Build reads
 * and parses the text, BuildJson lets Builder create the nodes recursively, and once the tree
 * stands a FieldBinder connects each bindable component to its nodes. Most problems are added to
 * one error list and the work goes on, so a single run can report several; a non-empty list at the
 * end destroys the whole tree. Component classes must be registered before a layout that names
 * them is built.
 */
#include "ui/UiLayout.h"

#include <map>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "ui/UIBase.h"

using nlohmann::json;
using namespace pb;

// Returns a pointer into the list itself, or null when no field of that name was bound.
const FieldEntry* Bindable::FindField(const std::string& name) const {
    for (auto& f : boundFields_)
        if (f.name == name) return &f;
    return nullptr;
}

FieldBinder::FieldBinder(std::string file, std::string owner, GameObject* scope, const json* assets,
                         std::vector<std::string>* errors, Bindable* target)
    : file_(std::move(file)),
      owner_(std::move(owner)),
      scope_(scope),
      assets_(assets),
      errors_(errors),
      target_(target) {}

// The line is logged even without an error list. With one, the entry also makes BuildJson discard
// the finished tree.
void FieldBinder::Fail(const std::string& what) {
    std::string line = file_ + ": " + what;
    log::Error("{}", line);
    if (errors_) errors_->push_back(line);
}

// Keeps names unique: binding a name again overwrites its entry in place, so FindField returns the
// latest binding.
void FieldBinder::Add(FieldEntry e) {
    auto& list = target_->boundFields_;
    for (auto& f : list)
        if (f.name == e.name) {
            f = std::move(e);
            return;
        }
    list.push_back(std::move(e));
}

namespace {
bool CarriesBindable(const GameObject* go) {
    for (auto& c : go->components())
        if (dynamic_cast<const Bindable*>(c.get())) return true;
    return false;
}
}  // namespace

// Searches all depths below the scope, but not the scope itself. A child that carries a bindable
// can be found by name, yet its insides are not entered: for Panel/Row/Icon with a bindable on
// Row, the panel finds Row but not Icon. The walk goes on after a hit because exactly one match is
// required; with two, the choice would depend on the order of the nodes.
GameObject* FieldBinder::FindNode(const std::string& name) {
    std::vector<GameObject*> found;
    std::function<void(GameObject*)> walk = [&](GameObject* g) {
        for (Transform* ch : g->transform().children()) {
            GameObject* c = ch->gameObject();
            if (c->name == name) found.push_back(c);
            // Another bindable's insides are its own fields.
            if (!CarriesBindable(c)) walk(c);
        }
    };
    if (scope_) walk(scope_);
    if (found.empty()) {
        Fail("field '" + name + "' of " + owner_ + " is missing from the layout");
        return nullptr;
    }
    if (found.size() > 1) {
        Fail("field '" + name + "' of " + owner_ + " names " + std::to_string(found.size()) + " nodes");
        return nullptr;
    }
    return found.front();
}

void FieldBinder::BindText(const std::string& name, std::string& member) {
    // The entry in "assets" is a resource path, not the text itself. On either failure the member
    // keeps its value and no field entry is added.
    if (!assets_ || !assets_->is_object() || !assets_->contains(name) || !(*assets_)[name].is_string()) {
        Fail("text asset '" + name + "' of " + owner_ + " is missing from \"assets\"");
        return;
    }
    std::string path = (*assets_)[name].get<std::string>();
    auto text = Resources::LoadText(path);
    if (!text) {
        Fail("text asset '" + name + "' of " + owner_ + ": " + path + " cannot be read");
        return;
    }
    member = std::move(*text);
    FieldEntry e;
    e.name = name;
    e.kind = FieldEntry::Kind::TextAsset;
    Add(std::move(e));
}

// ---- component registry ----

namespace {
// A local static is created on first use, so classes can be registered from static initialisers in
// whatever order those run.
std::map<std::string, UiComponents::Maker>& Makers() {
    static std::map<std::string, UiComponents::Maker> m;
    return m;
}
}  // namespace

// Registering a name again replaces the earlier maker.
void UiComponents::Register(const std::string& name, Maker make) { Makers()[name] = std::move(make); }
bool UiComponents::Has(const std::string& name) { return Makers().count(name) != 0; }
// Null for an unknown name. AddComponent asks Has first so that it can report that case by name.
Component* UiComponents::Make(const std::string& name, GameObject* go) {
    auto it = Makers().find(name);
    return it == Makers().end() ? nullptr : it->second(go);
}

// ---- building ----

Color UiLayout::ParseColor(const std::string& s, bool* ok) {
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    if (ok) *ok = false;
    // The lengths are those of #RRGGBB and #RRGGBBAA with the sign counted. White is also the
    // result on failure, so a caller that must tell it from a real white has to pass `ok`.
    if (s.size() != 7 && s.size() != 9) return Color::White();
    if (s[0] != '#') return Color::White();
    int v[4] = {255, 255, 255, 255};
    // Gives 3 or 4 channels; with 3 the alpha keeps its preset 255. For #FF8000, FF is 15 * 16 +
    // 15 = 255, 80 is 8 * 16 + 0 = 128 and 00 is 0, so the result is (255, 128, 0, 255).
    size_t n = (s.size() - 1) / 2;
    for (size_t i = 0; i < n; ++i) {
        int hi = hex(s[1 + i * 2]), lo = hex(s[2 + i * 2]);
        if (hi < 0 || lo < 0) return Color::White();
        v[i] = hi * 16 + lo;
    }
    if (ok) *ok = true;
    return Color::Rgb255(v[0], v[1], v[2], v[3]);
}

namespace {

// One is made per BuildJson call, so errors and component lists of different files do not mix. The
// `where` text handed through the methods is the slash-separated path of a node, such as
// Panel/Row/Icon, and serves the messages.
struct Builder {
    std::string file;
    std::vector<std::string> errors;
    // Components that bind fields, with their node and class name, in build order.
    struct Pending {
        Component* comp;
        GameObject* node;
        std::string cls;
    };
    std::vector<Pending> bindables;
    std::vector<Pending> made;  // every component named by a node

    void Fail(const std::string& where, const std::string& what) {
        std::string line = file + ": node '" + where + "': " + what;
        log::Error("{}", line);
        errors.push_back(line);
    }

    // False both for a missing key and for a malformed value, but only the latter is an error. In
    // both cases `out` is untouched, so callers can preset it with their default.
    bool Vec2(const json& n, const char* key, Vector2& out, const std::string& where) {
        if (!n.contains(key)) return false;
        const json& v = n[key];
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number()) {
            Fail(where, std::string("'") + key + "' must be two numbers");
            return false;
        }
        out = {v[0].get<float>(), v[1].get<float>()};
        return true;
    }

    // The JSON library throws when the type does not match, which is turned into an error and the
    // default here. Numbers convert between kinds without throwing: 28.7 read as int gives 28.
    template <typename T>
    T Get(const json& n, const char* key, T def, const std::string& where) {
        if (!n.contains(key)) return def;
        try {
            return n[key].get<T>();
        } catch (const std::exception&) {
            Fail(where, std::string("'") + key + "' has the wrong type");
            return def;
        }
    }

    Color ColorOf(const json& n, const char* key, Color def, const std::string& where) {
        if (!n.contains(key)) return def;
        if (!n[key].is_string()) {
            Fail(where, std::string("'") + key + "' must be a colour text");
            return def;
        }
        bool ok = false;
        Color c = UiLayout::ParseColor(n[key].get<std::string>(), &ok);
        if (!ok) Fail(where, std::string("'") + key + "' is not #RRGGBB or #RRGGBBAA");
        // ParseColor's white is not passed on for a bad text; the caller's default is used
        // instead.
        return ok ? c : def;
    }

    void ApplyAnchor(RectTransform& rt, const std::string& a, const std::string& where) {
        // Each pair is anchorMin and anchorMax, with y growing upwards: "top" sits at y 1. Equal
        // corners pin the rect to a point, different ones span the parent along that axis.
        static const std::map<std::string, std::pair<Vector2, Vector2>> named = {
            {"center", {{0.5f, 0.5f}, {0.5f, 0.5f}}}, {"top", {{0.5f, 1}, {0.5f, 1}}},
            {"bottom", {{0.5f, 0}, {0.5f, 0}}},       {"left", {{0, 0.5f}, {0, 0.5f}}},
            {"right", {{1, 0.5f}, {1, 0.5f}}},        {"top-left", {{0, 1}, {0, 1}}},
            {"top-right", {{1, 1}, {1, 1}}},          {"bottom-left", {{0, 0}, {0, 0}}},
            {"bottom-right", {{1, 0}, {1, 0}}},       {"stretch", {{0, 0}, {1, 1}}},
            {"stretch-top", {{0, 1}, {1, 1}}},        {"stretch-bottom", {{0, 0}, {1, 0}}},
            {"stretch-h", {{0, 0.5f}, {1, 0.5f}}},    {"stretch-v", {{0.5f, 0}, {0.5f, 1}}},
        };
        auto it = named.find(a);
        if (it == named.end()) {
            Fail(where, "unknown anchor '" + a + "'");
            return;
        }
        rt.SetAnchors(it->second.first, it->second.second);
    }

    void ApplyRect(RectTransform& rt, const json& n, const std::string& where) {
        if (!n.contains("rect")) {
            return;
        }
        const json& r = n["rect"];
        if (!r.is_object()) {
            Fail(where, "'rect' must be an object");
            return;
        }
        bool stretch = false;
        if (r.contains("anchor")) {
            std::string a = Get<std::string>(r, "anchor", "center", where);
            ApplyAnchor(rt, a, where);
            stretch = a == "stretch";
        }
        // Read back after the named anchor was applied, so explicit corners override it one at a
        // time. With "left" and an anchorMax of [1, 0.5], the min stays (0, 0.5) and the result
        // equals "stretch-h".
        Vector2 amin = rt.anchorMin(), amax = rt.anchorMax(), v;
        bool setMin = Vec2(r, "anchorMin", amin, where), setMax = Vec2(r, "anchorMax", amax, where);
        if (setMin || setMax) rt.SetAnchors(amin, amax);
        if (Vec2(r, "pivot", v, where)) rt.SetPivot(v);
        // Without a size, plain "stretch" gets a zero size delta and so fills its parent. The
        // one-sided forms such as "stretch-top" keep the delta the rect already has, since they
        // still need a size across the other axis.
        if (Vec2(r, "size", v, where)) rt.SetSizeDelta(v);
        else if (stretch) rt.SetSizeDelta({0, 0});
        // Written even when "pos" is missing, so a node with a "rect" starts at zero from its
        // anchors.
        Vector2 pos{0, 0};
        Vec2(r, "pos", pos, where);
        rt.SetAnchoredPosition(pos);
        if (Vec2(r, "scale", v, where)) rt.transform().SetLocalScale({v.x, v.y, 1});
    }

    static TextAnchor AlignOf(const std::string& a, bool* ok) {
        static const std::map<std::string, TextAnchor> m = {
            {"top-left", TextAnchor::UpperLeft},     {"top", TextAnchor::UpperCenter},
            {"top-right", TextAnchor::UpperRight},   {"left", TextAnchor::MiddleLeft},
            {"center", TextAnchor::MiddleCenter},    {"right", TextAnchor::MiddleRight},
            {"bottom-left", TextAnchor::LowerLeft},  {"bottom", TextAnchor::LowerCenter},
            {"bottom-right", TextAnchor::LowerRight}};
        // An unknown name gives the centre with `ok` false, and ApplyText then records the error.
        auto it = m.find(a);
        *ok = it != m.end();
        return *ok ? it->second : TextAnchor::MiddleCenter;
    }

    void ApplyText(Text& t, const json& n, const std::string& where) {
        t.text = Get<std::string>(n, "text", "", where);
        t.fontSize = Get<int>(n, "fontSize", 28, where);
        t.color = ColorOf(n, "textColor", Color::White(), where);
        // Without "align" the component keeps its own default alignment, unlike the text, size and
        // colour above, which are set in any case.
        if (n.contains("align")) {
            bool ok = false;
            t.alignment = AlignOf(Get<std::string>(n, "align", "center", where), &ok);
            if (!ok) Fail(where, "unknown alignment");
        }
    }

    void ApplyImage(Image& img, const json& n, const std::string& where) {
        img.color = ColorOf(n, "color", Color::White(), where);
        if (n.contains("sprite")) img.sprite = Sprite{Get<std::string>(n, "sprite", "", where)};
        if (n.contains("raycast")) img.raycastTarget = Get<bool>(n, "raycast", true, where);
        if (n.contains("fill")) {
            const json& f = n["fill"];
            if (!f.is_object()) {
                Fail(where, "'fill' must be an object");
                return;
            }
            // An empty "fill" object is enough for a filled image: horizontal, amount 1, origin 0,
            // clockwise.
            img.type = ImageType::Filled;
            std::string m = Get<std::string>(f, "method", "horizontal", where);
            if (m == "horizontal") img.fillMethod = FillMethod::Horizontal;
            else if (m == "vertical") img.fillMethod = FillMethod::Vertical;
            else if (m == "radial") img.fillMethod = FillMethod::Radial360;
            else Fail(where, "unknown fill method '" + m + "'");
            img.SetFillAmount(Get<float>(f, "amount", 1.f, where));
            img.fillOrigin = Get<int>(f, "origin", 0, where);
            img.fillClockwise = Get<bool>(f, "clockwise", true, where);
        }
    }

    // Creates one object and then its subtree by way of Child. The order matters: the rect comes
    // first, then the widget for the type, then the children, and the node's own components last.
    // `out` is set right after creation, so it stays untouched only when the JSON is not an
    // object.
    void Node(const json& n, Transform* parent, const std::string& path, GameObject** out, bool isRoot = false) {
        if (!n.is_object()) {
            Fail(path, "a node must be an object");
            return;
        }
        std::string name = Get<std::string>(n, "name", "", path);
        std::string where = path.empty() ? name : path + "/" + name;
        if (name.empty()) Fail(where, "a node needs a name");

        GameObject* go = engine().CreateObject(name, parent);
        if (isRoot) go->SetActive(false);  // nothing wakes before the caller activates the tree
        if (out) *out = go;
        auto* rt = go->AddComponent<RectTransform>();
        ApplyRect(*rt, n, where);

        std::string type = Get<std::string>(n, "type", "rect", where);
        // A "rect" or "scroll" node also gets an Image once it has a sprite, colour or fill. A
        // text node does not, because the text branch is tested first; its colour comes from
        // "textColor".
        bool wantsImage = type == "image" || type == "button" || type == "toggle" || n.contains("sprite") ||
                          n.contains("color") || n.contains("fill");
        if (type == "text") {
            ApplyText(*go->AddComponent<Text>(), n, where);
        } else if (wantsImage) {
            ApplyImage(*go->AddComponent<Image>(), n, where);
        }
        if (type == "button" || type == "toggle") {
            Selectable* s = nullptr;
            if (type == "button") {
                s = go->AddComponent<Button>();
            } else {
                auto* tg = go->AddComponent<Toggle>();
                // Sets the starting state without calling listeners.
                tg->SetIsOnWithoutNotify(Get<bool>(n, "isOn", true, where));
                s = tg;
            }
            s->interactable = Get<bool>(n, "interactable", true, where);
            // The caption becomes a child named Text that fills the button or toggle. It reads the
            // same JSON node, so "fontSize", "textColor" and "align" written on the button apply
            // to it, and it comes before the entries of "children".
            if (n.contains("text")) {
                GameObject* label = engine().CreateObject("Text", &go->transform());
                auto* lrt = label->AddComponent<RectTransform>();
                lrt->SetAnchors({0, 0}, {1, 1});
                lrt->SetSizeDelta({0, 0});
                lrt->SetAnchoredPosition({0, 0});
                ApplyText(*label->AddComponent<Text>(), n, where);
            }
        } else if (type == "scroll") {
            go->AddComponent<ScrollRect>();
        } else if (type != "rect" && type != "image" && type != "text") {
            Fail(where, "unknown type '" + type + "'");
        }
        // The key alone adds the component; a value that is not an object, such as true, leaves
        // its settings at their defaults. "animator" and "particles" work the same way.
        if (n.contains("group")) {
            const json& g = n["group"];
            auto* cg = go->AddComponent<CanvasGroup>();
            if (g.is_object()) {
                cg->SetAlpha(Get<float>(g, "alpha", 1.f, where));
                cg->interactable = Get<bool>(g, "interactable", true, where);
                cg->blocksRaycasts = Get<bool>(g, "blocksRaycasts", true, where);
            }
        }
        if (n.contains("animator")) go->AddComponent<Animator>();
        if (n.contains("particles")) {
            auto* p = go->AddComponent<ParticleEffect>();
            if (n["particles"].is_object()) {
                p->duration = Get<float>(n["particles"], "duration", 1.f, where);
                p->preset = Get<std::string>(n["particles"], "preset", "sparkle", where);
            }
        }

        if (n.contains("children")) {
            const json& kids = n["children"];
            if (!kids.is_array()) {
                Fail(where, "'children' must be a list");
            } else {
                for (const json& k : kids) Child(k, go, where);
            }
        }
        // After the children: a scroll view's content is one of them, and an item component
        // exists before the panel that lists it binds.
        if (type == "scroll") {
            auto* sr = go->GetComponent<ScrollRect>();
            std::string content;
            if (n.contains("scroll") && n["scroll"].is_object()) {
                content = Get<std::string>(n["scroll"], "content", "", where);
                sr->vertical = Get<bool>(n["scroll"], "vertical", true, where);
                sr->horizontal = Get<bool>(n["scroll"], "horizontal", false, where);
            }
            if (!content.empty()) {
                // Can succeed only now that the children exist. The content must also have a rect,
                // as the scroll view stores that and not the transform.
                Transform* c = go->transform().Find(content);
                if (!c || !RectOf(c)) Fail(where, "scroll content '" + content + "' is not a child");
                else sr->content = RectOf(c);
            }
        }
        // Only false has an effect, so "active": true on the root does not undo the inactive state
        // it was created with. It comes before the components, which are then added to an object
        // that is already inactive.
        if (n.contains("active") && !Get<bool>(n, "active", true, where)) go->SetActive(false);
        if (n.contains("component")) {
            std::vector<std::string> names;
            // Accepts one name or a list. Entries of the list that are not texts are skipped, and
            // having no name left is an error.
            if (n["component"].is_string()) names.push_back(n["component"].get<std::string>());
            else if (n["component"].is_array())
                for (auto& c : n["component"])
                    if (c.is_string()) names.push_back(c.get<std::string>());
            if (names.empty()) Fail(where, "'component' must be a class name or a list of them");
            for (auto& cls : names) AddComponent(go, cls, where);
        }
    }

    void AddComponent(GameObject* go, const std::string& cls, const std::string& where) {
        if (!UiComponents::Has(cls)) {
            Fail(where, "component class '" + cls + "' is not registered");
            return;
        }
        Component* c = UiComponents::Make(cls, go);
        // `made` lets BuildJson find the root's class component, while `bindables` holds those
        // that still need their fields. Since a node adds its components after its children, inner
        // bindables are listed before outer ones.
        if (c) made.push_back({c, go, cls});
        if (c && dynamic_cast<Bindable*>(c)) bindables.push_back({c, go, cls});
    }

    void Child(const json& k, GameObject* parent, const std::string& where) {
        int count = 1;
        Vector2 step{0, 0};
        if (k.is_object() && k.contains("repeat")) {
            const json& r = k["repeat"];
            count = r.is_object() ? Get<int>(r, "count", 1, where) : 1;
            if (r.is_object()) Vec2(r, "step", step, where);
            // A count outside the range is recorded and replaced by 1, so a mistyped number cannot
            // flood the tree before the build is rejected.
            if (count < 1 || count > 1000) {
                Fail(where, "'repeat' count must be 1 to 1000");
                count = 1;
            }
        }
        // Each copy is built from the same JSON and so has the same name; a single field naming a
        // node repeated three times fails in FindNode. Copy i is shifted by i steps from its own
        // position: with pos (0, -50), step (0, -120) and count 3, the y values are -50, -170 and
        // -290.
        for (int i = 0; i < count; ++i) {
            GameObject* made = nullptr;
            Node(k, &parent->transform(), where, &made);
            if (made && i > 0)
                if (auto* rt = made->GetComponent<RectTransform>())
                    rt->SetAnchoredPosition(rt->anchoredPosition() + step * float(i));
        }
    }
};

}  // namespace

LayoutResult UiLayout::Build(const std::string& file, Transform* parent) {
    LayoutResult res;
    auto text = Resources::LoadText(file);
    if (!text) {
        res.errors.push_back(file + ": cannot be read");
        return res;
    }
    // The last argument turns exceptions off, so broken text yields a discarded value that is
    // tested next.
    json doc = json::parse(*text, nullptr, false);
    if (doc.is_discarded()) {
        std::string line = file + ": not valid JSON";
        log::Error("{}", line);
        res.errors.push_back(line);
        return res;
    }
    return BuildJson(doc, file, parent);
}

LayoutResult UiLayout::BuildJson(const json& doc, const std::string& file, Transform* parent) {
    LayoutResult res;
    Builder b;
    b.file = file;
    if (!doc.is_object() || !doc.contains("root") || !doc["root"].is_object()) {
        b.Fail("", "the file needs a \"root\" node");
        res.errors = b.errors;
        return res;
    }
    // A copy, because the document is const and the class may have to be added to the node.
    json root = doc["root"];
    std::string cls = doc.contains("class") && doc["class"].is_string() ? doc["class"].get<std::string>() : "";
    // The class is added to the root by default. A root with its own "component" keeps that list,
    // which must then include the class or the check below fails.
    if (!cls.empty() && !root.contains("component")) root["component"] = cls;

    GameObject* go = nullptr;
    b.Node(root, parent, "", &go, true);
    res.root = go;

    // The class's component on the root, with its layer kind.
    if (go && !cls.empty()) {
        // Both the node and the name are compared, since a node deeper in the tree may carry the
        // same class.
        for (auto& m : b.made)
            if (m.node == go && m.cls == cls) res.component = m.comp;
        if (!res.component) b.Fail(go->name, "the root has no component of class '" + cls + "'");
        if (doc.contains("uiType")) {
            static const std::map<std::string, UIType> kinds = {
                {"Normal", UIType::Normal}, {"Fixed", UIType::Fixed}, {"PopUp", UIType::PopUp}, {"None", UIType::None}};
            std::string k = doc["uiType"].is_string() ? doc["uiType"].get<std::string>() : "";
            auto it = kinds.find(k);
            // The kind is stored only when the component is a UIBase; for other classes a valid
            // name has no effect.
            if (it == kinds.end()) b.Fail(go->name, "unknown uiType '" + k + "'");
            else if (auto* ui = dynamic_cast<UIBase*>(res.component)) ui->type = it->second;
        }
    }

    // Bind every bindable, innermost first (they were made in that order).
    const json* assets = doc.contains("assets") ? &doc["assets"] : nullptr;
    // Waits for the complete tree because a field may name a node at some depth below its
    // component. Each binder searches from its component's own node, while "assets" is shared by
    // the whole file.
    for (auto& p : b.bindables) {
        auto* target = dynamic_cast<Bindable*>(p.comp);
        FieldBinder binder(file, p.cls, p.node, assets, &b.errors, target);
        // An exception from one component is recorded as an error, and the remaining ones are
        // still bound.
        try {
            target->DeclareFields(binder);
        } catch (const std::exception& e) {
            binder.Fail(std::string("binding ") + p.cls + " failed: " + e.what());
        }
    }
    res.errors = b.errors;
    // All or nothing: a single error destroys the tree, and both pointers are cleared because they
    // would refer to destroyed objects. The caller still receives the full error list.
    if (!res.errors.empty() && go) {
        engine().DestroyImmediate(go);
        res.root = nullptr;
        res.component = nullptr;
    }
    return res;
}

void UiLayout::RegisterTemplate(const std::string& resourcePath, const std::string& file) {
    // The file name is captured by value because the function runs later, when the template is
    // instantiated. The layout is read and built anew each time.
    Resources::RegisterTemplate(resourcePath, [file](Transform* parent) -> GameObject* {
        LayoutResult r = Build(file, parent);
        if (!r.ok()) return nullptr;
        // Build leaves the root inactive. Activating it here, after binding, means the components
        // wake with their fields already filled.
        r.root->SetActive(true);
        return r.root;
    });
}
