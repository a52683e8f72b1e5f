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

// How a widget is drawn at a moment, on top of its layout: scaled about its centre, moved (in
// screen pixels, y up) and faded. Only the picture moves; the layout and the touch areas stay.
struct DrawPose {
    float scale = 1;
    Vector2 offset{0, 0};
    float alpha = 1;
    bool identity() const { return scale == 1 && offset.x == 0 && offset.y == 0 && alpha == 1; }
};

// Something that can be pressed.
class Selectable : public Component {
public:
    bool interactable = true;
    // The press as the pointer gives it (game-clock times; negative: none yet).
    void NotePressed(bool down);
    bool held() const { return held_; }
    // Shrinks to 0.94 while held (80 ms), springs back with a small overshoot when let go.
    DrawPose PressPose(float now) const;
    // Active, enabled, interactable itself and under interactable canvas groups.
    bool IsInteractable() const;
    // What a completed tap does; false (and nothing done) when not interactable.
    virtual bool Click() = 0;

private:
    bool held_ = false;
    float downAt_ = -100, upAt_ = -100;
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

// Plays named clips on its object's picture and records every request. The clips the game's
// layouts name: "level1_guide" (a finger swiping up), "level2_guide" (a finger swiping across),
// "Open" (a pop in); any other state holds still.
class Animator : public Component {
public:
    void Play(const std::string& state);
    // The current clip's pose at game time `now` (looping clips loop).
    DrawPose PoseAt(float now) const;
    float startedAt() const { return startedAt_; }
    void SetTrigger(const std::string& name);
    void SetBool(const std::string& name, bool v);
    const std::string& currentState() const { return current_; }
    // Every request in order: "state", "trigger:name", "bool:name=1".
    const std::vector<std::string>& played() const { return played_; }
    float speed = 1;

private:
    std::string current_;
    std::vector<std::string> played_;
    float startedAt_ = 0;
};

// A particle effect: Play starts it for duration seconds of game time, and throws its preset's
// particles ("sparkle", "confetti", "coins") from the middle of its object's rectangle.
class ParticleEffect : public Component {
public:
    float duration = 1;
    std::string preset = "sparkle";
    void Play();
    void Stop() { playing_ = false; }
    bool isPlaying() const;
    int playCount() const { return playCount_; }

private:
    bool playing_ = false;
    float startedAt_ = 0;
    int playCount_ = 0;
};

// A panel's pop: shown, it grows from 0.6 past 1.05 to 1 in 0.25 s (back-out) while its
// backdrop fades in; hidden, it is still drawn for 0.15 s, shrinking and fading out.
class PanelMotion : public Component {
public:
    static constexpr float kIn = 0.25f, kOut = 0.15f;
    void NoteShown();
    void NoteHidden();
    // The pose of the panel's window at game time `now`, and the backdrop's alpha.
    DrawPose WindowPose(float now) const;
    float BackdropAlpha(float now) const;
    // Hidden less than kOut ago: the renderer still draws it.
    bool ClosingAt(float now) const { return hidden_ && now - at_ < kOut; }

private:
    bool hidden_ = true;
    float at_ = -100;
};

}  // namespace pb
