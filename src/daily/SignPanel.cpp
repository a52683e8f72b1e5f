/*
 * Draws the panel from the shared player record and the OnlineConfig rows. Show calls UpdateUI,
 * which redraws every slot and starts a once-a-second timer while on-line time can still reach a
 * threshold; each tick refreshes the stage under way and the claim button. Both claims go through
 * a rewarded video and pay inside its callback, which checks the record again because it may have
 * changed since the request. SignItem and OnLineItem keep no progress of their own, so code that
 * changes the record has to redraw them.
 */
#include "daily/SignPanel.h"

#include <any>

#include <fmt/format.h>

#include "core/CoreApi.h"
#include "daily/DailyImports.h"
#include "host/HostApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"

namespace {
PlayerInfo& Record() { return GameData::Instance().PlayerInfo(); }
void SetShown(pb::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
}  // namespace

// ---- SignPanel ----

void SignPanel::DeclareFields(FieldBinder& b) {
    b.Bind("closeBt", closeBt);
    b.Bind("sign", sign);
    b.Bind("btnSign", btnSign);
    b.BindList("btnsSign", btnsSign);
    b.Bind("online", online);
    b.BindList("lineItem", lineItem);
    b.BindList("pre", pre);
    b.Bind("zaiBt", zaiBt);
    // The sizes are fixed because later code addresses these lists by position: seven days, four
    // thresholds, and one bar between each pair of neighbouring thresholds.
    if (btnsSign.size() != 7) b.Fail("SignPanel needs 7 day slots, the layout has " + std::to_string(btnsSign.size()));
    if (lineItem.size() != 4)
        b.Fail("SignPanel needs 4 on-line items, the layout has " + std::to_string(lineItem.size()));
    if (pre.size() != 3) b.Fail("SignPanel needs 3 on-line bars, the layout has " + std::to_string(pre.size()));
    for (size_t i = 0; i < btnsSign.size(); ++i)
        if (!btnsSign[i]->gameObject()->GetComponent<SignItem>())
            b.Fail("day slot " + std::to_string(i) + " has no SignItem");
    // Position decides the key: lineItem[0] reads row 1 and lineItem[3] reads row 4, so the layout
    // must list the items in ascending order of threshold.
    for (size_t k = 0; k < lineItem.size(); ++k) lineItem[k]->type = static_cast<int32_t>(k + 1);
}

void SignPanel::Awake() {
    if (closeBt) closeBt->onClick.AddListener([this] { Hide(); });
    // All day buttons share one handler. The day signed comes from the record, not from the
    // button, and RefrshUI leaves only today's slot tappable.
    for (pb::Button* b : btnsSign) b->onClick.AddListener([this] { Sign(); });
    if (btnSign) btnSign->onClick.AddListener([this] { Sign(); });
    if (zaiBt) zaiBt->onClick.AddListener([this] { GetOnlineBag(); });
    // The callback is kept in a member because OnDestroy needs the same object to cancel it; it
    // captures this, so it must not outlive the panel. A hidden panel skips the refresh, as Show
    // redraws anyway.
    onRefresh_ = MakeEventCallback([this](const std::any&) {
        if (gameObject()->activeInHierarchy()) UpdateUI();
    });
    EventSystem::Register(Const::UpdateGamePanelUI, onRefresh_);
    EventSystem::Broadcast(Const::AddButtonMusic, std::any(&transform()));
}

void SignPanel::OnDestroy() {
    if (onRefresh_) EventSystem::Cancel(Const::UpdateGamePanelUI, onRefresh_);
}

// However the panel goes away, the once-a-second refresh goes with it.
void SignPanel::OnDisable() { CancelInvoke(kLogTime); }

void SignPanel::Show() {
    // Drawn before it appears, since refresh events were ignored while the panel was hidden.
    UpdateUI();
    UIBase::Show();
}

void SignPanel::Hide() {
    CancelInvoke(kLogTime);
    UIBase::Hide();
}

SignItem* SignPanel::Slot(size_t i) const {
    return i < btnsSign.size() ? btnsSign[i]->gameObject()->GetComponent<SignItem>() : nullptr;
}

const OnlineConfig* SignPanel::Row(int key) {
    auto& dic = StaticData::Instance().oLDic;
    auto it = dic.find(key);
    if (it == dic.end()) {
        pb::log::Error("OnlineConfig has no row {}", key);
        return nullptr;
    }
    return &it->second;
}

void SignPanel::UpdateUI() {
    auto& p = Record();
    if (btnSign) btnSign->interactable = p.isDaySign;
    // Reached on every redraw while today's sign-in is open; the event is one of those sent once,
    // so repeated calls are expected here.
    if (p.isDaySign) GameData::Instance().SaveMai(std::string(umeng::daily_arrive), std::to_string(p.indexSign));
    for (size_t i = 0; i < btnsSign.size(); ++i)
        if (SignItem* s = Slot(i)) s->RefrshUI(static_cast<int>(i));
    ChangeJinPreOne();
    // Refresh events and a completed sign-in also come through here; a timer already running is
    // kept, and its next tick updates the claim button.
    if (IsInvoking(kLogTime)) return;
    // Using the size as a key relies on rows being numbered from 1 without gaps.
    const OnlineConfig* last = Row(static_cast<int>(StaticData::Instance().oLDic.size()));
    // With a last duration of 3600, opening at 3601 still starts the timer, whose first tick
    // cancels it and updates the button; from 3602 on the button is updated directly instead.
    if (last && p.onLineTime < static_cast<float>(last->duration) + 2.f)
        InvokeRepeating(kLogTime, 0.f, 1.f, [this] { StartLogTime(); });
    else UpdateZhiBtn();
}

void SignPanel::Sign() {
    if (!Record().isDaySign) {
        pb::log::Info("today's sign-in is already taken");
        return;
    }
    DailyImports::Get().showRwAd("qd_video", [this] {
        auto& p = Record();
        auto& gd = GameData::Instance();
        // A late second answer to one request must not sign twice in a day.
        if (!p.isDaySign) {
            pb::log::Warn("sign-in video answered after today's sign-in; nothing granted");
            return;
        }
        // The label is read before the calls below touch the record, so it holds the index as it
        // stood before this sign-in.
        gd.SaveMai(std::string(umeng::daily_get), std::to_string(p.indexSign));
        gd.AddDayTaskNum(DayTaskType::Sign);
        gd.AddDaySign();
        // Closing the day is what makes the check above reject a later answer, and it precedes
        // UpdateUI so that the slots are drawn as taken.
        gd.IsDaySign(false);
        UpdateUI();
        DailyImports::Get().showTwoPanelHB("", "签到");
    });
}

// Fills a bar by the share of the way between two thresholds: from 300 to 600 at 450 seconds gives
// 150 / 300 = 0.5. Times outside the range give values below 0 or above 1, which are passed on as
// they are.
void SignPanel::Bar(size_t i, int from, int to) {
    if (i >= pre.size() || !pre[i]) return;
    const float t = Record().onLineTime;
    // Equal thresholds would divide by zero: such a bar is full once reached.
    float f = to > from ? (t - static_cast<float>(from)) / static_cast<float>(to - from)
                        : (t >= static_cast<float>(to) ? 1.f : 0.f);
    pre[i]->SetFillAmount(f);
}

// Redraws all four items and three bars, for opening, refresh events and claims. If a row is
// missing, nothing is drawn.
void SignPanel::ChangeJinPreOne() {
    const OnlineConfig *r1 = Row(1), *r2 = Row(2), *r3 = Row(3), *r4 = Row(4);
    if (!r1 || !r2 || !r3 || !r4 || lineItem.size() < 4) return;
    lineItem[0]->Init();
    lineItem[1]->Init();
    Bar(0, r1->duration, r2->duration);
    lineItem[2]->Init();
    Bar(1, r2->duration, r3->duration);
    lineItem[3]->Init();
    Bar(2, r3->duration, r4->duration);
}

// The tick's cheaper redraw: only the first threshold not yet passed. With thresholds 300 and 600,
// 300 seconds still selects the first item, while 330 selects the second and fills bar 0 to 0.1.
void SignPanel::ChangeJinPre() {
    const OnlineConfig *r1 = Row(1), *r2 = Row(2), *r3 = Row(3), *r4 = Row(4);
    if (!r1 || !r2 || !r3 || !r4 || lineItem.size() < 4) {
        // Without this the missing row would be logged again every second.
        CancelInvoke(kLogTime);
        return;
    }
    const float t = Record().onLineTime;
    auto upTo = [t](const OnlineConfig* r) { return t <= static_cast<float>(r->duration); };
    if (upTo(r1)) {
        lineItem[0]->Init();
    } else if (upTo(r2)) {
        lineItem[1]->Init();
        Bar(0, r1->duration, r2->duration);
    } else if (upTo(r3)) {
        lineItem[2]->Init();
        Bar(1, r2->duration, r3->duration);
    } else if (upTo(r4)) {
        lineItem[3]->Init();
        Bar(2, r3->duration, r4->duration);
    } else {
        CancelInvoke(kLogTime);
    }
}

// ChangeJinPre may cancel the timer, but the running tick still goes on to the claim button, so
// the last threshold reaches it too.
void SignPanel::StartLogTime() {
    ChangeJinPre();
    UpdateZhiBtn();
}

void SignPanel::UpdateZhiBtn() {
    if (!zaiBt) return;
    auto& p = Record();
    // getOL counts the rewards claimed today, so 2 leads to row 3; at 4 there is no next row and
    // the button is switched off.
    const OnlineConfig* next = p.getOL >= 0 && p.getOL <= 3 ? Row(p.getOL + 1) : nullptr;
    if (next && p.onLineTime >= static_cast<float>(next->duration)) {
        GameData::Instance().SaveMai(std::string(umeng::zx_ahcieve), std::to_string(next->duration / 60));
        zaiBt->interactable = true;
        // Ticks arrive here every second; restarting a live pulse would make the scale jump back
        // to 0.8 each time.
        if (!zaiPulse_.IsActive()) {
            pb::Transform* t = &zaiBt->transform();
            t->SetLocalScale({0.8f, 0.8f, 0.8f});
            zaiPulse_ =
                engine()
                    .tweens()
                    .To([t] { return t->localScale(); }, [t](pb::Vector3 v) { t->SetLocalScale(v); }, {1, 1, 1}, 0.5f)
                    .SetLoops(-1, pb::LoopType::Yoyo)
                    .SetTarget(t);
        }
    } else {
        zaiBt->interactable = false;
        // Stopped before the scale is reset, as a running tween would write its own value over it.
        zaiPulse_.Kill();
        zaiBt->transform().SetLocalScale({0.8f, 0.8f, 0.8f});
    }
}

void SignPanel::GetOnlineBag() {
    auto& p = Record();
    // Copied before the video so the callback can tell which claim it answers. If 1 was requested
    // and getOL is 2 by then, that reward has been paid and the answer grants nothing.
    const int claim = p.getOL;
    const OnlineConfig* t = claim >= 0 && claim <= 3 ? Row(claim + 1) : nullptr;
    if (!t) {
        pb::log::Info("every on-line reward of today is taken");
    } else if (p.onLineTime >= static_cast<float>(t->duration)) {
        const int minutes = t->duration / 60;
        DailyImports::Get().showRwAd("zxjl_video", [this, claim, minutes] {
            auto& gd = GameData::Instance();
            // Only the answer to this claim pays it, once.
            if (Record().getOL != claim) {
                pb::log::Warn("on-line reward {} was already taken; nothing granted", claim + 1);
                return;
            }
            gd.SaveMai(std::string(umeng::zx_get), std::to_string(minutes));
            DailyImports::Get().showTwoPanelHB("", "在线红包");
            gd.GetOnlineBag();
            // A full redraw is needed because the claimed item's threshold lies behind the stage
            // that the tick refreshes.
            ChangeJinPreOne();
            // The button follows what is left: the next reward may be due already (the fourth
            // too, after the third), with no refresh running to wake the button up.
            UpdateZhiBtn();
        });
    } else {
        DailyImports::Get().showTip(kTooEarlyTip);
    }
    UpdateZhiBtn();
}

// ---- SignItem ----

void SignItem::DeclareFields(FieldBinder& b) {
    b.Bind("dayText", dayText);
    b.Bind("moneyText", moneyText);
    b.Bind("nogetBg", nogetBg);
    b.Bind("getBg", getBg);
    b.Bind("gotBg", gotBg);
    b.Bind("hb", hb);
}

void SignItem::InitUI() {
    SetShown(getBg, false);
    SetShown(nogetBg, false);
    SetShown(gotBg, false);
}

// With indexSign 2, slots 0 and 1 show gotBg and slots 3 to 6 show nogetBg. Slot 2 adds getBg and
// becomes tappable while isDaySign is set; otherwise it looks like the later days.
void SignItem::RefrshUI(int i) {
    const auto& p = Record();
    InitUI();
    index = i;
    // The seventh slot keeps the text its layout gave it.
    if (i != 6 && dayText) dayText->text = fmt::format("第{0}天", i + 1);
    pb::Button* own = button();
    if (own) own->interactable = false;
    if (i == p.indexSign) {
        if (p.isDaySign) {
            SetShown(getBg, true);
            SetShown(nogetBg, true);
            if (own) own->interactable = true;
        } else {
            SetShown(nogetBg, true);
        }
    } else if (i < p.indexSign) {
        SetShown(gotBg, true);
    } else {
        SetShown(nogetBg, true);
    }
}

// ---- OnLineItem ----

void OnLineItem::DeclareFields(FieldBinder& b) {
    b.Bind("lig1", lig1);
    b.Bind("lig", lig);
    b.Bind("bg", bg);
    b.Bind("get", get);
    b.Bind("timeTF", timeTF);
    b.Bind("numTF", numTF);
    if (transform().childCount() < 2) b.Fail("OnLineItem needs its claimable mark as the second child");
}

pb::GameObject* OnLineItem::claimable() const {
    return transform().childCount() > 1 ? transform().GetChild(1)->gameObject() : nullptr;
}

void OnLineItem::Init() {
    auto& dic = StaticData::Instance().oLDic;
    auto it = dic.find(type);
    if (it == dic.end()) {
        pb::log::Error("OnlineConfig has no row {}", type);
        return;
    }
    o = it->second;
    const auto& p = Record();
    if (timeTF) timeTF->text = std::to_string(o.duration / 60) + "分钟";
    if (numTF) numTF->text = std::to_string(o.reward);
    SetShown(lig1, false);
    SetShown(lig, false);
    SetShown(get, false);
    if (timeTF) timeTF->gameObject()->SetActive(false);
    if (numTF) numTF->gameObject()->SetActive(false);
    if (p.onLineTime >= static_cast<float>(o.duration)) {
        SetShown(lig1, true);
        // type starts at 1 while getOL is a count, so getOL 1 means item 1 is claimed. If three
        // thresholds are reached, items 2 and 3 both carry the mark, though the button claims 2
        // first.
        if (p.getOL < type) {
            if (timeTF) timeTF->gameObject()->SetActive(true);
            SetShown(claimable(), true);
        } else {
            SetShown(get, true);
            SetShown(claimable(), false);
        }
    } else {
        SetShown(claimable(), false);
        SetShown(bg, true);
        if (timeTF) timeTF->gameObject()->SetActive(true);
    }
}
