/*
 * Drives two displays of generated withdrawal notices. RollInfo is a vertical list: Start fills
 * its lines, then a repeating Step moves each one up a place and sends the top one, rewritten, to
 * the bottom. PaomaDeng is a single line of five notices, composed anew on each enable and moved
 * left by Update until it has passed, then restarted from the right.
 */
#include "daily/RollInfo.h"

#include <algorithm>

#include <fmt/format.h>

#include "daily/RandomName.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Tween.h"
#include "util/UtilApi.h"

namespace {
constexpr const char* kStepName = "RollInfoStep";
}

// ---- RollInfo ----

std::string RollInfo::GetJine() {
    int a = pb::random::Range(0, 100);
    // The first amount has a 60 percent chance; the other 40 are shared evenly by entries 1 to 5,
    // 8 percent each.
    float v = a < 60 ? mJinE[0] : mJinE[static_cast<size_t>(pb::random::Range(1, 6))];
    return numtext::Shortest(v);
}

std::string RollInfo::Notice() {
    std::string name = RandomName::GetName_2(mInsetStr);
    return fmt::format("{0}成功提现{1}元", name, GetJine());
}

void RollInfo::SetName(pb::Text& line) { line.text = Notice(); }

void RollInfo::Start() {
    auto& t = transform();
    const int slot = HighlightSlot();
    for (int i = 0; i < t.childCount(); ++i) {
        auto* go = t.GetChild(i)->gameObject();
        auto* line = go->GetComponent<pb::Text>();
        if (!line) {
            pb::log::Warn("RollInfo: line {} of {} has no text", i, gameObject()->name);
            continue;
        }
        SetName(*line);
        bool hi = i == slot;
        line->color = hi ? ShowColor : DefaultColor;
        go->transform().SetLocalScale(hi ? CenterScale : TopScale);
    }
    // The first step comes one full interval after Start. Step reads the lines' current positions
    // as the places, so MoveTime has to stay below LoopTimeDistance; otherwise positions in
    // mid-move would become the new places.
    InvokeRepeating(kStepName, LoopTimeDistance, LoopTimeDistance, [this] { Step(); });
}

void RollInfo::OnDestroy() { CancelInvoke(kStepName); }

void RollInfo::Step() {
    auto& t = transform();
    const int count = t.childCount();
    if (count == 0) return;
    // The order and places as the step starts: each line moves into its upper neighbour's place.
    std::vector<pb::Transform*> lines(t.children().begin(), t.children().end());
    // Targets come from this copy, so no line's goal depends on a move started earlier in the
    // loop.
    std::vector<pb::Vector3> places;
    for (auto* l : lines) places.push_back(l->localPosition());

    auto& tw = engine().tweens();
    for (int i = 0; i < count; ++i) {
        pb::Transform* l = lines[static_cast<size_t>(i)];
        auto* go = l->gameObject();
        auto* text = go->GetComponent<pb::Text>();
        auto* group = go->GetComponent<pb::CanvasGroup>();
        // With five lines, 0 goes to place 4, 1 to place 0, 2 to place 1 and so on.
        pb::Vector3 to = places[static_cast<size_t>(i == 0 ? count - 1 : i - 1)];
        auto move =
            tw.To([l] { return l->localPosition(); }, [l](pb::Vector3 v) { l->SetLocalPosition(v); }, to, MoveTime)
                .SetEase(pb::Ease::Linear)
                .SetTarget(l);
        if (i == 0) {
            // The top line crosses the whole list on its way down, so its canvas group hides it
            // and its text changes while it is out of sight.
            if (group) group->SetAlpha(0);
            if (text) SetName(*text);
            // The child order changes only on landing. It has to match the order on screen again
            // before the next step, which takes child 0 as the top line.
            move.OnComplete([l, group] {
                l->SetAsLastSibling();
                if (group) group->SetAlpha(1);
            });
            continue;
        }
        bool hi = i == count - 2;
        if (text) text->color = hi ? ShowColor : DefaultColor;
        tw.To([l] { return l->localScale(); }, [l](pb::Vector3 v) { l->SetLocalScale(v); }, hi ? CenterScale : TopScale,
              MoveTime)
            .SetEase(pb::Ease::Linear)
            .SetTarget(l);
    }
}

RollInfo* RollInfo::Make(pb::Transform* parent, int lines, float lineHeight) {
    auto* go = pb::NewObject("RollInfo", parent);
    go->AddComponent<pb::RectTransform>()->SetSizeDelta({600, lineHeight * static_cast<float>(lines)});
    for (int i = 0; i < lines; ++i) {
        // Three lines of height 40 land at y 40, 0 and -40.
        auto* line = pb::NewObject(fmt::format("line{}", i), &go->transform());
        line->AddComponent<pb::RectTransform>()->SetSizeDelta({600, lineHeight});
        // Centred on the list's own position, top line first.
        line->transform().SetLocalPosition(
            {0, lineHeight * (static_cast<float>(lines - 1) / 2.f - static_cast<float>(i)), 0});
        line->AddComponent<pb::Text>();
        line->AddComponent<pb::CanvasGroup>();
    }
    // Added last, when the lines that Start walks through already exist.
    return go->AddComponent<RollInfo>();
}

// ---- PaomaDeng ----

PaomaDeng::PaomaDeng() : random(static_cast<std::mt19937::result_type>(pb::random::Engine()())) {}

// The distribution includes both ends, hence max - 1; min must be below max.
int PaomaDeng::Draw(int min, int max) { return std::uniform_int_distribution<int>(min, max - 1)(random); }

void PaomaDeng::Start() {
    paoma = gameObject()->GetComponent<pb::Text>();
    if (!paoma) pb::log::Warn("PaomaDeng: no text on {}", gameObject()->name);
}

std::string PaomaDeng::Compose(const std::array<int32_t, 5>& id, const std::array<int32_t, 5>& m) {
    return fmt::format(
        "恭喜ID:{}成功提现{}元      恭喜ID:{}成功提现{}元      恭喜ID:{}成功提现{}元      恭喜ID:{}成功提现{}元       "
        "恭喜ID:{}成功提现{}元 ",
        id[0], m[0], id[1], m[1], id[2], m[2], id[3], m[3], id[4], m[4]);
}

void PaomaDeng::Paoma() {
    // OnEnable comes through here too, so the text is looked up on demand and does not depend on
    // Start having run.
    if (!paoma) paoma = gameObject()->GetComponent<pb::Text>();
    Draw(1000000, 9000000);  // the first draw is not shown
    std::array<int32_t, 5> ids{}, amounts{};
    for (size_t k = 0; k < 5; ++k) {
        ids[k] = Draw(1000000, 9000000);
        // The twelfth entry is never drawn.
        int top = std::min(11, static_cast<int>(lis.size()));
        // An empty list gives amount 0, since Draw cannot take an empty range; four entries give
        // indices 0 to 3.
        amounts[k] = top > 0 ? lis[static_cast<size_t>(Draw(0, top))] : 0;
    }
    if (!paoma) {
        pb::log::Warn("PaomaDeng: no text to write the marquee into");
        return;
    }
    paoma->text = Compose(ids, amounts);
}

void PaomaDeng::OnEnable() {
    Paoma();
    // Only x goes back to 0; the height set in the layout is kept.
    if (auto* rt = pb::RectOf(&transform())) rt->SetAnchoredPosition({0, rt->anchoredPosition().y});
}

float PaomaDeng::TextWidth() const {
    if (!paoma) return 0;
    float em = static_cast<float>(paoma->fontSize), w = 0;
    const std::string& t = paoma->text;
    for (size_t i = 0; i < t.size();) {
        auto c = static_cast<unsigned char>(t[i]);
        size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // An estimate, not a measurement: characters of three or four bytes count as a full em,
        // shorter ones as 0.56. At font size 20, "恭喜ID:" comes to 40 + 33.6 = 73.6.
        w += n >= 3 ? em : em * 0.56f;
        i += n;
    }
    return w;
}

void PaomaDeng::Update() {
    pb::Transform* parent = transform().parent();
    auto* rt = pb::RectOf(&transform());
    // Scrolling needs a positive speed and a parent with a ScrollRect; otherwise the text stays
    // where it is.
    if (!parent || !rt || scrollSpeed <= 0 || !parent->gameObject()->GetComponent<pb::ScrollRect>()) return;
    const pb::RectTransform* strip = pb::RectOf(parent);
    float stripWidth = strip ? strip->rect().width : 0;
    pb::Vector2 p = rt->anchoredPosition();
    p.x -= scrollSpeed * pb::engine().time().deltaTime;
    // With a text 1500 wide in a strip of 700, x runs down to just below -1500 and then jumps to
    // 700.
    if (p.x < -TextWidth()) p.x = stripWidth;
    rt->SetAnchoredPosition(p);
}

PaomaDeng* PaomaDeng::Make(pb::Transform* parent) {
    auto* go = pb::NewObject("PaomaDeng", parent);
    go->AddComponent<pb::RectTransform>()->SetSizeDelta({700, 40});
    go->AddComponent<pb::Text>();
    return go->AddComponent<PaomaDeng>();
}
