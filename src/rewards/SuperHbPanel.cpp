/*
 * Runs one showing of the envelope from the credit to the next level. Show draws and credits the
 * pair at once, so the video started by OpenTwoPanel only reveals the second page and pays nothing
 * more. GoOn, ExitPanel and OpenCashPanel are the ways out, and they call LeaveLevel before Hide.
 * The methods share two guards: request_ tells the current video request from older ones, and
 * levelDone_ lets the level advance once per showing.
 */
#include "rewards/SuperHbPanel.h"

#include <fmt/format.h>

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "maze/MazeApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rewards/RewardCalls.h"
#include "ui/UiApi.h"

using namespace pb;

namespace {
GameData& EnvelopeData() { return GameData::Instance(); }
PlayerInfo& EnvelopeRecord() { return GameData::Instance().PlayerInfo(); }
AdControl& Ads() { return AdControl::Instance(); }
void ShowEnvelopePart(Component* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}
void ShowEnvelopePart(GameObject* g, bool on) {
    if (g) g->SetActive(on);
}
}  // namespace

void SuperHbPanel::DeclareFields(FieldBinder& b) {
    b.Bind("one", one);
    b.Bind("two", two);
    b.Bind("openBtn", openBtn);
    b.Bind("exitBtn", exitBtn);
    b.Bind("doubleBtn", doubleBtn);
    b.Bind("goOnBtn", goOnBtn);
    b.Bind("exit1Btn", exit1Btn);
    b.Bind("cashBtn", cashBtn);
    b.Bind("getMoney", getMoney);
    b.Bind("allMoney", allMoney);
    b.Bind("moneyType", moneyType);
    b.Bind("moneyFill", moneyFill);
    b.Bind("addMoney", addMoney);
    b.Bind("addFill", addFill);
    b.Bind("fill", fill);
    b.Bind("effect", effect);
    b.Bind("effectOpen", effectOpen);
}

void SuperHbPanel::MakeSequences() {
    if (sequencesMade_) return;
    sequencesMade_ = true;
    mAmountSequence = rewards::KeptSequence(gameObject());
    mBalanceSequence = rewards::KeptSequence(gameObject());
}

void SuperHbPanel::Start() {
    StartOnce();
    // The click sound goes on the buttons shown now, as when the panel first starts.
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void SuperHbPanel::StartOnce() {
    // Start and Show both come through here. Without the flag a button would get its listener
    // twice and one tap would run its action twice.
    if (startedOnce_) return;
    startedOnce_ = true;
    MakeSequences();
    auto bind = [](Button* b, std::function<void()> fn) {
        if (b) b->onClick.AddListener(std::move(fn));
    };
    bind(openBtn, [this] { OpenTwoPanel(); });
    bind(goOnBtn, [this] { GoOn(); });
    bind(exitBtn, [this] { ExitPanel(); });
    bind(exit1Btn, [this] { GoOn(); });
    bind(cashBtn, [this] { OpenCashPanel(); });
}

void SuperHbPanel::Init() {
    ShowEnvelopePart(two, false);
    ShowEnvelopePart(goOnBtn, false);
    ShowEnvelopePart(one, true);
    ShowEnvelopePart(doubleBtn, false);
}

void SuperHbPanel::RandomHBfill() { hbFill = EnvelopeData().RandomHbFill(); }
void SuperHbPanel::Randomhb() { hb = EnvelopeData().RanomHB(); }

// hb and hbFill keep the single draw while twice that is credited: a draw of 1.5 and 2 pays 3 and
// 4. UpdateTwoPanel relies on hb staying undoubled, since it applies the factor 2 itself.
void SuperHbPanel::AddMoney() {
    RandomHBfill();
    Randomhb();
    // The won level's mark goes to disk before the credit can.
    level_paid::Note(hb * 2, hbFill * 2, true, false);
    EnvelopeData().AddHB(hb * 2);
    EnvelopeData().AddHBfill(hbFill * 2);
}

void SuperHbPanel::Show() {
    StartOnce();
    rewards::PlaySound("奖励时刻");
    ShowEnvelopePart(effect, true);
    Init();
    // A new number makes an answer from an earlier showing stale, and clearing levelDone_ lets
    // this showing advance the level. Each call to Show credits a new pair.
    ++request_;
    levelDone_ = false;
    AddMoney();
    UIBase::Show();
}

void SuperHbPanel::OpenTwoPanel() {
    if (!gameObject()->activeSelf() || !one || !one->activeSelf()) return;
    // With request_ at 1, a tap takes 2 and its answer must still find 2. Show and Hide move the
    // counter on, so a late answer is dropped.
    int id = ++request_;
    bool sent = Ads().ShowRwAd("level_up_hb_video", [this, id] {
        if (id != request_ || !gameObject()->activeSelf()) {
            log::Warn("SuperHbPanel: a video answer for an earlier request or a closed panel; ignored");
            return;
        }
        // Uses up the number, so a repeated answer to the same request is ignored.
        ++request_;
        rewards::PlaySound("撒金币");
        ShowEnvelopePart(one, false);
        ShowEnvelopePart(two, true);
        ShowEnvelopePart(goOnBtn, true);
        UpdateTwoPanel();
        Ads().ShowMessageAdWithDP("msg", {}, -1, -1);
        Ads().HideBanner();
        EnvelopeData().SaveMai(std::string(umeng::level_hb_click), std::to_string(EnvelopeRecord().levelindex));
    });
    // Not sent (a second tap while the first video plays): the first request still opens.
    if (!sent && id == request_) --request_;
}

void SuperHbPanel::UpdateTwoPanel() {
    MakeSequences();
    if (addMoney) addMoney->text = fmt::format("+{}元", rewards::F2(hb));
    if (addFill) addFill->text = fmt::format("+{}%", rewards::F2(hbFill));
    rewards::ShowFillProgress(fill, moneyFill, moneyType);
    // mAmountSequence drives the balance text and mBalanceSequence the amount won. The credit was
    // made in Show, before the balance is read here.
    rewards::AppendCount(mAmountSequence, EnvelopeRecord().hB, allMoney);
    // The amount won counts to twice the drawn amount: that is what was credited.
    rewards::AppendCount(mBalanceSequence, hb < 0 ? 0.f : hb, getMoney, 2.f);
}

void SuperHbPanel::LeaveLevel() {
    if (levelDone_) return;
    levelDone_ = true;
    rewards::NextLevel();
}

// Undoes the ad changes made when the video answer opened the second page: the message ad goes and
// the banner returns. ExitPanel leaves the ads as they are.
void SuperHbPanel::GoOn() {
    if (!gameObject()->activeSelf()) return;
    LeaveLevel();
    Ads().HideMessageAd();
    Ads().ShowBanner();
    Hide();
}

void SuperHbPanel::ExitPanel() {
    if (!gameObject()->activeSelf()) return;
    LeaveLevel();
    Hide();
}

void SuperHbPanel::OpenCashPanel() {
    if (!gameObject()->activeSelf()) return;
    // The reward is already credited: leaving the won level behind keeps a replay of it from
    // paying the level-up envelope again.
    LeaveLevel();
    UIManager::Instance().Show("CashPanel");
    Hide();
    EventSystem::Broadcast(Const::UpdateGamePanelUI);
}

void SuperHbPanel::Hide() {
    // Makes a video answer still on its way stale, even if the panel is shown again before it
    // arrives.
    ++request_;
    UIBase::Hide();
}
