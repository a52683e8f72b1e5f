#pragma once
// Small time-driven tweens for the daily panels (moves, scales, the wheel's turn), run by a
// component on the animated object so they stop with it.
#include <functional>
#include <vector>

#include "platform/Object.h"

class DailyTweens : public pb::Component {
public:
    enum class Ease { Linear, OutQuad };

    // apply(eased fraction) each frame for `seconds` of game time, then exactly apply(1) and
    // done(). A tween of no length ends at the next frame.
    void Add(float seconds, Ease ease, std::function<void(float)> apply, std::function<void()> done = {});
    size_t running() const { return tweens_.size(); }
    void Update() override;

    // The tweens of go, added when it has none yet.
    static DailyTweens& On(pb::GameObject& go);
    static float Apply(Ease e, float t);

private:
    struct Item {
        float seconds, elapsed;
        Ease ease;
        std::function<void(float)> apply;
        std::function<void()> done;
    };
    std::vector<Item> tweens_;
};
