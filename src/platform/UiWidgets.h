#pragma once
// The widgets of the interface, as plain data a renderer draws and the event pass drives. Each
// is a component on an object that also carries a RectTransform.
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Resources.h"
#include "platform/UiRect.h"

namespace pb {

// A list of listeners called in the order added; a listener may add or remove others.
template <typename... A>
class UiEvent {
public:
    using Fn = std::function<void(A...)>;
    int AddListener(Fn fn) {
        list_.push_back({next_, std::move(fn)});
        return next_++;
    }
    void RemoveListener(int id) {
        for (auto& e : list_)
            if (e.first == id) e.second = nullptr;
    }
    void RemoveAllListeners() {
        for (auto& e : list_) e.second = nullptr;
    }
    size_t listenerCount() const {
        size_t n = 0;
        for (auto& e : list_)
            if (e.second) ++n;
        return n;
    }
    // A listener that throws is logged; the others still run.
    void Invoke(A... args) {
        auto copy = list_;
        for (auto& e : copy)
            if (e.second) Call(e.second, args...);
    }

private:
    static void Call(const Fn& fn, A... args);
    std::vector<std::pair<int, Fn>> list_;
    int next_ = 1;
};

void LogListenerFailure(const char* what);

template <typename... A>
void UiEvent<A...>::Call(const Fn& fn, A... args) {
    try {
        fn(args...);
    } catch (const std::exception& e) {
        LogListenerFailure(e.what());
    } catch (...) {
        LogListenerFailure("unknown error");
    }
}

// Alpha, interactability and touch blocking for a whole subtree.
class CanvasGroup : public Component {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a) { alpha_ = Clamp01(a); }
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

private:
    float alpha_ = 1;
};

// The product of the canvas groups' alphas above and on go.
float GroupAlpha(const GameObject* go);
// False when a canvas group on go or above it is not interactable.
bool GroupsAllowInteraction(const GameObject* go);
// False when a canvas group on go or above it does not block touches.
bool GroupsAllowRaycast(const GameObject* go);

// Anything drawn: a colour and whether it takes touches.
class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;
    // Colour alpha times the canvas groups' alpha: what the renderer draws with.
    float DrawAlpha() const { return color.a * GroupAlpha(gameObject()); }
};

enum class ImageType { Simple, Filled };
enum class FillMethod { Horizontal, Vertical, Radial360 };

class Image : public Graphic {
public:
    Sprite sprite;
    ImageType type = ImageType::Simple;
    FillMethod fillMethod = FillMethod::Horizontal;
    int fillOrigin = 0;  // horizontal: 0 left, 1 right; radial: 0 bottom, 1 right, 2 top, 3 left
    bool fillClockwise = true;
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float f) { fillAmount_ = Clamp01(f); }

private:
    float fillAmount_ = 1;
};

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

class Text : public Graphic {
public:
    Text() { raycastTarget = false; }  // labels let touches through to what lies under them
    std::string text;                  // UTF-8
    int fontSize = 28;
    TextAnchor alignment = TextAnchor::MiddleCenter;
};

// Something that can be pressed.
class Selectable : public Component {
public:
    bool interactable = true;
    // Active, enabled, interactable itself and under interactable canvas groups.
    bool IsInteractable() const;
    // What a completed tap does; false (and nothing done) when not interactable.
    virtual bool Click() = 0;
};

class Button : public Selectable {
public:
    UiEvent<> onClick;
    bool Click() override;
};

class Toggle : public Selectable {
public:
    UiEvent<bool> onValueChanged;
    GameObject* graphic = nullptr;  // shown while on, when set
    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on);
    bool Click() override;

private:
    bool isOn_ = true;
};

// A viewport that scrolls its content by drags.
class ScrollRect : public Component {
public:
    RectTransform* content = nullptr;
    RectTransform* viewport = nullptr;  // null: this object's rectangle
    bool horizontal = false;
    bool vertical = true;
    // Moves the content by delta (in the viewport's units), kept inside the viewport's edges.
    void Scroll(Vector2 delta);
    // Content placed outside the edges is pulled back each frame.
    void Update() override { Scroll({0, 0}); }
    // Vertical position: 1 at the top, 0 at the bottom (1 when the content fits).
    float verticalNormalizedPosition() const;
};

// Records the states and parameters it is told to play; the renderer may show the current one.
class Animator : public Component {
public:
    void Play(const std::string& state);
    void SetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool v);
    const std::string& currentState() const { return current_; }
    // Every request in order: "state", "trigger:name", "bool:name=1".
    const std::vector<std::string>& played() const { return played_; }
    float speed = 1;

private:
    std::string current_;
    std::vector<std::string> played_;
};

// A particle effect: Play starts it for duration seconds of game time.
class ParticleEffect : public Component {
public:
    float duration = 1;
    void Play();
    void Stop() { playing_ = false; }
    bool isPlaying() const;
    int playCount() const { return playCount_; }

private:
    bool playing_ = false;
    float startedAt_ = 0;
    int playCount_ = 0;
};

}  // namespace pb
