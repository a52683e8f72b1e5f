/*
 * Counts taps on the quick button and pays an envelope when the count reaches the round's target.
 * Enough payouts start ice time, in which a tap opens IcePanel instead of counting, until
 * ReduceShadow has drained the shadow. The state lives in the player record: GetQuickHB changes it
 * first, then UpdateQuickIceBag draws it.
 */
#include "rewards/QuickHbPanel.h"

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "rewards/IcePanel.h"
#include "time/TimeApi.h"
#include "ui/UiApi.h"

using namespace pb;

namespace {
GameData& GD() { return GameData::Instance(); }
PlayerInfo& Rec() { return GameData::Instance().PlayerInfo(); }
void SetShown(GameObject* g, bool on) {
    if (g) g->SetActive(on);
}
}  // namespace

void QuickHbPanel::DeclareFields(FieldBinder& b) {
    b.Bind("quickBtn", quickBtn);
    b.Bind("hbIceOBJ", hbIceOBJ);
    b.Bind("hbIceTimeFill", hbIceTimeFill);
    b.Bind("hbshadow", hbshadow);
    b.Bind("finger", finger);
    b.Bind("effectClick", effectClick);
    b.Bind("addMoneyFly", addMoneyFly);
}

void QuickHbPanel::Start() { FirstStart(); }

// Start and UpdateQuickIceBag both come here. The guard keeps a later Start from clearing an ice
// time already begun and from binding a second listener, which would count each tap twice.
void QuickHbPanel::FirstStart() {
    if (started_) return;
    started_ = true;
    // An ice time that was running when the app ended is over.
    GD().SetIceTime(false);
    if (quickBtn) quickBtn->onClick.AddListener([this] { GetQuickHB(); });
}

void QuickHbPanel::GetQuickHB() {
    AdControl::Instance().UMStatistics(umeng::ks_hb_icon);
    auto& p = Rec();
    if (p.isIceTime) {
        log::Info("展示信息流");
        UIManager::Instance().Show<IcePanel>();
        return;
    }
    // The first tap of a round brings up the progress display.
    if (!p.isShowIceTimeFill) {
        SetShown(hbIceOBJ, true);
        GD().SetisShowIceTimeFill(true);
    }
    GD().UseIceBagClick("Add", 1);
    int n = random::Range(6, 9);
    // With a target of 7, counts 1 to 6 only play the effect and the seventh pays. The n drawn
    // above matters only then, as the next round's target.
    if (p.iceBagClickIndex < p.iceBagTotleIndex) {
        if (effectClick)
            if (auto* fx = effectClick->GetComponent<ParticleEffect>()) fx->Play();
    } else {
        GD().AddQuickTimes(1);
        GD().SetisShowIceTimeFill(false);
        GD().SeticeBagTotleIndex(n);
        GD().UseIceBagClick("Reset", 0);
        GD().GetIceHB();
        GD().AddDayTaskNum(DayTaskType::QuickHBNum);
        GD().AddHBfill(0.01f);
        GameObject* from = transform().childCount() > 0 ? transform().GetChild(0)->gameObject() : gameObject();
        GoldAni::Instance().DoAnim1(3, from, [] { AdControl::Instance().Parameter("ks_hb_half", {}); });
        AdControl::Instance().UMStatistics(umeng::ks_hb_get);
    }
    if (p.getQuickHBTimes >= p.targetTimes) {
        GD().SetIceTime(true);
        GD().RestQuickHBTimes();
    }
    // Set before the redraw: during a round it silences a finger hint still pending, while after a
    // finished round the redraw may clear it and schedule a new hint.
    isNoclick = true;
    UpdateQuickIceBag();
}

// Ice time takes precedence over a running round, and a running round over the idle state with its
// finger hint.
void QuickHbPanel::UpdateQuickIceBag() {
    FirstStart();
    auto& p = Rec();
    if (p.isIceTime) {
        SetShown(finger, false);
        SetShown(hbIceOBJ, false);
        if (hbshadow) {
            hbshadow->gameObject()->SetActive(true);
            hbshadow->SetFillAmount(1);
        }
        // The first call comes at once, so the twentieth, which empties the shadow, comes about 19
        // seconds later.
        InvokeRepeating(kShadowCall, 0, 1, [this] { ReduceShadow(); });
        if (quickBtn) {
            if (auto* anim = quickBtn->gameObject()->GetComponent<Animator>()) anim->SetEnabled(false);
            // A stopped animator leaves the button at whatever angle it had reached, so it is set
            // upright.
            quickBtn->transform().SetLocalRotation(Quaternion::Identity());
        }
        return;
    }
    if (p.isShowIceTimeFill) {
        SetShown(finger, false);
        SetShown(hbIceOBJ, true);
        // The check avoids dividing by zero, and the casts keep the fraction: 3 of 6 taps fill
        // half, where integer division would give 0.
        if (hbIceTimeFill && p.iceBagTotleIndex > 0)
            hbIceTimeFill->SetFillAmount(static_cast<float>(p.iceBagClickIndex) /
                                         static_cast<float>(p.iceBagTotleIndex));
        if (hbshadow) hbshadow->SetFillAmount(0);
        return;
    }
    SetShown(hbIceOBJ, false);
    isNoclick = false;
    TimerSystem::Instance().AddTimeTask(
        [this, alive = std::weak_ptr<int>(alive_)] {
            // The timer may fire after the panel is gone, so this test must come before any use of
            // this.
            if (alive.expired()) return;
            if (!isNoclick) SetShown(finger, true);
        },
        kHintAfter, 1, false, PETimeMeasure::Second);
}

void QuickHbPanel::ReduceShadow() {
    // With no shadow to measure the time by, ice time ends at once; otherwise it would have no
    // end.
    if (!hbshadow) {
        CancelInvoke(kShadowCall);
        GD().SetIceTime(false);
        return;
    }
    hbshadow->SetFillAmount(hbshadow->fillAmount() - kShadowStep);
    // Twenty steps of 0.05 leave a float crumb above zero; that counts as empty.
    if (hbshadow->fillAmount() <= kShadowStep * 0.01f) {
        // The threshold can leave up to 0.0005 of fill, so an exact zero is written.
        hbshadow->SetFillAmount(0);
        GD().SetIceTime(false);
        CancelInvoke(kShadowCall);
    }
}
