/*
 * Launches copies of one template image at intervals and sends each to a target by chained tweens.
 * DoAnim and DoAnim1 both go through Run, which starts a repeating launcher and, separately, a
 * delayed task for the reward; they differ in launch function, start coordinates and whether the
 * particle effect plays. The random source and the time counter live in a Flight shared by the
 * launches of one run.
 */
#include "ui/GoldAni.h"

#include <memory>

#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "time/TimeApi.h"
#include "ui/UiAnim.h"

using namespace pb;

// State of one run, kept alive by the shared pointer in the launcher lambda.
struct GoldAni::Flight {
    // Seeded from the game's random source so that a seeded run repeats.
    std::mt19937 rng{static_cast<uint32_t>(random::Engine()())};
    float elapsed = 0;
    int Draw(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    // Bit 1 of the draw picks the sign: 6 (binary 110) gives 1, 5 (binary 101) gives -1.
    int Sign() { return (std::uniform_int_distribution<int>(0, 0x7fffffff)(rng) & 2) ? 1 : -1; }
};

void GoldAni::DeclareFields(FieldBinder& b) {
    b.Bind("end", end);
    b.Bind("end1", end1);
    b.Bind("effect", effect);
}

// Counts by the name that both launch methods give their copies, so a new name there must be
// matched here.
int GoldAni::flyingCount() const {
    int n = 0;
    for (Transform* ch : transform().children())
        if (ch->gameObject()->name == "hongbaoFly" && !ch->gameObject()->destroyed()) ++n;
    return n;
}

void GoldAni::Run(int32_t num, CallBack addMoney, bool playEffect, std::function<void(Flight&)> launch) {
    auto f = std::make_shared<Flight>();
    // The delayed task keeps the id and looks the object up again, since a stored pointer could
    // dangle by then.
    uint64_t self = gameObject()->id();
    // num sets how long launching lasts, not an exact count: 10 gives 0.5 s. Since elapsed
    // restarts from 0, frames of 0.04 s launch on every second frame, 0.08 s apart.
    uianim::Float(gameObject(), 0, 1, static_cast<float>(num) * kLaunchEvery, uianim::Linear, [f, launch](float) {
        f->elapsed += time().deltaTime;
        if (f->elapsed >= kLaunchEvery) {
            f->elapsed = 0;
            launch(*f);
        }
    });
    TimerSystem::Instance().AddTimeTask(
        [self, playEffect, addMoney] {
            // The reward is booked even if the flight's object went away meanwhile.
            if (playEffect) {
                GameObject* go = pb::engine().FindById(self);
                GoldAni* g = go ? go->GetComponent<GoldAni>() : nullptr;
                if (g && g->effect)
                    if (auto* p = g->effect->GetComponentInChildren<ParticleEffect>(true)) p->Play();
            }
            if (addMoney) addMoney();
        },
        kCallbackAfter);
}

void GoldAni::DoAnim(int32_t num, Vector2 startPos, CallBack addMoney) {
    Run(num, std::move(addMoney), true, [this, startPos](Flight& f) { LaunchCanvas(f, startPos); });
}

void GoldAni::DoAnim1(int32_t num, GameObject* start, CallBack addMoney) {
    if (!start) {
        log::Error("GoldAni.DoAnim1 without a start object");
        // The reward is still booked after the usual delay, though nothing flies.
        Run(0, std::move(addMoney), false, [](Flight&) {});
        return;
    }
    Vector3 from = start->transform().position();
    Run(num, std::move(addMoney), false, [this, from](Flight& f) { LaunchWorld(f, from); });
}

void GoldAni::LaunchCanvas(Flight& f, Vector2 startPos) {
    if (!end) {
        log::Error("GoldAni has no end target");
        return;
    }
    GameObject* go = Resources::Instantiate(kTemplate, &transform());
    if (!go) return;
    go->name = "hongbaoFly";
    auto* rt = RectOf(go);
    auto* img = go->GetComponent<Image>();
    if (!rt || !img) {
        log::Error("{} needs a rectangle and an image", kTemplate);
        engine().Destroy(go);
        return;
    }
    rt->SetAnchoredPosition(startPos);
    int a = f.Draw(0, 49);
    int sx = f.Sign(), sy = f.Sign();
    Vector3 target = end->transform().position();
    // The offsets lie on a diamond where |x| + |y| = 50: a = 20 with signs 1 and -1 gives (20,
    // -30).
    Vector2 burst = startPos + Vector2{float(a * sx), float((50 - a) * sy)};
    uianim::AnchorPosTo(*rt, burst, 0.3f, uianim::BackOut, [go, img, target] {
        uianim::MoveTo(go->transform(), {target.x, target.y, 0}, 1.f, uianim::BackIn,
                       [go, img] { uianim::FadeTo(*img, 0.9f, 0.2f, [go] { pb::engine().Destroy(go); }); });
    });
}

void GoldAni::LaunchWorld(Flight& f, Vector3 startWorld) {
    if (!end1) {
        log::Error("GoldAni has no end1 target");
        return;
    }
    GameObject* go = Resources::Instantiate(kTemplate, &transform());
    if (!go) return;
    go->name = "hongbaoFly";
    auto* img = go->GetComponent<Image>();
    if (!img) {
        log::Error("{} needs an image", kTemplate);
        engine().Destroy(go);
        return;
    }
    go->transform().SetPosition(startWorld);
    (void)f.Draw(0, 49);  // drawn as the canvas flight does, so both use the source alike
    uianim::MoveTo(go->transform(), end1->position(), 1.f, uianim::BackIn,
                   [go, img] { uianim::FadeTo(*img, 0.1f, 0.2f, [go] { pb::engine().Destroy(go); }); });
}
