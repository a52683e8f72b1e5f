#include "rewards/HBPanel.h"

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "maze/MazeApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "rewards/RewardCalls.h"
#include "ui/UiApi.h"

using namespace pb;

namespace {
GameData& GD() { return GameData::Instance(); }
PlayerInfo& Rec() { return GameData::Instance().PlayerInfo(); }
AdControl& Ads() { return AdControl::Instance(); }
std::string Level() { return std::to_string(Rec().levelindex); }
void SetShown(Component* c, bool on) {
    if (c) c->gameObject()->SetActive(on);
}
void SetShown(Transform* t, bool on) {
    if (t) t->gameObject()->SetActive(on);
}
void SetShown(GameObject* g, bool on) {
    if (g) g->SetActive(on);
}
}  // namespace

void HBPanel::DeclareFields(FieldBinder& b) {
    b.Bind("hbPart", hbPart);
    b.Bind("openBtn", openBtn);
    b.Bind("exitBtn", exitBtn);
    b.Bind("hbType", hbType);
    b.Bind("gethbPart", gethbPart);
    b.Bind("awardNum", awardNum);
    b.Bind("allMoney", allMoney);
    b.Bind("cashBtn", cashBtn);
    b.Bind("exitBtn1", exitBtn1);
    b.Bind("fillType", fillType);
    b.Bind("fillText", fillText);
    b.Bind("fill", fill);
    b.Bind("btns1", btns1);
    b.Bind("btns2", btns2);
    b.Bind("getBtn1", getBtn1);
    b.Bind("doubleBtn1", doubleBtn1);
    b.Bind("goOnBtn1", goOnBtn1);
    b.Bind("getBtn", getBtn);
    b.Bind("doubleBtn", doubleBtn);
    b.Bind("goOnBtn", goOnBtn);
    b.Bind("openEffect", openEffect);
    b.Bind("awardTime", awardTime);
}

void HBPanel::MakeSequences() {
    if (sequencesMade_) return;
    sequencesMade_ = true;
    mAmountSequence = rewards::KeptSequence(gameObject());
    mBalanceSequence = rewards::KeptSequence(gameObject());
}

void HBPanel::Start() {
    StartOnce();
    // The click sound goes on the buttons shown now, as when the panel first starts.
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void HBPanel::StartOnce() {
    if (startedOnce_) return;
    startedOnce_ = true;
    MakeSequences();
    auto bind = [](Button* b, std::function<void()> fn) {
        if (b) b->onClick.AddListener(std::move(fn));
    };
    bind(exitBtn, [this] { ExitOnePanel(); });
    bind(openBtn, [this] { OpenTwoPanel(); });
    bind(cashBtn, [this] { OpenCashPanel(); });
    bind(exitBtn1, [this] { GoOnGame(); });
    bind(getBtn, [this] {
        rewards::PlaySound(UIManager::kClickSound);
        GetAward();
    });
    bind(doubleBtn, [this] {
        rewards::PlaySound(UIManager::kClickSound);
        GetDoubleAward(0);
    });
    bind(goOnBtn, [this] {
        rewards::PlaySound(UIManager::kClickSound);
        ExitTwoPanel();
    });
    bind(getBtn1, [this] {
        ExitTwoPanel();
        rewards::PlaySound(UIManager::kClickSound);
    });
    bind(doubleBtn1, [this] {
        GetDoubleAward(1);
        rewards::PlaySound(UIManager::kClickSound);
    });
    bind(goOnBtn1, [this] {
        ExitTwoPanel();
        rewards::PlaySound(UIManager::kClickSound);
    });
}

bool HBPanel::TakeRequest(int id) {
    if (id != request_ || !gameObject()->activeSelf()) {
        log::Warn("HBPanel: a reward answer for an earlier request or a closed panel; nothing paid");
        return false;
    }
    ++request_;  // consumed
    return true;
}

bool HBPanel::onPageOne() const { return hbPart && hbPart->gameObject()->activeSelf(); }
bool HBPanel::onPageTwo() const { return gethbPart && gethbPart->gameObject()->activeSelf(); }

void HBPanel::Init() {
    SetShown(hbPart, false);
    SetShown(gethbPart, false);
    for (Button* b : {getBtn1, doubleBtn1, goOnBtn1, getBtn, doubleBtn, goOnBtn, exitBtn1}) SetShown(b, false);
    SetShown(btns1, false);
    SetShown(btns2, false);
    hbFill = -1;
    hb = -1;
    closeType.clear();
    ++request_;
    levelDone_ = false;
}

void HBPanel::UpdateOnePanel(const std::string& text) {
    if (hbType) hbType->text = text;
}

void HBPanel::RandomHBfill() { hbFill = GD().RandomHbFill(); }

void HBPanel::Randomhb() {
    if (closeType == kLevel) {
        hb = GD().RanomHB();
    } else {
        hb = GD().RandomSmallHB();
        log::Info("其他随机");
    }
}

void HBPanel::ShowPanel(OpenHBPanelType type, const std::string& kindText, const std::string& sourceText) {
    Open(type, kindText, sourceText, std::nullopt);
}

void HBPanel::ShowPaid(const std::string& kindText, const std::string& sourceText, float paidHb, float paidHbFill) {
    Open(OpenHBPanelType::TwoPanel, kindText, sourceText, std::make_pair(paidHb, paidHbFill));
}

void HBPanel::Open(OpenHBPanelType type, const std::string& kindText, const std::string& sourceText,
                   std::optional<std::pair<float, float>> paid) {
    // Copies first: the texts may be this panel's own fields, which Init clears.
    const std::string kind = kindText, source = sourceText;
    StartOnce();
    Init();
    closeType = source;
    openType = kind;
    auto& p = Rec();
    if (type == OpenHBPanelType::TwoPanel) {
        rewards::PlaySound("撒金币");
        SetShown(gethbPart, true);
        const bool firstEnvelope = p.isNewPeople && openType == kCash;
        if (paid) {
            hb = paid->first;
            hbFill = paid->second;
        } else {
            RandomHBfill();
            Randomhb();
        }
        if (closeType == kBubble || closeType == kTask) {
            SetShown(btns1, true);
            SetShown(getBtn, true);
            SetShown(doubleBtn, true);
            SetShown(exitBtn1, true);
        } else {
            SetShown(btns2, true);
            if (p.isNewPeople && openType == kCash) {
                SetShown(goOnBtn1, true);
                GD().SetNewPeople();
            } else if (openType == kSurprise) {
                SetShown(exitBtn1, true);
                SetShown(goOnBtn1, true);
                SetShown(doubleBtn1, false);
            } else {
                SetShown(getBtn1, true);
                SetShown(doubleBtn1, true);
            }
            if (!paid) {
                // The won level's mark goes to disk before the credit can.
                if (closeType == kLevel) level_paid::Note(hb, hbFill, false, firstEnvelope);
                GD().AddHB(hb);
                GD().AddHBfill(hbFill);
            }
        }
        UpdateTwoPanel();
        if (closeType == kLevel) GD().SaveMai(std::string(umeng::level_hb_get), Level());
        Ads().ShowMessageAdWithDP("msg", {}, -1, -1);
    } else {
        if (hbType) hbType->text = kind;
        SetShown(hbPart, true);
        // Only the new player's first level envelope, which opens without a video, cannot be
        // skipped; an envelope behind a video keeps its close, or a video that never comes
        // would leave no way out.
        SetShown(exitBtn, !(p.isNewPeople && openType == kCash));
    }
    rewards::ShowThroughManager(this);
    if (closeType == kLevel) {
        GD().SaveMai(std::string(umeng::level_hb_show), Level());
    } else if (closeType == kWakeUp) {
        GD().SaveMai(std::string(umeng::awaken_hb_showp), Level());
        Ads().UMStatistics(umeng::awaken_hb_showu, Level());
    }
    Ads().HideBanner();
}

void HBPanel::OpenTwoPanel() {
    if (!gameObject()->activeSelf() || !onPageOne()) return;
    std::string placement;
    if (openType == kCash) {
        placement = "level_up_hb_video";
        GD().SaveMai(std::string(umeng::level_hb_click), Level());
    } else if (openType == kSurprise) {
        placement = "game_awaken_video";
        Ads().UMStatistics(umeng::awaken_hb_getu, Level());
    }
    if (openType == kCash && Rec().isNewPeople) {
        ShowPanel(OpenHBPanelType::TwoPanel, openType, closeType);
        return;
    }
    int id = NewRequest();
    std::string kind = openType, source = closeType;
    bool sent = Ads().ShowRwAd(placement, [this, id, placement, kind, source] {
        if (!TakeRequest(id)) return;
        if (placement == "level_up_hb_video") GD().AddDayTaskNum(DayTaskType::PassLevelHB);
        ShowPanel(OpenHBPanelType::TwoPanel, kind, source);
    });
    if (!sent) DropRequest(id);  // a second tap while the first video plays: the first still opens
}

void HBPanel::GetAward() {
    if (!gameObject()->activeSelf() || !onPageTwo()) return;
    if (hb < 0 && hbFill < 0) return;  // nothing drawn, or already taken
    if (closeType == kBubble) {
        Ads().Parameter("pp_hb", {});
        Ads().UMStatistics(umeng::pp_hb_free);
    } else if (closeType == kTask) {
        Ads().Parameter("day_rw", {});
    }
    GD().AddHB(hb);
    GD().AddHBfill(hbFill);
    hb = hbFill = -1;
    ExitTwoPanel();
}

void HBPanel::GetDoubleAward(int32_t row) {
    if (!gameObject()->activeSelf() || !onPageTwo()) return;
    // The double's video could not be asked for now: its button stays for another try.
    if (closeType != kLevel && Ads().RewardedVideoPending()) {
        log::Info("HBPanel: double not asked for, another video waits for its answer");
        return;
    }
    if (row == 1) {
        SetShown(doubleBtn1, false);
        SetShown(goOnBtn1, true);
    } else {
        SetShown(getBtn, false);
        SetShown(doubleBtn, false);
        SetShown(goOnBtn, true);
    }
    int id = NewRequest();
    auto video = [this, id](const std::string& placement, std::function<void()> after) {
        bool sent = Ads().ShowRwAd(placement, [this, id, after] {
            if (!TakeRequest(id)) return;
            ShowAd();
            if (after) after();
        });
        if (!sent) DropRequest(id);
    };
    if (closeType == kBubble) {
        video("pp_hb_video", [] { Ads().UMStatistics(umeng::pp_hb_video); });
    } else if (closeType == kTask) {
        video("day_rw_video", {});
    } else if (closeType == kLevel) {
        GD().SaveMai(std::string(umeng::level_extra_hb_click), Level());
        GD().SaveMai(std::string(umeng::level_extra_hb_get), Level());
        Ads().Parameter("level_again", [this, id] {
            if (TakeRequest(id)) ShowAd();
        });
    } else if (closeType == kSign) {
        video("qd_double_video", [] {
            GD().SaveMai(std::string(umeng::daily_double_get), std::to_string(Rec().indexSign));
            log::Info("qd_double_video");
        });
    } else if (closeType == kOnline) {
        video("zxjl_double_video", [] {
            const auto& ol = StaticData::Instance().oLDic;
            auto it = ol.find(Rec().getOL);
            if (it == ol.end()) {
                log::Error("table error: OnlineConfig has no row {}; zx_double not sent", Rec().getOL);
                return;
            }
            GD().SaveMai(std::string(umeng::zx_double), std::to_string(it->second.duration / 60));
        });
    } else if (closeType == kWheel) {
        video("zp_double_video", [] { Ads().UMStatistics(umeng::zp_hb_double); });
    }
}

void HBPanel::ShowAd() {
    RandomHBfill();
    Randomhb();
    if (closeType == kLevel) level_paid::Note(hb, hbFill, false, false);
    GD().AddHB(hb);
    GD().AddHBfill(hbFill);
    UpdateTwoPanel();
}

void HBPanel::ExitOnePanel() {
    if (!gameObject()->activeSelf()) return;
    if (closeType == kLevel && !levelDone_) {
        levelDone_ = true;
        Ads().Parameter("level_up", {});
        rewards::NextLevel();
    }
    Hide();
}

void HBPanel::ExitTwoPanel() {
    if (!gameObject()->activeSelf()) return;
    if (closeType == kLevel && !levelDone_) {
        levelDone_ = true;
        rewards::NextLevel();
        Ads().ShowBanner();
    }
    Hide();
    EventSystem::Broadcast(Const::UpdateGamePanelUI);
}

void HBPanel::GoOnGame() { ExitTwoPanel(); }

void HBPanel::OpenCashPanel() {
    if (!gameObject()->activeSelf()) return;
    ExitTwoPanel();
    UIManager::Instance().Show("CashPanel");
}

void HBPanel::UpdateTwoPanel() {
    MakeSequences();
    rewards::ShowFillProgress(fill, fillText, fillType);
    rewards::AppendCount(mAmountSequence, Rec().hB, allMoney);
    rewards::AppendCount(mBalanceSequence, hb < 0 ? 0.f : hb, awardNum);
}

void HBPanel::Show() { UIBase::Show(); }

void HBPanel::Hide() {
    ++request_;
    if (Rec().levelindex % 5 == 0) GD().InitPassLevelHB();
    Ads().HideMessageAd();
    Ads().ShowBanner();
    UIBase::Hide();
    if (!waiting_.empty()) {
        Waiting w = waiting_.front();
        waiting_.erase(waiting_.begin());
        if (!w.moveOnOnly) {
            Open(w.type, w.kind, w.source);
        } else if (BattelManger::HasInstance() && BattelManger::Instance().gameState() == GameStates::GameOver) {
            rewards::NextLevel();
            EventSystem::Broadcast(Const::UpdateGamePanelUI);
        }
    }
}

void HBPanel::Open(OpenHBPanelType type, const std::string& kind, const std::string& source) {
    if (!gameObject()->activeSelf()) {
        ShowPanel(type, kind, source);
        return;
    }
    if (type == OpenHBPanelType::OnePanel && source == kWakeUp) {
        log::Info("HBPanel: the wake-up red envelope waits for the open one to close");
        waiting_.push_back({type, kind, source});
        return;
    }
    // What the new opening covers and must not lose.
    if (closeType == kLevel && !levelDone_) {
        if (onPageOne()) waiting_.insert(waiting_.begin(), {OpenHBPanelType::OnePanel, openType, closeType});
        else waiting_.insert(waiting_.begin(), {OpenHBPanelType::TwoPanel, openType, closeType, true});
    } else if (closeType == kWakeUp && onPageOne()) {
        waiting_.insert(waiting_.begin(), {OpenHBPanelType::OnePanel, openType, closeType});
    }
    ShowPanel(type, kind, source);
}