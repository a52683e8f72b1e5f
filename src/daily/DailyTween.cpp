/*
 * Advances a list of timed tweens by the frame's deltaTime, passing each eased fraction to its
 * apply callback. Finished ones leave the list before their final apply(1) and done() run.
 */
#include "daily/DailyTween.h"

#include "platform/Engine.h"

void DailyTweens::Add(float seconds, Ease ease, std::function<void(float)> apply, std::function<void()> done) {
    tweens_.push_back({seconds, 0.f, ease, std::move(apply), std::move(done)});
}

float DailyTweens::Apply(Ease e, float t) {
    // Starts fast and slows towards the end: t = 0.5 gives 0.75, while 0 and 1 map to themselves.
    if (e == Ease::OutQuad) return t * (2.f - t);
    return t;
}

void DailyTweens::Update() {
    float dt = engine().time().deltaTime;
    // A done() may start new tweens: collect the finished ones first, call them after.
    std::vector<Item> finished;
    for (size_t i = 0; i < tweens_.size();) {
        Item& it = tweens_[i];
        it.elapsed += dt;
        if (it.seconds <= 0.f || it.elapsed >= it.seconds) {
            finished.push_back(std::move(it));
            tweens_.erase(tweens_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The length is above zero and not yet reached here, so the fraction stays below 1.
        if (it.apply) it.apply(Apply(it.ease, it.elapsed / it.seconds));
        ++i;
    }
    for (auto& it : finished) {
        if (it.apply) it.apply(1.f);
        if (it.done) it.done();
    }
}

DailyTweens& DailyTweens::On(pb::GameObject& go) {
    if (auto* t = go.GetComponent<DailyTweens>()) return *t;
    return *go.AddComponent<DailyTweens>();
}
