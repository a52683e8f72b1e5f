/*
 * Takes the player through reserving, waiting and claiming, with the stage kept in the player
 * record. UpdateUI turns that stage into one visible button, and the two click handlers check the
 * stage again before they change it. After a change UpdateUI has to run again, since nothing here
 * watches the record.
 */
#include "rewards/LimitPanel.h"

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "platform/Log.h"
#include "time/TimeApi.h"

using namespace pb;

namespace {
PlayerInfo& LimitRecord() { return GameData::Instance().PlayerInfo(); }
void ShowPart(Component* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}
}  // namespace

void LimitPanel::DeclareFields(FieldBinder& b) {
    b.Bind("exitBtn", exitBtn);
    b.Bind("yuYueBtn", yuYueBtn);
    b.Bind("yilinquBtn", yilinquBtn);
    b.Bind("yibaoming", yibaoming);
}

void LimitPanel::Start() {
    StartOnce();
    // The click sound goes on the buttons shown now, as when the panel first starts.
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void LimitPanel::StartOnce() {
    if (startedOnce_) return;
    startedOnce_ = true;
    if (exitBtn) exitBtn->onClick.AddListener([this] { Hide(); });
    if (yuYueBtn) yuYueBtn->onClick.AddListener([this] { YuyueClick(); });
    if (yilinquBtn) yilinquBtn->onClick.AddListener([this] { LinquClick(); });
}

// Falls back to GameClock when no server clock is installed or when it has no time to give.
DateTime LimitPanel::Now() {
    // The same clock the ledger stamps the reservation with.
    if (CoreImports::Get().serverClock)
        if (auto t = CoreImports::Get().serverClock()) return *t;
    return GameClock::GetGameTime1();
}

void LimitPanel::Show() {
    StartOnce();
    UpdateUI();
    UIBase::Show();
}

// Hides all three buttons first, so exactly one stage shows afterwards. A reservation made at
// 10:00 still counts 0 days at 09:59 the next morning and becomes claimable at 10:00. A claimed
// reward shows the same button as a waiting one.
void LimitPanel::UpdateUI() {
    ShowPart(yuYueBtn, false);
    ShowPart(yibaoming, false);
    ShowPart(yilinquBtn, false);
    auto& p = LimitRecord();
    if (!p.isYuyueXianshi) ShowPart(yuYueBtn, true);
    else if (p.isGetXianshi || (Now() - p.yuYueTime).Days() <= 0) ShowPart(yibaoming, true);
    else ShowPart(yilinquBtn, true);
}

void LimitPanel::YuyueClick() {
    if (LimitRecord().isYuyueXianshi) return;  // reserved once; a second stamp would restart the day
    auto& gd = GameData::Instance();
    gd.SaveMai(std::string(umeng::xshd_apply), "1元");
    gd.SetXianshiHuoDong("Yy");
    gd.SetYuyueTime({});
    UpdateUI();
}

void LimitPanel::LinquClick() {
    auto& p = LimitRecord();
    // The same test that shows the claim button, repeated because the record may have changed
    // since the last redraw.
    if (!p.isYuyueXianshi || p.isGetXianshi || (Now() - p.yuYueTime).Days() <= 0) return;
    // The video's answer carries this id, so an answer to an older request can be told apart.
    int id = ++request_;
    bool sent = AdControl::Instance().ShowRwAd("xshd_video", [this, id] {
        auto& rec = LimitRecord();
        if (id != request_ || rec.isGetXianshi) {
            log::Warn("LimitPanel: a video answer for an earlier request or a claimed reward; nothing paid");
            return;
        }
        // Retires the id before paying, so a second answer to the same video is refused.
        ++request_;
        auto& gd = GameData::Instance();
        gd.AddHB(kReward);
        gd.SetXianshiHuoDong("xs");
        UpdateUI();
        EventSystem::Broadcast(Const::UpdateGamePanelUI);
        Hide();
        gd.SaveMai(std::string(umeng::xshd_get), "1元_" + std::to_string(rec.levelindex));
    });
    // Not sent (a second tap while the first video plays): the first request still pays.
    if (!sent && id == request_) --request_;
}

void LimitPanel::Hide() {
    // The video's answer also calls this, perhaps after the player has closed the panel; a hidden
    // panel is not hidden twice.
    if (gameObject()->activeSelf()) UIBase::Hide();
}
