/*
 * Moves the bubble's button sideways in an endless chain of tweens, each finished leg starting the
 * opposite one. A tap reports the event, opens the red-envelope panel on its second page and hides
 * the button.
 */
#include "rewards/QiPao.h"

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "rewards/HBPanel.h"
#include "ui/UiApi.h"

using namespace pb;

void QiPao::Start() {
    GameObject* a = engine().Find("ys");
    GameObject* b = engine().Find("zx");
    ys = a ? &a->transform() : nullptr;
    zx = b ? &b->transform() : nullptr;
    t = qiPaoBtn ? &qiPaoBtn->transform() : nullptr;
    if (!t) {
        log::Error("QiPao {} has no button", gameObject()->name);
        return;
    }
    if (ys && zx) {
        Vector3 p = t->position();
        // Either marker may be the higher one, so the bounds are sorted: heights 5 and 2 give a
        // range from 2 to 5.
        float lo = zx->position().y, hi = ys->position().y;
        t->SetPosition({ys->position().x, random::Range(std::min(lo, hi), std::max(lo, hi)), p.z});
        // The button was just placed at the x of ys, so the first leg goes to zx.
        Drift(true);
    } else {
        log::Error("QiPao: the scene objects \"ys\" and \"zx\" are missing; the bubble does not drift");
    }
    qiPaoBtn->onClick.AddListener([this] { OpenQipaoBag(); });
    EventSystem::Broadcast(Const::AddButtonMusic, t);
}

void QiPao::Drift(bool towardsZx) {
    Transform* tr = t;
    // Read anew for each leg, so a marker that has moved counts from the next leg on.
    float x = (towardsZx ? zx : ys)->position().x;
    engine()
        .tweens()
        .To([tr] { return tr->position().x; },
            [tr](float v) {
                // Only x is animated; the random height chosen in Start stays.
                Vector3 p = tr->position();
                tr->SetPosition({v, p.y, p.z});
            },
            x, kDriftSeconds)
        .SetEase(Ease::Linear)
        .SetTarget(tr->gameObject())
        .OnComplete([this, towardsZx] { Drift(!towardsZx); });
}

void QiPao::OpenQipaoBag() {
    // A tap that arrives after the button was hidden opens no second envelope.
    if (!qiPaoBtn || !qiPaoBtn->gameObject()->activeInHierarchy()) return;
    auto& gd = GameData::Instance();
    gd.SaveMai(std::string(umeng::pp_hb_showp), "");
    AdControl::Instance().UMStatistics(umeng::pp_hb_showu, std::to_string(gd.PlayerInfo().levelindex));
    if (auto* panel = UIManager::Instance().GetBase<HBPanel>())
        panel->ShowPanel(OpenHBPanelType::TwoPanel, "", HBPanel::kBubble);
    CloseQiPao();
}

void QiPao::CloseQiPao() {
    if (qiPaoBtn) qiPaoBtn->gameObject()->SetActive(false);
}
