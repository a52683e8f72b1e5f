#include "daily/LottryPanel.h"

#include <any>
#include <cmath>
#include <memory>

#include <fmt/format.h>

#include "core/CoreApi.h"
#include "daily/DailyImports.h"
#include "host/HostApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Stores.h"

namespace {
constexpr const char* kCheckData = "CheckData";
constexpr const char* kTurnWait = "StartTurn";

PlayerInfo& WheelRecord() { return GameData::Instance().PlayerInfo(); }

// GameClock.GetGameTime1, or the device's clock until the server time has come.
pb::DateTime ServerTime() {
    if (auto t = CoreImports::Get().serverClock ? CoreImports::Get().serverClock() : std::nullopt) return *t;
    pb::log::Warn("server time not known yet; the lottery reads the device's clock");
    return CoreImports::Get().localClock();
}
}  // namespace

void LottryPanel::DeclareFields(FieldBinder& b) {
    b.Bind("closeBtn", closeBtn);
    b.Bind("turnBtn", turnBtn);
    b.Bind("signBtn", signBtn);
    b.Bind("addressBtn", addressBtn);
    b.Bind("exchangeBtn", exchangeBtn);
    b.Bind("transTurntableTrans", transTurntableTrans);
    b.Bind("trunTimes", trunTimes);
    b.Bind("signParent", signParent);
    b.Bind("PiecesImg", PiecesImg);
    b.Bind("PiecesText", PiecesText);
}

void LottryPanel::Awake() {
    if (!gameObject()->GetComponent<pb::CanvasGroup>()) gameObject()->AddComponent<pb::CanvasGroup>();
    EventSystem::Broadcast(Const::AddButtonMusic, std::any(&transform()));
    // Taps reach the buttons only while the panel takes touches.
    auto on = [this](pb::Button* b, std::function<void()> fn) {
        if (!b) return;
        b->onClick.AddListener([this, fn = std::move(fn)] {
            if (blocksRaycasts()) fn();
        });
    };
    on(turnBtn, [this] { Begin(); });
    on(closeBtn, [this] { Hide(); });
    on(signBtn, [this] { Sign(); });
    on(addressBtn, [] { DailyImports::Get().showTip(kExchangeTip); });
    on(exchangeBtn, [] { DailyImports::Get().showTip(kExchangeTip); });
    onRefresh_ = MakeEventCallback([this](const std::any&) {
        if (shown()) RefeshUI();
    });
    EventSystem::Register(Const::UpdateGamePanelUI, onRefresh_);
}

void LottryPanel::OnDestroy() {
    if (onRefresh_) EventSystem::Cancel(Const::UpdateGamePanelUI, onRefresh_);
}

bool LottryPanel::blocksRaycasts() const {
    auto* g = gameObject()->GetComponent<pb::CanvasGroup>();
    return !g || g->blocksRaycasts;
}

void LottryPanel::SetTakesTouches(bool on) {
    auto* g = gameObject()->GetComponent<pb::CanvasGroup>();
    if (!g) g = gameObject()->AddComponent<pb::CanvasGroup>();
    g->blocksRaycasts = on;
}

void LottryPanel::Show() {
    CheckData();
    RefeshUI();
    UIBase::Show();
}

void LottryPanel::Hide() {
    CancelInvoke(kCheckData);
    UIBase::Hide();
}

void LottryPanel::CheckData() {
    const pb::DateTime now = ServerTime();
    const int h = now.Hour();
    // Flags of GameData::SetBool: 1 the 0:00 window, 2 the 12:00 one, 3 the 16:00 one.
    int window, next;
    if (h < 12) window = 1, next = 2;
    else if (h < 16) window = 2, next = 3;
    else window = 3, next = 1;
    auto& p = WheelRecord();
    const bool flag = window == 1 ? p.isZeroRest : window == 2 ? p.isTwelveRest : p.isEighteenRest;
    if (flag) return;
    // Days move forward only: a window refills only when it lies after the last window that
    // refilled, on a day not before the day of the last roll-over. A clock set back (evening to
    // morning, or to an earlier day) finds the window's flag cleared by the chain, but no refill.
    const int ordinal = RefillWindow(now, window);
    const auto rolled = GameData::DayOfKey(p.ResurgenceTime);
    if (ordinal <= pb::Settings::GetInt(kRefillKey, -1) || (rolled && now.Date() < *rolled)) {
        pb::log::Info("spin refill of window {} on {} skipped: the clock is behind the last refill or the day", window,
                      GameData::DayKey(now));
        return;
    }
    auto& gd = GameData::Instance();
    gd.InitTurnNums();
    gd.SetBool(window, true);
    gd.SetBool(next, false);
    pb::Settings::SetInt(kRefillKey, ordinal);
}

int LottryPanel::RefillWindow(const pb::DateTime& t, int window) {
    return static_cast<int>(t.Date().Ticks() / pb::TimeSpan::kTicksPerDay) * 3 + (window - 1);
}

void LottryPanel::RefeshUI() {
    auto& p = WheelRecord();
    // A spin needs one left; a negative count (a damaged record) spins nothing.
    if (turnBtn) turnBtn->interactable = p.turnNum > 0;
    if (signBtn) signBtn->interactable = p.canSign;
    if (p.canSign) GameData::Instance().SaveMai(std::string(umeng::lottery_sign_arrive), std::to_string(p.SignDay));
    if (trunTimes) trunTimes->text = fmt::format("今日剩余次数:{0}/10", p.turnNum);
    if (PiecesImg) PiecesImg->SetFillAmount(static_cast<float>(p.phonePieces) / 100.f);
    if (PiecesText) PiecesText->text = std::to_string(p.phonePieces) + "/100";
    if (!signParent) return;
    for (int i = 0; i < signParent->childCount(); ++i)
        if (auto* item = signParent->GetChild(i)->gameObject()->GetComponent<PhoneItem>()) item->RefreshSelf(i);
}

void LottryPanel::Begin() {
    if (WheelRecord().turnNum <= 0) {
        pb::log::Info("no spins left today");
        return;
    }
    // One video, one spin: a repeated answer, or one that comes while the wheel turns, spins nothing.
    auto answered = std::make_shared<bool>(false);
    DailyImports::Get().showRwAd("zp_cj_video", [this, answered] {
        auto& gd = GameData::Instance();
        if (*answered || !blocksRaycasts() || WheelRecord().turnNum <= 0) {
            pb::log::Warn("a spin video answered while no spin can start; nothing spun");
            return;
        }
        *answered = true;
        gd.AddDayTaskNum(DayTaskType::Turn);
        gd.AddNewPeopleNum(NewPeoTask::Turn);
        gd.UseTurnNum();
        SetTakesTouches(false);
        int s = RandomNum();
        // The spin is paid for: its prize goes to the record with it, and the wheel only shows
        // it when it stops. A game that stops while the wheel turns keeps both.
        Prize prize = DecidePrize(s);
        GrantPrize(prize);
        StartTurn(s, [this, prize] { Stopped(prize); });
        DailyImports::Get().umStatistics(std::string(umeng::lottery_videou), "");
    });
}

int LottryPanel::SectorFor(int a, int32_t phonePieces) {
    if (a < 30) return 0;
    if (a < 50) return 1;
    if (a < 70) return 3;
    if (a < 90) return 4;
    // Past 25 fragments the two fragment sectors pay tickets instead.
    if (phonePieces >= 26) return 3;
    return a < 95 ? 5 : 7;
}

int LottryPanel::RandomNum() {
    selectNum = SectorFor(pb::random::Range(0, 100), WheelRecord().phonePieces);
    return selectNum;
}

int LottryPanel::SectorAt(float z) {
    double d = std::fmod(static_cast<double>(z), 360.0);
    if (d < 0) d += 360.0;
    return static_cast<int>(std::lround(d / 45.0)) % kSectors;
}

void LottryPanel::StartTurn(int rangeNum, std::function<void()> callback) {
    const float target = static_cast<float>(StopAngle(rangeNum));
    wheelAngle = target;
    if (!transTurntableTrans) {
        pb::log::Warn("LottryPanel: no wheel to turn");
        Invoke(kTurnWait, kTurnSeconds, std::move(callback));
        return;
    }
    pb::Transform* wheel = &transTurntableTrans->transform();
    turn_.Kill();
    // Past full circles to the exact stop angle, with the tween library's default easing.
    turn_ = engine()
                .tweens()
                .Rotate([wheel] { return wheel->localRotation(); },
                        [wheel](pb::Quaternion q) { wheel->SetLocalRotation(q); }, {0, 0, target}, kTurnSeconds,
                        pb::RotateMode::FastBeyond360)
                .SetTarget(wheel)
                .OnComplete(std::move(callback));
}

LottryPanel::Prize LottryPanel::DecidePrize(int sector) {
    Prize prize;
    bool event = true;
    if (sector == 4) {
        // The mystery sector: one of the paying sectors again, fragments whatever the count.
        static constexpr int kMystery[] = {0, 1, 3, 5, 7};
        sector = kMystery[pb::random::Range(0, 5)];
        event = false;  // its red envelopes send no event
    }
    switch (sector) {
        case 0:
        case 1: {
            auto& gd = GameData::Instance();
            prize.kind = Prize::Kind::Envelope;
            prize.event = event;
            // The red-envelope panel's rule for the wheel: the gain first, then the small-balance amount.
            prize.hbFill = gd.RandomHbFill();
            prize.hb = gd.RandomSmallHB();
            pb::log::Info("其他随机");
            break;
        }
        case 3: prize.kind = Prize::Kind::Tickets, prize.n = 2; break;
        case 5:
        case 7: prize.kind = Prize::Kind::Fragments, prize.n = 3; break;
        default: break;  // 2 and 6 pay nothing (and are never drawn)
    }
    return prize;
}

void LottryPanel::GrantPrize(const Prize& prize) {
    auto& gd = GameData::Instance();
    switch (prize.kind) {
        case Prize::Kind::Envelope:
            gd.AddHB(prize.hb);
            gd.AddHBfill(prize.hbFill);
            break;
        case Prize::Kind::Tickets: gd.AddSkipPaper(prize.n); break;
        case Prize::Kind::Fragments: gd.AddPhonePieceis(prize.n); break;
        case Prize::Kind::None: break;
    }
}

void LottryPanel::ShowPrize(const Prize& prize) {
    switch (prize.kind) {
        case Prize::Kind::Envelope:
            DailyImports::Get().showPaidHB("", "转盘", prize.hb, prize.hbFill);
            if (prize.event) DailyImports::Get().umStatistics(std::string(umeng::zp_hb), "");
            break;
        case Prize::Kind::Tickets:
            DailyImports::Get().showGrantedPop(DailyImports::PopAward::skipPaper, prize.n);
            break;
        case Prize::Kind::Fragments:
            DailyImports::Get().showGrantedPop(DailyImports::PopAward::phonePieces, prize.n);
            break;
        case Prize::Kind::None: break;
    }
}

void LottryPanel::Stopped(const Prize& prize) {
    ShowPrize(prize);
    SetTakesTouches(true);
    RefeshUI();
}

void LottryPanel::TurnCallBack(int i) {
    Prize prize = DecidePrize(i);
    GrantPrize(prize);
    Stopped(prize);
}

void LottryPanel::Sign() {
    if (!WheelRecord().canSign) {
        pb::log::Info("今日已签到");
        return;
    }
    DailyImports::Get().showRwAd("zp_qd_video", [this] {
        auto& p = WheelRecord();
        auto& gd = GameData::Instance();
        if (!p.canSign) return;  // already taken by an earlier answer
        if (p.SignDay < 0 || p.SignDay >= static_cast<int32_t>(piecesNum.size())) {
            pb::log::Error("wheel sign-in day {} is outside the seven days; nothing granted", p.SignDay);
            return;
        }
        gd.SaveMai(std::string(umeng::lottery_sign_get), std::to_string(p.SignDay));
        DailyImports::Get().showPop(DailyImports::PopAward::phonePieces, piecesNum[static_cast<size_t>(p.SignDay)]);
        gd.AddPhoneSignNum();
        gd.IsSetCanSign(false);
        RefeshUI();
    });
}

void PhoneItem::DeclareFields(FieldBinder& b) {
    b.Bind("dayText", dayText);
    b.Bind("isChoose", isChoose);
    b.Bind("mask", mask);
    b.Bind("fillText", fillText);
}

void PhoneItem::RefreshSelf(int i) {
    auto* panel = gameObject()->GetComponentInParent<LottryPanel>();
    const auto& pieces = panel ? panel->piecesNum : LottryPanel::kPiecesNum;
    const auto& p = GameData::Instance().PlayerInfo();
    index = i;
    if (dayText) dayText->text = fmt::format("第{0}天", i + 1);
    if (fillText)
        fillText->text = i >= 0 && i < static_cast<int>(pieces.size())
                             ? fmt::format("碎片X{0}", pieces[static_cast<size_t>(i)])
                             : "";
    bool choose = false, covered = false;
    if (i == p.SignDay) {
        choose = p.canSign;
    } else {
        covered = i < p.SignDay;
    }
    if (isChoose) isChoose->SetActive(choose);
    if (mask) mask->SetActive(covered);
}
