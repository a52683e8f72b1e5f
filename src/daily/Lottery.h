#pragma once
// Reusable draws for prize wheels: a weighted draw of an identifier, and highlight runs over a
// set of items that end on the prize.
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Object.h"
#include "platform/Reactive.h"

struct WeightInfo {
    int32_t Weighet = 0;
    int32_t ID = 0;
};

class Lottery {
public:
    // Entries are (identifier, weight) in their enumeration order. Each identifier wins with
    // the chance weight / total; an entry of weight 0 (or below) never wins. 0 when there is
    // nothing to draw: no entries or no positive weight.
    static int32_t GetRewardID_Int(const std::vector<std::pair<int32_t, int32_t>>& weights);
    // The identifier that a draw of `a` (0 to total - 1) lands on.
    static int32_t Pick(const std::vector<WeightInfo>& entries, int64_t a);
};

namespace LotteryExtension {

class LotteryAni {
public:
    enum class Type { Random = 0, Order = 1 };
    using Items = std::vector<pb::Transform*>;

    // The item highlighted now, shared by every run.
    static pb::ReactiveProperty<pb::Transform*>& mLunboingTrans();

    // lunboTimes random highlights, one every durTime / lunboTimes from 0, never the same item
    // twice in a row; then `target` at durTime, and onComplete.
    static pb::ReactiveProperty<pb::Transform*>& PlayRandomSkip(const Items& items, pb::Transform* target,
                                                                int lunboTimes, float durTime,
                                                                std::function<void()> onComplete);
    // Every item in order, `loops` times over, one per step of durTime / (count * loops) from
    // one step; then from the first item on until `target`; onComplete with that last one.
    static pb::ReactiveProperty<pb::Transform*>& PlayOrderSkipAni(const Items& items, pb::Transform* target, int loops,
                                                                  float durTime, std::function<void()> onComplete);

    // A new run replaces the one still going; Stop ends it without its completion.
    static void Stop();

    // The highlight times of an order run and the items they show (the last is the target).
    static std::vector<std::pair<float, pb::Transform*>> OrderSteps(const Items& items, pb::Transform* target,
                                                                    int loops, float durTime);
};

}  // namespace LotteryExtension
