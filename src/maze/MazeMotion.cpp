/*
 * Moves an object's local scale or position over time through the current tween manager. The three
 * public functions first go through Manager, which hooks the object's engine once, then build a
 * tween whose target is the object. That target is what the destroy listener hands to KillTarget,
 * so a tween made here without SetTarget would outlive its object and write through a dead
 * pointer.
 */
#include "maze/MazeMotion.h"

#include <algorithm>
#include <vector>

#include "platform/Engine.h"

namespace pb::maze::motion {
namespace {

// Engines that already kill their objects' tweens on destroy.
std::vector<const Engine*>& Linked() {
    static std::vector<const Engine*> v;
    return v;
}

// Kills an object's tweens when it goes: one destroy listener per engine.
void Link(GameObject* go) {
    Engine* e = &go->engine();
    auto& linked = Linked();
    if (std::find(linked.begin(), linked.end(), e) != linked.end()) return;
    linked.push_back(e);
    // A hidden object marks the engine; when the engine tears it down the mark goes too.
    struct Mark : Component {
        void OnDestroy() override {
            // Another engine can later get the same address; a stale entry would make Link skip it
            // and leave it without a listener.
            auto& l = Linked();
            l.erase(std::remove(l.begin(), l.end(), &engine()), l.end());
        }
    };
    GameObject* holder = e->CreateObject("MotionLinks");
    holder->hidden = true;
    // A scene load must not destroy the mark while the engine lives on, or a second listener would
    // be added.
    holder->dontDestroyOnLoad = true;
    holder->AddComponent<Mark>();
    e->AddDestroyListener([](GameObject* g) {
        // Looked up at destroy time, since the manager may be gone by then.
        if (auto* m = TweenManager::Current()) m->KillTarget(g);
    });
}

TweenManager* Manager(GameObject* go) {
    if (!go) return nullptr;
    Link(go);
    return TweenManager::Current();
}

}  // namespace

Tween ScaleTo(GameObject* go, Vector3 to, float duration, std::function<void()> done) {
    TweenManager* m = Manager(go);
    // A null object also ends here, and done still runs.
    if (!m) {
        if (go) go->transform().SetLocalScale(to);
        if (done) done();
        return {};
    }
    Tween t = m->To([go] { return go->transform().localScale(); },
                    [go](Vector3 v) { go->transform().SetLocalScale(v); }, to, duration);
    t.SetEase(Ease::Linear).SetTarget(go);
    if (done) t.OnComplete(std::move(done));
    return t;
}

Tween ScaleToAndBack(GameObject* go, Vector3 to, float half, std::function<void()> done) {
    TweenManager* m = Manager(go);
    if (!m) {
        if (done) done();
        return {};
    }
    // Read before the first half changes it, so 1 pulsed to 1.2 returns to 1. A pulse begun during
    // another would settle at a half-grown scale; the robot's isAnim flag prevents that.
    Vector3 from = go->transform().localScale();
    auto get = [go] { return go->transform().localScale(); };
    auto set = [go](Vector3 v) { go->transform().SetLocalScale(v); };
    Sequence s = m->CreateSequence();
    s.Append(m->To(get, set, to, half).SetEase(Ease::Linear).SetTarget(go));
    s.Append(m->To(get, set, from, half).SetEase(Ease::Linear).SetTarget(go));
    s.SetTarget(go);
    if (done) s.OnComplete(std::move(done));
    return s;
}

Tween JumpLocal(GameObject* go, Vector3 endLocal, float power, int jumps, float duration, std::function<void()> done) {
    TweenManager* m = Manager(go);
    if (!m) {
        if (go) go->transform().SetLocalPosition(endLocal);
        if (done) done();
        return {};
    }
    Tween t = m->Jump([go] { return go->transform().localPosition(); },
                      [go](Vector3 v) { go->transform().SetLocalPosition(v); }, endLocal, power, jumps, duration);
    t.SetEase(Ease::Linear).SetTarget(go);
    if (done) t.OnComplete(std::move(done));
    return t;
}

}  // namespace pb::maze::motion
