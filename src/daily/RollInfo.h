#pragma once
// Generated withdrawal notices: a vertical list that scrolls up one line at a time with one
// highlighted line (RollInfo), and a marquee of five notices (PaomaDeng).
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "daily/DailyWidgets.h"
#include "platform/Math.h"
#include "platform/Object.h"

// The lines are the children of its object, each with a DailyText; top line first.
class RollInfo : public pb::Component {
public:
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
    void SetName(DailyText& line);
    std::string Notice();
    // 0.3 six times in ten, else one of the other five amounts; in its shortest form.
    std::string GetJine();

    // The child position that is highlighted: the third from the bottom.
    int HighlightSlot() const { return transform().childCount() - 3; }

    // A notice list of `lines` lines spaced `lineHeight` apart, under parent.
    static RollInfo* Make(pb::Transform* parent, int lines = 7, float lineHeight = 40.f);
};

// The marquee: the DailyText on its own object.
class PaomaDeng : public pb::Component {
public:
    std::mt19937 random;
    std::vector<int32_t> lis{100, 150, 200, 100, 100, 100, 150, 100, 100, 150, 100, 100};
    DailyText* paoma = nullptr;

    PaomaDeng();
    void Start() override;
    // Rewrites the marquee with five fresh notices (run when its panel is shown).
    void Paoma();
    // The marquee text of five (ID, amount) notices.
    static std::string Compose(const std::array<int32_t, 5>& ids, const std::array<int32_t, 5>& amounts);

    static PaomaDeng* Make(pb::Transform* parent);

private:
    int Draw(int min, int max);  // [min, max)
};
