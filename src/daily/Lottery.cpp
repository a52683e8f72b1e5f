/*
 * Draws a random id by weight, and separately animates a highlight over a list of items until it
 * lands on a target the caller has already chosen. Both play methods cancel what is pending,
 * schedule timers that write the shared mLunboingTrans property, and return that property for the
 * caller to watch. Only one animation can therefore run at a time.
 */
#include "daily/Lottery.h"

#include <algorithm>

#include "platform/Log.h"
#include "platform/Random.h"

int32_t Lottery::Pick(const std::vector<WeightInfo>& entries, int64_t a) {
    int64_t running = 0;
    // Each entry owns as many values of a as its weight: with weights 10, 0 and 30, 0 to 9 gives
    // the first id, 10 to 39 the third, and 40 or more gives 0.
    for (const auto& e : entries) {
        running += std::max<int32_t>(e.Weighet, 0);
        if (running > a) return e.ID;
    }
    return 0;
}

int32_t Lottery::GetRewardID_Int(const std::vector<std::pair<int32_t, int32_t>>& weights) {
    std::vector<WeightInfo> entries;
    entries.reserve(weights.size());
    int64_t sum = 0;
    for (const auto& [id, w] : weights) {
        entries.push_back({w, id});
        if (w < 0) pb::log::Warn("Lottery: weight {} of id {} counts as 0", w, id);
        sum += std::max<int32_t>(w, 0);
    }
    // With no positive weight there is nothing to draw, and the distribution below needs an upper
    // bound of at least 0.
    if (sum <= 0) return 0;
    std::uniform_int_distribution<int64_t> d(0, sum - 1);
    return Pick(entries, d(pb::random::Engine()));
}

namespace LotteryExtension {

namespace {
std::vector<pb::Subscription>& Pending() {
    static std::vector<pb::Subscription> pending;
    return pending;
}
void Schedule(float at, std::function<void()> fn) { Pending().push_back(pb::rx::Timer(at, std::move(fn))); }
}  // namespace

pb::ReactiveProperty<pb::Transform*>& LotteryAni::mLunboingTrans() {
    static pb::ReactiveProperty<pb::Transform*> current{nullptr};
    return current;
}

void LotteryAni::Stop() {
    // An animation stopped early does not run its onComplete, and the highlight stays where it
    // was.
    for (auto& s : Pending()) s.Dispose();
    Pending().clear();
}

pb::ReactiveProperty<pb::Transform*>& LotteryAni::PlayRandomSkip(const Items& items, pb::Transform* target,
                                                                 int lunboTimes, float durTime,
                                                                 std::function<void()> onComplete) {
    Stop();
    const int count = static_cast<int>(items.size());
    if (count > 0) {
        for (int i = 0; i < lunboTimes; ++i) {
            Schedule(durTime / static_cast<float>(lunboTimes) * static_cast<float>(i), [items, count] {
                int k = pb::random::Range(0, count);
                // Steps on by one so the highlight visibly moves; with a single item it lands on
                // the same one again.
                if (items[static_cast<size_t>(k)] == mLunboingTrans().Value()) k = (k + 1) % count;
                mLunboingTrans().SetValue(items[static_cast<size_t>(k)]);
            });
        }
    }
    Schedule(durTime, [target, onComplete = std::move(onComplete)] {
        mLunboingTrans().SetValue(target);
        if (onComplete) onComplete();
    });
    return mLunboingTrans();
}

std::vector<std::pair<float, pb::Transform*>> LotteryAni::OrderSteps(const Items& items, pb::Transform* target,
                                                                     int loops, float durTime) {
    std::vector<std::pair<float, pb::Transform*>> steps;
    const int count = static_cast<int>(items.size());
    if (count == 0) {
        steps.push_back({durTime, target});
        return steps;
    }
    loops = std::max(loops, 1);
    // durTime covers only the full turns: four items, two loops and 4 seconds give steps of 0.5
    // and eight highlights up to 4.0; a target in third place then adds three more, ending at 5.5.
    // The minimum of one loop keeps the divisor above zero.
    const float step = durTime / static_cast<float>(count * loops);
    int n = 0;
    for (int l = 0; l < loops; ++l)
        for (auto* it : items) steps.push_back({step * static_cast<float>(++n), it});
    auto at = std::find(items.begin(), items.end(), target);
    if (at == items.end()) {
        // Not on the wheel: highlighted straight after the full turns.
        pb::log::Warn("LotteryAni: the target is not one of the items");
        steps.push_back({step * static_cast<float>(++n), target});
        return steps;
    }
    for (auto it = items.begin(); it <= at; ++it) steps.push_back({step * static_cast<float>(++n), *it});
    return steps;
}

pb::ReactiveProperty<pb::Transform*>& LotteryAni::PlayOrderSkipAni(const Items& items, pb::Transform* target, int loops,
                                                                   float durTime, std::function<void()> onComplete) {
    Stop();
    auto steps = OrderSteps(items, target, loops, durTime);
    for (size_t i = 0; i < steps.size(); ++i) {
        // OrderSteps returns at least the target, so exactly one timer is the last and onComplete
        // is scheduled even for an empty list.
        bool last = i + 1 == steps.size();
        Schedule(steps[i].first, [t = steps[i].second, last, onComplete] {
            mLunboingTrans().SetValue(t);
            if (last && onComplete) onComplete();
        });
    }
    return mLunboingTrans();
}

}  // namespace LotteryExtension
