#include "ui/MoneyMotion.h"

#include <cmath>
#include <string>

#include <fmt/format.h>

#include "core/CoreApi.h"
#include "platform/Engine.h"
#include "platform/Particles.h"
#include "platform/UiRect.h"

namespace money_motion {

namespace {
constexpr int kCoins = 6;
constexpr float kFlight = 0.6f, kEvery = 0.06f;

struct State {
    std::function<float()> balance;
    float last = 0;
    pb::Subscription sub;
};
State& S() {
    static State s;
    return s;
}

// The middle of the first active object of that name, in the canvas's world coordinates.
bool CentreOf(const char* name, pb::Vector2& out) {
    pb::GameObject* go = pb::engine().Find(name);
    auto* rt = go ? go->GetComponent<pb::RectTransform>() : nullptr;
    if (!rt) return false;
    auto c = rt->GetWorldCorners();
    out = {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    return true;
}

void Credited(float yuan) {
    pb::Vector2 screen = pb::engine().input().screenSize();
    float k = pb::fx::ScreenScale();
    pb::Vector2 from{screen.x / 2, screen.y / 2}, to{screen.x * 0.25f, screen.y - 70 * k};
    CentreOf("awardNum", from);  // the reward panel's amount, when it shows
    CentreOf("cashBtn", to);     // the game screen's withdrawal bar
    auto& fx = pb::fx::Effects();
    // The bar swells a little as the first coin lands.
    if (pb::GameObject* bar = pb::engine().Find("cashBtn")) fx.Note("swell", bar->id(), 0.3f, kFlight);
    for (int i = 0; i < kCoins; ++i) {
        pb::fx::Flight f;
        f.sprite = "coin";
        // A small fan around the start, so the coins do not sit on one another.
        float spread = static_cast<float>(i - kCoins / 2) * 18 * k;
        f.from = {from.x + spread, from.y - std::fabs(spread) * 0.5f};
        f.to = to;
        f.delay = static_cast<float>(i) * kEvery;
        f.duration = kFlight;
        f.arc = (140 + 12 * static_cast<float>(i)) * k;
        f.size = 60 * k;
        fx.Fly(f);
    }
    pb::fx::FloatingText t;
    t.text = CreditText(yuan);
    t.at = {to.x, to.y - 50 * k};
    t.delay = kFlight;
    t.life = 0.8f;
    t.rise = 70;
    t.fontSize = 40;
    t.color = pb::Color::Rgb255(255, 214, 64);
    fx.Float(t);
}
}  // namespace

std::string CreditText(float yuan) {
    std::string s = fmt::format("{:.2f}", std::isfinite(yuan) ? yuan : 0.f);
    return "+" + s + "元";
}

void Start(std::function<float()> balance) {
    State& s = S();
    s.balance = std::move(balance);
    s.last = s.balance ? s.balance() : 0;
    s.sub = CoreEvents::Get().recordChanged.Subscribe([] {
        State& st = S();
        if (!st.balance) return;
        float now = st.balance();
        // Only a credit flies; a payout or a new record simply becomes the new start.
        if (std::isfinite(now) && now > st.last + 0.004f && pb::Engine::Current()) Credited(now - st.last);
        st.last = now;
    });
}

}  // namespace money_motion
