/*
 * Lists the tasks from the static tables, pays out finished ones and turns the activity points
 * they give into milestone payments. UpdateUI makes the items once and then has each one redraw
 * itself from the player record. A claim in an item writes to GameData first and then broadcasts
 * two events, which the panel answers by moving its bar and redrawing the list. Counters, claim
 * flags and the held amount live in the record, not in the panel.
 */
#include "daily/DayTaskPanel.h"

#include <algorithm>
#include <any>
#include <cmath>

#include <fmt/format.h>

#include "core/CoreApi.h"
#include "daily/DailyImports.h"
#include "daily/LottryPanel.h"
#include "daily/SignPanel.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Tween.h"
#include "ui/UiApi.h"
#include "util/UtilApi.h"

namespace {
PlayerInfo& Record() { return GameData::Instance().PlayerInfo(); }
void SetShown(pb::GameObject* go, bool on) {
    if (go) go->SetActive(on);
}
void SetShown(pb::Button* b, bool on) {
    if (b) b->gameObject()->SetActive(on);
}
constexpr float kItemHeight = 90.f;
}  // namespace

// ---- DayTaskPanel ----

void DayTaskPanel::DeclareFields(FieldBinder& b) {
    b.Bind("exitBtn", exitBtn);
    b.Bind("content", content);
    b.Bind("cashBtn", cashBtn);
    b.Bind("fill", fill);
    b.Bind("moneyNum", moneyNum);
    b.Bind("btnNums", btnNums);
    b.Bind("effect", effect);
    b.BindMadeList("dayTaskItems", dayTaskItems);
    if (!btnNums) return;
    if (btnNums->childCount() != kMilestones)
        b.Fail("DayTaskPanel needs 6 milestone buttons, the layout has " + std::to_string(btnNums->childCount()));
    for (int k = 0; k < btnNums->childCount(); ++k) {
        auto* go = btnNums->GetChild(k)->gameObject();
        if (!go->GetComponent<pb::Button>()) b.Fail("milestone " + std::to_string(k) + " is not a button");
        // UpdateCashInfo takes child 1 of a milestone button without a bounds test, so a layout
        // lacking it has to be reported here.
        if (go->transform().childCount() < 2 || !go->transform().GetChild(1)->gameObject()->GetComponent<pb::Text>())
            b.Fail("milestone " + std::to_string(k) + " needs its amount label as the second child");
    }
}

void DayTaskPanel::Awake() {
    if (exitBtn) exitBtn->onClick.AddListener([this] { Hide(); });
    if (cashBtn) cashBtn->onClick.AddListener([] { DailyImports::Get().showTip(kCashTip); });
    for (int k = 0; k < kMilestones; ++k)
        if (pb::Button* m = Milestone(k)) m->onClick.AddListener([this, k] { CashBtnClick(k); });
    // Kept as members because OnDestroy must hand the same callback objects to Cancel; both
    // capture this and must not outlive the panel.
    onUpdate_ = MakeEventCallback([this](const std::any&) { UpdateUI(); });
    onCash_ = MakeEventCallback([this](const std::any&) { AddFillBar(); });
    EventSystem::Register(Const::UpdateDayTaskPanel, onUpdate_);
    EventSystem::Register(Const::UpdateDayCash, onCash_);
    EventSystem::Broadcast(Const::AddButtonMusic, std::any(&transform()));
}

void DayTaskPanel::OnDestroy() {
    if (onUpdate_) EventSystem::Cancel(Const::UpdateDayTaskPanel, onUpdate_);
    if (onCash_) EventSystem::Cancel(Const::UpdateDayCash, onCash_);
}

pb::Button* DayTaskPanel::Milestone(int k) const {
    if (!btnNums || k < 0 || k >= btnNums->childCount()) return nullptr;
    return btnNums->GetChild(k)->gameObject()->GetComponent<pb::Button>();
}

DayTaskItem* DayTaskPanel::ItemOf(const std::string& awardType) const {
    for (DayTaskItem* it : dayTaskItems)
        if (it->dayTaskConfig.AwardType == awardType) return it;
    return nullptr;
}

void DayTaskPanel::Show() {
    SetShown(effect, false);
    UpdateCashInfo();
    UpdateUI();
    UIBase::Show();
}

void DayTaskPanel::Hide() {
    EventSystem::Broadcast(Const::UpdateGamePanelUI);
    GameData::Instance().ResumeGame(true);
    UIBase::Hide();
}

void DayTaskPanel::UpdateUI() {
    const auto& dic = StaticData::Instance().dayTaskDic;
    if (dayTaskConfigs.empty()) {
        // The last two rows are never listed.
        const int last = static_cast<int>(dic.size()) - 2;
        // Keys are taken to run from 1 without gaps: with 12 rows, keys 1 to 10 are listed. Two
        // rows or fewer list nothing.
        for (int key = 1; key <= last; ++key) {
            auto it = dic.find(key);
            if (it == dic.end()) {
                pb::log::Error("DayTaskConfig has no row {}; the task is not listed", key);
                continue;
            }
            dayTaskConfigs.push_back(it->second);
        }
    }
    if (!content) return;
    // Items are made only while the content is empty; later calls reuse them and just refresh what
    // they show.
    if (content->transform().childCount() == 0) {
        dayTaskItems.clear();
        for (size_t i = 0; i < dayTaskConfigs.size(); ++i) {
            pb::GameObject* go = pb::Resources::Instantiate(kItemTemplate, &content->transform());
            DayTaskItem* item = go ? go->GetComponent<DayTaskItem>() : nullptr;
            if (!item) {
                pb::log::Error("the task item template {} cannot be made", kItemTemplate);
                if (go) engine().Destroy(go);
                break;
            }
            go->name = "dayItem" + std::to_string(i + 1);
            dayTaskItems.push_back(item);
        }
    }
    // Pairs by index in dayTaskItems, not by sibling order, because RefrishUI moves claimed items
    // to the end while this loop runs. Going in list order also keeps the claimed ones in that
    // order: with A and C claimed, A B C ends as B A C.
    for (size_t i = 0; i < dayTaskItems.size() && i < dayTaskConfigs.size(); ++i)
        dayTaskItems[i]->RefrishUI(dayTaskConfigs[i]);
    LayoutItems();
}

// Items stack down the content in their sibling order (claimed ones have moved to the end).
void DayTaskPanel::LayoutItems() {
    // Needs a non-null content, which UpdateUI has checked. Each offset is the middle of a 90-high
    // slot: -45 for the first item, -135 for the second, and three items make the content 270
    // high.
    auto& t = content->transform();
    for (int i = 0; i < t.childCount(); ++i)
        if (auto* rt = pb::RectOf(t.GetChild(i)))
            rt->SetAnchoredPosition({0, -kItemHeight * (static_cast<float>(i) + 0.5f)});
    content->SetSizeDelta({content->sizeDelta().x, kItemHeight * static_cast<float>(t.childCount())});
}

float DayTaskPanel::FillFor(int32_t n) {
    float f = static_cast<float>(n) / 100.f;
    if (n > 0 && n < 20) f += 0.15f;
    return f;
}

void DayTaskPanel::UpdateCashInfo() {
    const auto& p = Record();
    // The held amount is a sum of floats: shown to the cent, so 208.99 does not read 208.98999.
    const double held = std::round(static_cast<double>(p.dayCashMoney) * 100.0) / 100.0;
    if (moneyNum) moneyNum->text = fmt::format("已有金额{0}元", numtext::Shortest(held));
    if (fill) fill->SetFillAmount(FillFor(p.dayTaskNums));
    for (int k = 0; k < kMilestones; ++k) {
        pb::Button* m = Milestone(k);
        if (!m) continue;
        const size_t i = static_cast<size_t>(k);
        if (auto* label = m->transform().GetChild(1)->gameObject()->GetComponent<pb::Text>())
            label->text = numtext::Shortest(moneyNums[i]) + "元";
        // Shown only while it can be collected. With a total of 45 and the first milestone already
        // paid, the buttons for 20 and 40 show.
        m->gameObject()->SetActive(!p.isGetCashNum[i] && p.dayTaskNums >= taskNums[i]);
    }
}

void DayTaskPanel::AddFillBar() {
    if (!fill) {
        UpdateCashInfo();
        return;
    }
    pb::Image* img = fill;
    auto& tw = engine().tweens();
    // Ends a tween still running on this image, or two would write its fill when claims come
    // quickly. The buttons are refreshed in OnComplete, so a newly reached milestone appears when
    // the bar arrives.
    tw.KillTarget(img);
    tw.ToFill([img] { return img->fillAmount(); }, [img](float v) { img->SetFillAmount(v); },
              FillFor(Record().dayTaskNums), 0.5f)
        .SetTarget(img)
        .OnComplete([this] { UpdateCashInfo(); });
}

void DayTaskPanel::CashBtnClick(int k) {
    const auto& p = Record();
    if (k < 0 || k >= kMilestones) return;
    const size_t i = static_cast<size_t>(k);
    // A collected or unreached milestone pays nothing, however it was pressed.
    if (p.isGetCashNum[i] || p.dayTaskNums < taskNums[i]) {
        pb::log::Warn("milestone {} is {}; nothing collected", k,
                      p.isGetCashNum[i] ? "already collected" : "not reached");
        UpdateCashInfo();
        return;
    }
    if (effect) {
        effect->SetActive(true);
        if (auto* fx = effect->GetComponent<pb::ParticleEffect>()) fx->Play();
    }
    auto& gd = GameData::Instance();
    // Pays and then flags the milestone; the flag is what makes the guard above refuse a second
    // press and the refresh below hide the button.
    gd.AddDayCashNum(moneyNums[i]);
    gd.SetDayCashComplete(k);
    UpdateCashInfo();
}

// ---- DayTaskItem ----

void DayTaskItem::DeclareFields(FieldBinder& b) {
    b.Bind("taskTxt", taskTxt);
    b.Bind("fillTxt", fillTxt);
    b.Bind("fillimg", fillimg);
    b.Bind("getBtn", getBtn);
    b.Bind("goBtn", goBtn);
    b.Bind("gotBtn", gotBtn);
    b.Bind("mask", mask);
}

// Maps an AwardType string to a counter in the player record and its target in the values row. The
// strings must match the table letter for letter, odd spellings included. On false, P and T are
// left untouched.
bool DayTaskItem::Progress(const std::string& k, const DayTaskValues& v, int32_t& P, int32_t& T) {
    const auto& p = Record();
    if (k == "Sign") P = p.signNum, T = v.Sign;
    else if (k == "Turn") P = p.turnTableNum, T = v.Turn;
    else if (k == "Vedio") P = p.vedioNum, T = v.Vedio;
    else if (k == "PassLevel") P = p.passLevelNum, T = v.PassLevel;
    else if (k == "OnLine") P = p.onLineNum, T = v.OnLine;
    else if (k == "QuickHB") P = p.QuickHBNum, T = v.QuickHB;
    else if (k == "PassLevelHB") P = p.PassLevelHB, T = v.PassLevelHB;
    else if (k == "LevelHb") P = p.LevelHb, T = v.LevelHb;
    else if (k == "Challenge") P = p.challengeNum, T = v.Challenge;
    else if (k == "GoodChlange") P = p.goodChallengeNum, T = v.GoodChlange;
    else return false;
    return true;
}

bool DayTaskItem::Claimed() const {
    const int id = dayTaskConfig.Id;
    // An id outside 0 to 19 has no flag and reads as unclaimed; GetAward tests the range itself,
    // so such a task is not paid.
    return id >= 0 && id < 20 && Record().isComplete[static_cast<size_t>(id)];
}

bool DayTaskItem::Finished() const {
    int32_t P = 0, T = 0;
    if (!Progress(dayTaskConfig.AwardType, dayTaskValues, P, T)) return false;
    // OnLine progress counts in sixtieths of its target's unit: a target of 10 is met at 600, not
    // at 599. The 64-bit product keeps a large target from overflowing.
    if (dayTaskConfig.AwardType == "OnLine") return static_cast<int64_t>(P) >= static_cast<int64_t>(T) * 60;
    return P >= T;
}

void DayTaskItem::RefrishUI(const DayTaskConfig& t) {
    // This method runs on each list update; adding the listeners again would make one press run
    // GetAward several times.
    if (!wired_) {
        wired_ = true;
        if (getBtn) getBtn->onClick.AddListener([this] { GetAward(); });
        if (goBtn) goBtn->onClick.AddListener([this] { GoAawrd(); });
    }
    SetShown(getBtn, false);
    SetShown(goBtn, false);
    SetShown(gotBtn, false);
    dayTaskConfig = t;
    const auto& vdic = StaticData::Instance().dayTaskValuesDic;
    auto vit = vdic.find(1);
    if (vit == vdic.end()) {
        pb::log::Error("DayTaskValues has no row 1; task {} shows no progress", t.Id);
        dayTaskValues = DayTaskValues{};
    } else {
        dayTaskValues = vit->second;
    }

    // The target number goes where the text has its comma.
    std::string text = t.Describe;
    // Only the first comma is replaced, and an ASCII one is preferred to a full-width one, which
    // takes several bytes; width is how many to cut. "Watch,ads" with target 3 becomes
    // "Watch3ads".
    size_t comma = text.find(',');
    size_t width = 1;
    if (comma == std::string::npos) comma = text.find("，"), width = std::string("，").size();
    if (comma == std::string::npos) {
        pb::log::Warn("task {} text \"{}\" has no comma for its target", t.Id, t.Describe);
        text += std::to_string(t.TargetNum);
    } else {
        text = text.substr(0, comma) + std::to_string(t.TargetNum) + text.substr(comma + width);
    }
    if (taskTxt) taskTxt->text = text;

    int32_t P = 0, T = 0;
    // A kind without a counter keeps all three buttons hidden, as set at the top, and its progress
    // text and bar stay unchanged.
    if (!Progress(t.AwardType, dayTaskValues, P, T)) return;
    const bool online = t.AwardType == "OnLine", turn = t.AwardType == "Turn";
    const bool challenge = t.AwardType == "Challenge" || t.AwardType == "GoodChlange";
    const int32_t shown = online ? P / 60 : P;
    // Turn is capped at its target, so 7 of 5 reads 5/5, while other kinds show the excess. OnLine
    // was divided by 60 and rounded down: 599 against 10 reads 9/10.
    if (fillTxt) fillTxt->text = fmt::format("{0}/{1}", turn ? std::min(P, T) : shown, T);
    if (fillimg) fillimg->SetFillAmount(T > 0 ? static_cast<float>(shown) / static_cast<float>(T) : 1.f);
    if (t.Id < 0 || t.Id >= 20) pb::log::Error("task {} has no claim flag (ids run 0 to 19)", t.Id);
    if (Claimed()) {
        SetShown(gotBtn, true);
        transform().SetAsLastSibling();
        if (!challenge) SetShown(mask, true);
    } else {
        if (Finished()) SetShown(getBtn, true);
        else SetShown(goBtn, true);
        if (!challenge) SetShown(mask, false);
    }
}

void DayTaskItem::GetAward() {
    const auto& t = dayTaskConfig;
    // A second press of a consumed button, or a press before the task is done, pays nothing.
    if (t.Id < 0 || t.Id >= 20 || Claimed() || !Finished()) {
        pb::log::Warn("task {} cannot be claimed now", t.Id);
        return;
    }
    DailyImports::Get().showTwoPanelHB("", "任务红包");
    auto& gd = GameData::Instance();
    // Both record changes come before the broadcasts: UpdateDayCash makes the panel read the new
    // total for its bar, and UpdateDayTaskPanel makes the items read the new claim flag. Sent
    // earlier, they would redraw the old state.
    gd.AddTaskNums(t.AwardNum);
    gd.SetDayTaskComplete(t.Id);
    EventSystem::Broadcast(Const::UpdateDayCash);
    EventSystem::Broadcast(Const::UpdateDayTaskPanel);
}

void DayTaskItem::GoAawrd() {
    // Turn and Sign open their panel while this one stays open. The kinds in the last branch close
    // the task panel instead, and its Hide calls ResumeGame(true). Challenge and GoodChlange match
    // no branch, so the press does nothing.
    const std::string& k = dayTaskConfig.AwardType;
    if (k == "Turn") {
        UIManager::Instance().Show<LottryPanel>();
        GameData::Instance().ResumeGame(false);
    } else if (k == "Sign") {
        UIManager::Instance().Show<SignPanel>();
        GameData::Instance().ResumeGame(false);
    } else if (k == "Vedio" || k == "PassLevel" || k == "OnLine" || k == "QuickHB" || k == "PassLevelHB" ||
               k == "LevelHb") {
        if (auto* panel = gameObject()->GetComponentInParent<DayTaskPanel>()) panel->Hide();
    }
}
