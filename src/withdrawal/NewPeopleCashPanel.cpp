/*
 * Runs the new-player screen: it lists up to four tasks of one stage, credits a task's reward
 * after its rewarded video, and requests three withdrawals in a fixed order. The state that lasts
 * is in the shared player record. A counted claim changes that record and then broadcasts
 * UpdateNewPeoplePanel; UpdateUi answers by redrawing the rows, the stage buttons and the money
 * bar. Rows therefore never call the panel to redraw, and the panel must have registered its
 * callback in Awake before a claim can show.
 */
#include "withdrawal/NewPeopleCashPanel.h"

#include <algorithm>

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "platform/Log.h"
#include "ui/UiApi.h"
#include "withdrawal/CashInfoPanel.h"
#include "withdrawal/WithdrawalImports.h"

using wd::SetShown;

namespace {
constexpr const char* kNotYet = "任务还未达成，请继续努力完成任务";

// An id outside the flag list counts as unclaimed. The negative test has to come before the cast,
// which would turn -1 into a huge index.
bool Claimed(int32_t id) {
    const auto& flags = wd::Record().isNewPeopleComplete;
    return id >= 0 && static_cast<size_t>(id) < flags.size() && flags[static_cast<size_t>(id)];
}

// The day travels as an int32_t, the first type UpdateUi tries to read from the event's argument.
void BroadcastStage(int32_t day) { EventSystem::Broadcast(Const::UpdateNewPeoplePanel, day); }
}  // namespace

// ---- NewpeopleItem ----

void NewpeopleItem::DeclareFields(FieldBinder& b) {
    b.Bind("describe", describe);
    b.Bind("taskNum", taskNum);
    b.Bind("texttype", texttype);
    b.Bind("noBtn", noBtn);
    b.Bind("getBtn", getBtn);
    b.Bind("gotBtn", gotBtn);
}

void NewpeopleItem::Awake() {
    getBtn->onClick.AddListener([this] { GotAward(); });
    noBtn->onClick.AddListener([this] { GogetAward(); });
}

// Maps a task kind to its counter in the record. The shown number is capped at the target, so 7 of
// 5 reads as 5, while reached compares the uncapped counter. An unknown kind returns false and
// leaves the three outputs untouched.
bool NewpeopleItem::Progress(const NewPeopleConfig& t, int32_t& shown, bool& reached, std::string& tag) {
    const auto& p = wd::Record();
    if (t.AwardType == "Turn") {
        shown = std::min(p.newpeopleTurns, t.TargetNum);
        reached = p.newpeopleTurns >= t.TargetNum;
        tag = "_转盘";
    } else if (t.AwardType == "OnLineTime") {
        // This counter is sixty times finer than the target. With a target of 5, a counter of 299
        // shows 4 and is not reached; 300 shows 5 and is reached, so text and state agree.
        shown = std::min(p.newPeopleOnline / 60, t.TargetNum);
        reached = p.newPeopleOnline >= t.TargetNum * 60;
        tag = "_在线红包";
    } else if (t.AwardType == "Vedio") {
        shown = std::min(p.newPeoplevedios, t.TargetNum);
        reached = p.newPeoplevedios >= t.TargetNum;
        tag = "_视频";
    } else if (t.AwardType == "Passlevel") {
        shown = std::min(p.newpassLevelNums, t.TargetNum);
        reached = p.newpassLevelNums >= t.TargetNum;
        tag = "_通关次数";
    } else {
        return false;
    }
    return true;
}

// Redraws the row from scratch for task t in slot i. The three buttons are hidden first because a
// row is reused for other stages, and at most one of them is switched on again below.
void NewpeopleItem::Refrish(const NewPeopleConfig& t, int i) {
    SetShown(noBtn, false);
    SetShown(getBtn, false);
    SetShown(gotBtn, false);
    newPeopleConfig = t;
    hasConfig_ = true;
    id = i;
    isComplete = false;
    // The target number replaces the first comma of the description: "A,B" with a target of 5
    // becomes "A5B". Without a comma the number goes at the end.
    size_t comma = t.Describe.find(',');
    std::string before = comma == std::string::npos ? t.Describe : t.Describe.substr(0, comma);
    std::string after = comma == std::string::npos ? std::string() : t.Describe.substr(comma + 1);
    describe->text = before + std::to_string(t.TargetNum) + after;
    // A claimed task shows a full count whatever its counter says, and isComplete stays false for
    // it.
    if (Claimed(t.Id)) {
        SetShown(gotBtn, true);
        taskNum->text = fmt::format("({}/{})", t.TargetNum, t.TargetNum);
        return;
    }
    int32_t shown = 0;
    bool reached = false;
    std::string tag;
    if (!Progress(t, shown, reached, tag)) return;  // an unknown kind gets only its text
    taskNum->text = fmt::format("({}/{})", shown, t.TargetNum);
    if (reached) {
        SetShown(getBtn, true);
        isComplete = true;
        GameData::Instance().SaveMai("new_achieve", std::to_string(wd::Record().days) + tag);
    } else {
        SetShown(noBtn, true);
    }
}

void NewpeopleItem::GotAward() {
    if (!hasConfig_) return;
    // Task and slot are copied because the row may be refreshed with another task while the video
    // plays. The callback holds no pointer to the row, so it can also run after the row is gone.
    const NewPeopleConfig t = newPeopleConfig;
    const int32_t slot = id;
    AdControl::Instance().ShowRwAd("xrtx_video", [t, slot] {
        auto& gd = GameData::Instance();
        const auto& p = wd::Record();
        // The video may end after the stage moved on or the task was claimed another way: a
        // claim counts once, and only for a task of the stage being played.
        if (Claimed(t.Id) || t.Days != p.days || slot < 0 || slot > 3) {
            pb::log::Warn("new-player task {} is claimed already or not of stage {}; claim not counted", t.Id, p.days);
            return;
        }
        // Reported before the calls that follow, so the event carries the stage in which the task
        // was claimed.
        gd.SaveMai("new_get", std::to_string(p.days) + "_" + t.AwardType);
        gd.AddNewCashMoney(t.AwardMoneyNum);
        gd.IsDayTaskComplete(slot);
        gd.AddNewPeopleDays();
        gd.SetNewPeopleIsComplete(t.Id);
        gd.AddNewPeopTaskFill();
        // The stage is read again here, so the redraw follows the record if the calls above
        // changed it.
        BroadcastStage(wd::Record().days);
    });
}

// Sends the player off to work on an unfinished task. A "Turn" task opens the lottery over this
// panel and passes false to ResumeGame; the other known kinds close the panel, and its Hide passes
// true. An unknown kind does nothing.
void NewpeopleItem::GogetAward() {
    if (!hasConfig_) return;
    const std::string& kind = newPeopleConfig.AwardType;
    if (kind == "Turn") {
        WithdrawalImports::Get().openLottery();
        GameData::Instance().ResumeGame(false);
    } else if (kind == "OnLineTime" || kind == "Vedio" || kind == "Passlevel") {
        if (auto* panel = UIManager::Instance().GetBase<NewPeopleCashPanel>()) panel->Hide();
    }
}

// ---- NewPeopleCashPanel ----

void NewPeopleCashPanel::DeclareFields(FieldBinder& b) {
    b.Bind("exitBtn", exitBtn);
    b.BindList("content", newpeopleItems);
    if (pb::GameObject* c = b.FindNode("content")) content = &c->transform();
    b.BindList("btns", btns);
    b.Bind("cashBtn", cashBtn);
    b.Bind("moneyText", moneyText);
    b.Bind("fill", fill);
    b.Bind("fillText", fillText);
    b.Bind("noGet", noGet);
    b.Bind("Get", Get);
    b.Bind("TestBtn", TestBtn);
    b.Bind("rulePart", rulePart);
    b.Bind("ruleexitBtn", ruleexitBtn);
    b.Bind("infoBtn", infoBtn);
    b.Bind("okBtn", okBtn);
    // GotAward accepts slots 0 to 3 only, so a change of this count must be made there as well.
    if (newpeopleItems.size() != 4) b.Fail("NewPeopleCashPanel needs 4 task items under 'content'");
    if (btns.size() != 7) b.Fail("NewPeopleCashPanel needs 7 stage buttons under 'btns'");
}

void NewPeopleCashPanel::Awake() {
    exitBtn->onClick.AddListener([this] { Hide(); });
    for (size_t k = 0; k < btns.size(); ++k) {
        // k is captured by value, so each button keeps its own stage: index 0 asks for stage 1,
        // index 6 for stage 7.
        btns[k]->onClick.AddListener([this, k] { DayBtnsOnClick(static_cast<int>(k) + 1); });
        if (auto* label = btns[k]->gameObject()->GetComponentInChildren<pb::Text>(true))
            label->text = fmt::format("第{}天", k + 1);
    }
    cashBtn->onClick.AddListener([this] { CashBtnClick(); });
    gate_.ShowOn(cashBtn);
    wd::BindTestControl(TestBtn, [this] { TestClick(); });
    infoBtn->onClick.AddListener([this] { SetShown(rulePart, true); });
    ruleexitBtn->onClick.AddListener([this] { SetShown(rulePart, false); });
    okBtn->onClick.AddListener([this] { SetShown(rulePart, false); });
    // The callback is kept in a member because OnDestroy needs the same one to cancel the
    // registration. It captures this, so a broadcast after destruction would otherwise reach a
    // dead panel.
    onUpdate_ = MakeEventCallback([this](const std::any& day) { UpdateUi(day); });
    EventSystem::Register(Const::UpdateNewPeoplePanel, onUpdate_);
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void NewPeopleCashPanel::OnDestroy() {
    if (onUpdate_) EventSystem::Cancel(Const::UpdateNewPeoplePanel, onUpdate_);
}

void NewPeopleCashPanel::Show() {
    SetShown(rulePart, false);
    // The content is brought up to date before the base class shows the panel, and the rules are
    // closed in case they were left open.
    UpdateUi(wd::Record().days);
    UIBase::Show();
}

void NewPeopleCashPanel::Hide() {
    EventSystem::Broadcast(Const::UpdateGamePanelUI);
    GameData::Instance().ResumeGame(true);
    UIBase::Hide();
}

// Redraws the panel for the stage in dayArg, which may be an earlier one than the player's own. An
// empty argument falls back to the current stage silently, one of another type does so with a log.
void NewPeopleCashPanel::UpdateUi(const std::any& dayArg) {
    int32_t day = wd::Record().days;
    if (const int32_t* d = std::any_cast<int32_t>(&dayArg)) day = *d;
    else if (const int* i = std::any_cast<int>(&dayArg)) day = *i;
    else if (dayArg.has_value()) pb::log::Error("UpdateNewPeoplePanel without a stage number; showing stage {}", day);
    // The table is copied once, on the first redraw. Keys must run from 1 without a gap: if 1, 2
    // and 4 exist, copying stops at 3 and row 4 is left out.
    if (!loaded_) {
        loaded_ = true;
        const auto& dic = StaticData::Instance().newPeopleDic;
        newPeopleConfigs.clear();
        for (int key = 1; key <= static_cast<int>(dic.size()); ++key) {
            auto it = dic.find(key);
            if (it == dic.end()) {
                pb::log::Error("NewPeopleConfig has no row {}; later rows are not shown", key);
                break;
            }
            newPeopleConfigs.push_back(it->second);
        }
    }
    updateConfigs.clear();
    for (const auto& c : newPeopleConfigs)
        if (c.Days == day) updateConfigs.push_back(c);
    if (updateConfigs.size() < newpeopleItems.size())
        pb::log::Error("NewPeopleConfig has {} tasks for stage {}; {} expected", updateConfigs.size(), day,
                       newpeopleItems.size());
    // Slots without a task are hidden, and tasks beyond the number of slots are not shown.
    for (size_t i = 0; i < newpeopleItems.size(); ++i) {
        bool has = i < updateConfigs.size();
        SetShown(newpeopleItems[i], has);
        if (has) newpeopleItems[i]->Refrish(updateConfigs[i], static_cast<int>(i));
    }
    UpdateDayBtns();
}

// The balance is rounded to whole yuan for display only: 3.6 reads as 4, and 0.3 as 0.
void NewPeopleCashPanel::WriteMoneyText() { moneyText->text = fmt::format("{:.0f}元/7元", wd::Record().cashMoney); }

void NewPeopleCashPanel::UpdateDayBtns() {
    const auto& p = wd::Record();
    fillText->text = std::to_string(p.newPeopleDayFills);
    WriteMoneyText();
    // The bar is full at 7 yuan, so 3.5 gives 0.5. It starts moving after half a second and takes
    // another half; the text beside it is rewritten from the record at each step, not from the
    // animated value.
    float from = fill->fillAmount(), to = p.cashMoney / 7.f;
    WaitSeconds(0.5f, [this, from, to] {
        uianim::Float(fill->gameObject(), from, to, 0.5f, uianim::Linear, [this](float v) {
            fill->SetFillAmount(v);
            WriteMoneyText();
        });
    });
    for (size_t k = 0; k < btns.size(); ++k)
        if (auto* img = btns[k]->gameObject()->GetComponent<pb::Image>())
            if (const pb::Image* look = static_cast<int32_t>(k) <= p.days - 1 ? Get : noGet) {
                img->sprite = look->sprite;
                img->color = look->color;
            }
}

void NewPeopleCashPanel::DayBtnsOnClick(int num) {
    int32_t days = wd::Record().days;
    if (num == days) BroadcastStage(days);
    else if (num < days) BroadcastStage(num);
    else wd::Tip("请先完成前一天任务");
}

// True while at least one of the three withdrawals is unpaid, regardless of claims or balance.
bool NewPeopleCashPanel::IsCanCash() const {
    const auto& s = wd::Record().isCashSuc;
    return !s[0] || !s[1] || !s[2];
}

// The claim count may equal the tier's number, but the balance must exceed its limit. For tier 0,
// 8 claims with 0.35 yuan are enough, while 7 claims with 2 yuan are not.
bool NewPeopleCashPanel::TierReady(size_t k) {
    const auto& p = wd::Record();
    return k < kTiers.size() && !p.isCashSuc[k] && p.newPeopleDayFills >= kTiers[k].claims &&
           p.cashMoney > kTiers[k].balanceAbove;
}

// Handles the first unpaid tier only, so a later tier cannot be requested before the earlier ones
// are recorded as paid.
void NewPeopleCashPanel::CashBtnClick() {
    auto& gd = GameData::Instance();
    const auto& p = wd::Record();
    if (!p.isCashSuc[0]) {
        if (!p.weXingLogin) {
            // This press only logs in; the withdrawal needs another press. It goes through the
            // gate so that the button stays blocked until the login answers, and it settles on
            // success and failure alike.
            auto press = gate_.Begin();
            if (!press) return;
            WeChatContral::Instance().Login([press](bool ok) {
                press->Settle();
                if (ok) GameData::Instance().SetWeiXingLogin();
            });
            return;
        }
        if (TierReady(0)) RequestTier(0);
        else wd::Tip(kNotYet);
    } else if (!p.isCashSuc[1]) {
        if (TierReady(1)) RequestTier(1);
    } else if (!p.isCashSuc[2]) {
        if (TierReady(2)) RequestTier(2);
        else wd::Tip(kNotYet);
    } else if (p.days == 7 && gd.isAddNextDays()) {
        if (auto* info = UIManager::Instance().GetBase<CashInfoPanel>())
            info->ShowPanel(OpenCashInfoPanel::NewPeopleCash);
    } else {
        wd::Tip(kNotYet);
    }
    BroadcastStage(wd::Record().days);
}

// Begin comes first, so a press made while another waits sends neither the coins nor the request.
// The success callback copies k and tier and does not use the panel, so a late answer is still
// recorded after the panel is gone.
void NewPeopleCashPanel::RequestTier(size_t k) {
    auto press = gate_.Begin();
    if (!press) return;
    const Tier tier = kTiers[k];
    WeChatContral::Instance().PushCoins(wd::Record().newPeopleDayFills, tier.key, 0);
    payout::Withdraw(press, tier.key, [k, tier] {
        // A tier is paid once, whatever answers arrive.
        if (wd::Record().isCashSuc[k]) {
            pb::log::Warn("new-player withdrawal {} is paid already; not counted again", tier.key);
            return;
        }
        GameData::Instance().SetCashSuc(static_cast<int32_t>(k));
        wd::ShowRecord(tier.amount);
        GameData::Instance().SaveMai("new_tx", tier.text);
    });
}

// Two presses from an empty record give 8 claims and 2 yuan, enough for tier 0. Only the bar and
// stage buttons are redrawn, not the task rows.
void NewPeopleCashPanel::TestClick() {
    auto& p = wd::Record();
    p.cashMoney += 1;
    p.newPeopleDayFills += 4;
    GameData::Instance().Save();
    UpdateDayBtns();
}
