#pragma once
// Generated withdrawal notices: a vertical list that scrolls up one line at a time with one
// highlighted line (RollInfo), and a marquee of five notices (PaomaDeng). Both draw through the
// interface's texts, so any panel layout can carry them.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/UiWidgets.h"

// The lines are the children of its object, each with a Text (and a CanvasGroup that hides it
// while it wraps round); top line first.
class RollInfo : public pb::Component {
public:
    static constexpr const char* kTemplate = "Perfabs/Item/RollInfo";

    pb::Color ShowColor{0, 0, 0, 1};
    pb::Color DefaultColor{0.44705883f, 0.44705883f, 0.44705883f, 1};
    pb::Vector3 TopScale{0.8f, 0.8f, 0.8f};
    pb::Vector3 CenterScale{1, 1, 1};
    pb::Vector3 BottonScale{0.8f, 0.8f, 0.8f};
    float LoopTimeDistance = 1.5f;
    float MoveTime = 0.5f;
    std::string mInsetStr = "*";
    std::array<float, 6> mJinE{0.3f, 0.4f, 0.5f, 20.f, 50.f, 100.f};

    void Start() override;
    void OnDestroy() override;

    // One scroll step (every LoopTimeDistance seconds once started).
    void Step();
    // A fresh notice "{name}成功提现{amount}元" into the line.
    void SetName(pb::Text& line);
    std::string Notice();
    // 0.3 six times in ten, else one of the other five amounts; in its shortest form.
    std::string GetJine();

    // The child position that is highlighted: the third from the bottom.
    int HighlightSlot() const { return transform().childCount() - 3; }

    // A notice list of `lines` lines spaced `lineHeight` apart, under parent.
    static RollInfo* Make(pb::Transform* parent, int lines = 7, float lineHeight = 40.f);
};

// The marquee: the Text on its own object. Rewritten each time its panel is shown.
class PaomaDeng : public pb::Component {
public:
    static constexpr const char* kTemplate = "Perfabs/Item/PaomaDeng";

    std::mt19937 random;
    std::vector<int32_t> lis{100, 150, 200, 100, 100, 100, 150, 100, 100, 150, 100, 100};
    pb::Text* paoma = nullptr;

    PaomaDeng();
    void Start() override;
    // Its panel being shown activates it: a fresh marquee each time, starting at the strip's left.
    void OnEnable() override;
    // Inside a clipping strip (a scroll view parent) the text runs to the left at scrollSpeed
    // pixels a second and comes back in from the right once it has passed.
    void Update() override;
    float scrollSpeed = 70.f;
    // The marquee's width in pixels at its font size (CJK characters one em, others about half).
    float TextWidth() const;
    // Rewrites the marquee with five fresh notices.
    void Paoma();
    // The marquee text of five (ID, amount) notices.
    static std::string Compose(const std::array<int32_t, 5>& ids, const std::array<int32_t, 5>& amounts);

    static PaomaDeng* Make(pb::Transform* parent);

private:
    int Draw(int min, int max);  // [min, max)
};
