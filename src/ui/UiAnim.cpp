#include "ui/UiAnim.h"

#include <memory>
#include <string>
#include <vector>

#include "core/Singletons.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace uianim {

float Linear(float t) { return t; }

namespace {
constexpr float kBack = 1.70158f;
}
float BackIn(float t) { return t * t * ((kBack + 1) * t - kBack); }
float BackOut(float t) {
    float u = t - 1;
    return u * u * ((kBack + 1) * u + kBack) + 1;
}

namespace {
enum class Kind { Float, Scale, AnchorPos, Move, FadeGroup, FadeImage };

struct Anim {
    uint64_t id;
    uint64_t target;  // object id, 0: none
    Kind kind;
    float duration, elapsed = 0;
    EaseFn ease;
    std::function<void(float)> step;  // gets eased progress 0..1
    Done done;
    bool dead = false;
};

// Runs the animations in the frame loop's tween slot; made fresh with each game world.
class Runner {
public:
    Runner() { Install(); }
    void Install() {
        pb::Engine* e = pb::Engine::Current();
        if (!e || e == engine_) return;
        engine_ = e;
        // Looked up each time: the game world (and this runner) may be replaced under the engine.
        e->SetLateUpdate([](float dt, float) {
            if (LazyInstance<Runner>::HasInstance()) LazyInstance<Runner>::Instance().Step(dt);
        });
        e->AddDestroyListener([](pb::GameObject* go) {
            if (LazyInstance<Runner>::HasInstance()) LazyInstance<Runner>::Instance().KillTarget(go->id());
        });
    }
    uint64_t Add(Anim a) {
        Install();
        a.id = next_++;
        if (a.target && a.kind != Kind::Float)
            for (auto& o : list_)
                if (o.target == a.target && o.kind == a.kind) o.dead = true;
        list_.push_back(std::move(a));
        return list_.back().id;
    }
    void Kill(uint64_t id) {
        for (auto& a : list_)
            if (a.id == id) a.dead = true;
    }
    bool Active(uint64_t id) const {
        for (auto& a : list_)
            if (a.id == id && !a.dead) return true;
        return false;
    }
    void KillTarget(uint64_t target) {
        for (auto& a : list_)
            if (a.target == target) a.dead = true;
    }
    size_t Count() const {
        size_t n = 0;
        for (auto& a : list_)
            if (!a.dead) ++n;
        return n;
    }
    void Step(float dt) {
        size_t n = list_.size();  // added while stepping: from the next frame
        for (size_t i = 0; i < n; ++i) {
            if (list_[i].dead) continue;
            list_[i].elapsed += dt;
            float t = list_[i].duration > 0 ? std::min(1.f, list_[i].elapsed / list_[i].duration) : 1.f;
            auto step = list_[i].step;
            bool finished = t >= 1;
            try {
                if (step) step(list_[i].ease ? list_[i].ease(t) : t);
            } catch (const std::exception& e) {
                pb::log::Error("animation step failed: {}", e.what());
                finished = true;
            }
            if (list_[i].dead) continue;  // the step killed it
            if (finished) {
                list_[i].dead = true;
                auto done = std::move(list_[i].done);
                try {
                    if (done) done();
                } catch (const std::exception& e) {
                    pb::log::Error("animation completion failed: {}", e.what());
                }
            }
        }
        std::erase_if(list_, [](const Anim& a) { return a.dead; });
    }

private:
    pb::Engine* engine_ = nullptr;
    std::vector<Anim> list_;
    uint64_t next_ = 1;
};

Runner& R() { return LazyInstance<Runner>::Instance(); }

Handle Start(pb::GameObject* target, Kind kind, float duration, EaseFn ease, std::function<void(float)> step, Done done) {
    Anim a{0, target ? target->id() : 0, kind, duration, 0, ease, std::move(step), std::move(done)};
    return Handle(R().Add(std::move(a)));
}
}  // namespace

void Handle::Kill() const {
    if (id_ && LazyInstance<Runner>::HasInstance()) R().Kill(id_);
}
bool Handle::active() const { return id_ && LazyInstance<Runner>::HasInstance() && R().Active(id_); }

Handle Float(pb::GameObject* target, float from, float to, float duration, EaseFn ease, std::function<void(float)> step,
             Done done) {
    return Start(target, Kind::Float, duration, ease,
                 [from, to, step = std::move(step)](float k) {
                     if (step) step(from + (to - from) * k);
                 },
                 std::move(done));
}

Handle ScaleTo(pb::Transform& t, pb::Vector3 to, float duration, EaseFn ease, Done done) {
    pb::Vector3 from = t.localScale();
    pb::Transform* tp = &t;
    return Start(t.gameObject(), Kind::Scale, duration, ease, [tp, from, to](float k) { tp->SetLocalScale(from + (to - from) * k); },
                 std::move(done));
}

Handle AnchorPosTo(pb::RectTransform& rt, pb::Vector2 to, float duration, EaseFn ease, Done done) {
    pb::Vector2 from = rt.anchoredPosition();
    pb::RectTransform* p = &rt;
    return Start(rt.gameObject(), Kind::AnchorPos, duration, ease,
                 [p, from, to](float k) { p->SetAnchoredPosition(from + (to - from) * k); }, std::move(done));
}

Handle MoveTo(pb::Transform& t, pb::Vector3 to, float duration, EaseFn ease, Done done) {
    pb::Vector3 from = t.position();
    pb::Transform* tp = &t;
    return Start(t.gameObject(), Kind::Move, duration, ease, [tp, from, to](float k) { tp->SetPosition(from + (to - from) * k); },
                 std::move(done));
}

Handle FadeTo(pb::CanvasGroup& g, float to, float duration, Done done) {
    float from = g.alpha();
    pb::CanvasGroup* p = &g;
    return Start(g.gameObject(), Kind::FadeGroup, duration, Linear, [p, from, to](float k) { p->SetAlpha(from + (to - from) * k); },
                 std::move(done));
}

Handle FadeTo(pb::Image& img, float to, float duration, Done done) {
    float from = img.color.a;
    pb::Image* p = &img;
    return Start(img.gameObject(), Kind::FadeImage, duration, Linear,
                 [p, from, to](float k) { p->color.a = from + (to - from) * k; }, std::move(done));
}

void KillAll(pb::GameObject* target) {
    if (target && LazyInstance<Runner>::HasInstance()) R().KillTarget(target->id());
}
size_t runningCount() { return LazyInstance<Runner>::HasInstance() ? R().Count() : 0; }

}  // namespace uianim
