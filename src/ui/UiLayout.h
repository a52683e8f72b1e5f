#pragma once
// Layouts: the interface's widget trees as JSON files under assets/ui/, and the binding of a
// component's fields to the named nodes of its tree.
//
// A panel file (assets/ui/<Class>.json):
//   {"class": "SetPanel", "uiType": "PopUp", "assets": {"ysxy": "text/user_agreement.txt"},
//    "root": NODE}
// A node:
//   {"name": "exitBtn", "type": "rect|image|text|button|toggle|scroll", "active": true,
//    "rect": {"anchor": "center|top|bottom|left|right|top-left|...|stretch",
//             "anchorMin": [x, y], "anchorMax": [x, y], "pivot": [x, y],
//             "pos": [x, y], "size": [w, h], "scale": [x, y]},
//    "color": "#RRGGBB(AA)", "sprite": "path", "fill": {"method": "horizontal|vertical|radial",
//    "amount": 0.5, "origin": 0}, "raycast": true,
//    "text": "...", "fontSize": 28, "textColor": "#..", "align": "center|left|right|top|...",
//    "interactable": true, "isOn": true,
//    "group": {"alpha": 1, "interactable": true, "blocksRaycasts": true},
//    "scroll": {"content": "childName", "vertical": true, "horizontal": false},
//    "animator": true, "particles": {"duration": 1},
//    "component": "ClassName" | ["A", "B"],
//    "repeat": {"count": 7, "step": [110, 0]},
//    "children": [NODE, ...]}
// Buttons and toggles carry an image (their colour and sprite); a "text" on them makes a child
// label named "Text". Images appear on other nodes when they give a colour or a sprite.
//
// Binding: a component that derives from Bindable lists its fields in DeclareFields:
//   void DeclareFields(FieldBinder& b) override {
//       b.Bind("exitBtn", exitBtn);        // Button*, Toggle*, Text*, Image*, GameObject*,
//       b.BindList("btnsSign", btnsSign);  // Transform*, RectTransform*, ...; lists of them or
//       b.BindText("ysxy", ysxy);          // of item components; text assets of "assets"
//   }
// A field is the node of that name inside the component's own node, not looking into nodes
// that carry another bindable component. A list field is a node whose children are the
// elements, in order. A field the layout lacks is an error naming the file, class and field.
// Components named in "component" must be registered first (UiComponents::Register<T>()).
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/CoreApi.h"
#include "platform/UiCanvas.h"

class Bindable;

// One bound field, as the script runner and the state dump reach it.
struct FieldEntry {
    enum class Kind { Object, List, TextAsset };
    std::string name;
    Kind kind = Kind::Object;
    std::function<pb::GameObject*()> object;         // Object
    std::function<Bindable*()> bindable;             // Object: the field's own fields, if any
    std::function<size_t()> count;                   // List
    std::function<pb::GameObject*(size_t)> element;  // List
    std::function<Bindable*(size_t)> item;           // List: an element's own fields, if any
};

class FieldBinder;

class Bindable {
public:
    virtual ~Bindable() = default;
    virtual void DeclareFields(FieldBinder&) {}
    const std::vector<FieldEntry>& boundFields() const { return boundFields_; }
    const FieldEntry* FindField(const std::string& name) const;

private:
    friend class FieldBinder;
    std::vector<FieldEntry> boundFields_;
};

namespace uilayout_detail {
template <typename T>
pb::GameObject* ObjectOf(T* p) {
    if (!p) return nullptr;
    if constexpr (std::is_same_v<T, pb::GameObject>) return p;
    else if constexpr (std::is_same_v<T, pb::Transform>) return p->gameObject();
    else return p->gameObject();
}
template <typename T>
Bindable* BindableOf(T* p) {
    if constexpr (std::is_base_of_v<Bindable, T>) return p;
    else return nullptr;
}
}  // namespace uilayout_detail

class FieldBinder {
public:
    FieldBinder(std::string file, std::string owner, pb::GameObject* scope, const nlohmann::json* assets,
                std::vector<std::string>* errors, Bindable* target);

    template <typename T>
    void Bind(const std::string& name, T*& member) {
        pb::GameObject* go = FindNode(name);
        if (!go) return;
        T* v = Resolve<T>(go, name);
        if (!v) return;
        member = v;
        FieldEntry e;
        e.name = name;
        e.object = [&member] { return uilayout_detail::ObjectOf(member); };
        e.bindable = [&member] { return uilayout_detail::BindableOf(member); };
        Add(std::move(e));
    }

    template <typename T>
    void BindList(const std::string& name, std::vector<T*>& member) {
        pb::GameObject* go = FindNode(name);
        if (!go) return;
        std::vector<T*> out;
        int i = 0;
        for (pb::Transform* ch : go->transform().children()) {
            T* v = Resolve<T>(ch->gameObject(), name + "[" + std::to_string(i++) + "]");
            if (!v) return;
            out.push_back(v);
        }
        member = std::move(out);
        BindMadeList(name, member);
    }

    // A list the panel fills itself at run time (items made from a template), so scripts and the
    // state dump reach its elements as they are then; the layout has no node for it.
    template <typename T>
    void BindMadeList(const std::string& name, std::vector<T*>& member) {
        FieldEntry e;
        e.name = name;
        e.kind = FieldEntry::Kind::List;
        e.count = [&member] { return member.size(); };
        e.element = [&member](size_t k) { return k < member.size() ? uilayout_detail::ObjectOf(member[k]) : nullptr; };
        e.item = [&member](size_t k) { return k < member.size() ? uilayout_detail::BindableOf(member[k]) : nullptr; };
        Add(std::move(e));
    }

    // A text asset named under the file's "assets".
    void BindText(const std::string& name, std::string& member);

    // The node of that name in scope; an error (and null) when missing or not unique.
    pb::GameObject* FindNode(const std::string& name);
    void Fail(const std::string& what);
    const std::string& file() const { return file_; }

private:
    template <typename T>
    T* Resolve(pb::GameObject* go, const std::string& field) {
        if constexpr (std::is_same_v<T, pb::GameObject>) {
            return go;
        } else if constexpr (std::is_same_v<T, pb::Transform>) {
            return &go->transform();
        } else {
            T* c = go->GetComponent<T>();
            if (!c)
                Fail("field '" + field + "' of " + owner_ + " is node '" + go->name + "', which has no " +
                     DemangledName(typeid(T)));
            return c;
        }
    }
    void Add(FieldEntry e);

    std::string file_, owner_;
    pb::GameObject* scope_;
    const nlohmann::json* assets_;
    std::vector<std::string>* errors_;
    Bindable* target_;
};

// Components that layouts may name, by class name.
class UiComponents {
public:
    using Maker = std::function<pb::Component*(pb::GameObject*)>;
    template <typename T>
    static void Register() {
        Register(DemangledName(typeid(T)), [](pb::GameObject* go) -> pb::Component* { return go->AddComponent<T>(); });
    }
    static void Register(const std::string& name, Maker make);
    static bool Has(const std::string& name);
    static pb::Component* Make(const std::string& name, pb::GameObject* go);
};

struct LayoutResult {
    pb::GameObject* root = nullptr;
    pb::Component* component = nullptr;  // the root's component named by "class", if any
    std::vector<std::string> errors;
    bool ok() const { return root && errors.empty(); }
};

class UiLayout {
public:
    // Builds assets/<file> under parent. The root is left inactive, so no component hook runs
    // before the caller activates it. Errors are logged and returned; a failed build is destroyed.
    static LayoutResult Build(const std::string& file, pb::Transform* parent);
    static LayoutResult BuildJson(const nlohmann::json& doc, const std::string& file, pb::Transform* parent);
    // A resource template built from a layout file (the object is active when made).
    static void RegisterTemplate(const std::string& resourcePath, const std::string& file);
    static pb::Color ParseColor(const std::string& text, bool* ok = nullptr);
};
