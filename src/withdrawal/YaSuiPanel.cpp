/*
 * Shows rows of the static table as slots and lets watched videos raise their progress until a row
 * can be paid out. Awake builds the slots once, RefeshItem gives each one a row, and InitItem
 * draws it. A video's callback runs AddItemFill, which raises the fill in the player's record and
 * redraws; a payout marks the row paid and broadcasts UpdatePinPanel, which brings the slot its
 * next row. Slots hold copies of the static rows, while progress lives in wd::Record(), where a
 * row's ID is its one-based position in pinMoneyItems.
 */
#include "withdrawal/YaSuiPanel.h"

#include <algorithm>
#include <cmath>

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Resources.h"
#include "ui/UiApi.h"
#include "util/UtilApi.h"

using wd::SetShown;

namespace {
// Gains are added without a clamp, so a stored fill may pass 100; 103.4 is still shown as
// 100/100%.
std::string ProgressText(float fill) { return fill >= 100 ? std::string("100/100%") : wd::F2(fill) + "/100%"; }
std::string VideosLeftText() { return fmt::format("今日剩余({}/{})", wd::Record().pinVedioNum, 20); }
std::string RowParameter(const PinMoneyKey& row) {
    return fmt::format("{}_{}_{}", row.ID, numtext::Shortest(row.Withdraw), wd::Record().levelindex);
}
// Row 1 is element 0. The pointer leads into the record's own vector, so delayed callbacks look
// the row up again by ID instead of keeping it.
PinMoneyItem* ProgressOf(int id) {
    auto& items = wd::Record().pinMoneyItems;
    if (id < 1 || static_cast<size_t>(id) > items.size()) {
        pb::log::Error("PinMoneyKey row {} has no progress record (rows 1 to {})", id, items.size());
        return nullptr;
    }
    return &items[static_cast<size_t>(id - 1)];
}
}  // namespace

// ---- YaSuiItem ----

void YaSuiItem::DeclareFields(FieldBinder& b) {
    b.Bind("cashText", cashText);
    b.Bind("proImg", proImg);
    b.Bind("proText", proText);
    b.Bind("cashBtn", cashBtn);
    b.Bind("nocashBtn", nocashBtn);
    b.Bind("cashLaterBtn", cashLaterBtn);
    b.Bind("bb", bb);
    b.Bind("mask", mask);
}

void YaSuiItem::Awake() {
    cashBtn->onClick.AddListener([this] { CashMoney(); });
    gate_.ShowOn(cashBtn);
}

// A slot without a row returns null before the lookup, so its leftover or default ID is neither
// used nor logged as an error.
PinMoneyItem* YaSuiItem::pinMoneyItem() const { return hasRow_ ? ProgressOf(pinMoneyKey.ID) : nullptr; }

void YaSuiItem::WriteProgress(float fill) {
    proText->text = ProgressText(fill);
    // The image wants 0 to 1: a fill of 45 gives 0.45, and anything above 100 stays at 1.
    proImg->SetFillAmount(std::min(fill, 100.f) * 0.01f);
}

// All three buttons are hidden first, so one at most is visible afterwards, and none when the
// progress record is missing.
void YaSuiItem::InitItem(const PinMoneyKey& t) {
    pinMoneyKey = t;
    hasRow_ = true;
    SetShown(cashBtn, false);
    SetShown(nocashBtn, false);
    SetShown(cashLaterBtn, false);
    cashText->text = numtext::Shortest(t.Withdraw) + "元分红进度";
    PinMoneyItem* item = pinMoneyItem();
    if (!item) return;
    // Must be tested before the fill: CashMoney sets a paid row's fill to 0, which would otherwise
    // draw it as a row just begun.
    if (item->isGet) {
        SetShown(cashLaterBtn, true);
        WriteProgress(100);
    } else if (item->fill >= 100) {
        SetShown(cashBtn, true);
        WriteProgress(100);
        GameData::Instance().SaveMai("lhq_withdraw_achieve", RowParameter(t));
    } else {
        SetShown(nocashBtn, true);
        WriteProgress(item->fill);
    }
}

// Reads info as two progress bounds followed by two gain bounds, each pair in either order. The
// progress range is half-open, so neighbouring bands do not both match at their border: {0, 50, 5,
// 8} gives 5 to 8 at 49.9 and no match at 50. Fewer than four numbers, or a NaN progress, also
// give no match, with value left at 0.
bool YaSuiItem::GetSchduleValueOnInfo(float now, const std::vector<float>& info, float& value) {
    value = 0;
    if (info.size() < 4) return false;
    float lo = std::min(info[0], info[1]), hi = std::max(info[0], info[1]);
    if (!(now >= lo && now < hi)) return false;
    float c = info[2], d = info[3];
    value = c == d ? c : pb::random::Range(std::min(c, d), std::max(c, d));
    return true;
}

// The first matching band wins. With {0, 50, 10, 20} and {50, 80, 4, 4}, a progress of 60 skips
// the first and gains exactly 4. Outside all four bands the gain is 0 and the bar stands still.
float YaSuiItem::MGetSchdule(const PinMoneyKey& row, float now) {
    float v = 0;
    for (const auto* info : {&row.SchduleInfo1, &row.SchduleInfo2, &row.SchduleInfo3, &row.SchduleInfo4})
        if (GetSchduleValueOnInfo(now, *info, v)) return v;
    return 0;
}

void YaSuiItem::AddFill() {
    PinMoneyItem* item = pinMoneyItem();
    if (!item || item->fill > 100) return;
    float gain = MGetSchdule(item->fill);
    // A NaN, infinite or negative gain from the table counts as 0, because once added it would be
    // saved in the player's progress.
    if (!std::isfinite(gain) || gain < 0) {
        pb::log::Error("PinMoneyKey row {}: gain {} not added", pinMoneyKey.ID, gain);
        gain = 0;
    }
    float from = item->fill;
    item->fill += gain;
    const float to = item->fill;
    WeChatContral::Instance().PushCoins(0, pinMoneyKey.Key, to);
    // The animation touches only the widgets. The record already holds the new fill and is saved
    // below without waiting, so an interrupted animation loses no progress; from and to are
    // copied, so later changes to the record do not disturb it.
    WaitSeconds(0.5f, [this, from, to] {
        uianim::Float(proImg->gameObject(), from, to, 0.5f, uianim::Linear, [this](float v) { WriteProgress(v); });
    });
    GameData::Instance().Save();
}

// Needs an unpaid, full row whose IsTrueWithdraw is 1; otherwise the tap does nothing.
void YaSuiItem::CashMoney() {
    PinMoneyItem* item = pinMoneyItem();
    if (!item || item->isGet || item->fill < 100 || pinMoneyKey.IsTrueWithdraw != 1) return;
    auto press = gate_.Begin();
    if (!press) return;
    // Copied because the slot may be given another row while the login or payout is pending. The
    // callbacks capture this copy and not the item, so the answer is booked on the row that was
    // tapped.
    const PinMoneyKey row = pinMoneyKey;
    // Looks at the record afresh each time it is called, so the payout helper can ask again after
    // a delay.
    auto stillDue = [row] {
        PinMoneyItem* it = ProgressOf(row.ID);
        return it && !it->isGet && it->fill >= 100;
    };
    payout::LoginThenWithdraw(press, row.Key, stillDue, [row] {
        PinMoneyItem* it = ProgressOf(row.ID);
        // A paid row is never paid again, whatever answers arrive.
        if (!it || it->isGet) {
            pb::log::Warn("pocket-money row {} is paid already; not counted again", row.ID);
            return;
        }
        GameData::Instance().SaveMai("lhq_withdraw_get", RowParameter(row));
        wd::ShowRecord(row.Withdraw);
        // The row has to be marked before the broadcast, since RefeshItem chooses rows by isGet.
        // If rows 3 and 12 both have CashType 3, paying row 3 moves slot 3 on to row 12.
        it->isGet = true;
        it->fill = 0;
        GameData::Instance().Save();
        EventSystem::Broadcast(Const::UpdatePinPanel);
    });
}

// ---- YaSuiPanel ----

void YaSuiPanel::DeclareFields(FieldBinder& b) {
    b.Bind("ruleBtn", ruleBtn);
    b.Bind("exitBtn", exitBtn);
    b.Bind("adGetBtn", adGetBtn);
    b.Bind("lastTimes", lastTimes);
    b.Bind("content", content);
    b.Bind("guizePart", guizePart);
    b.Bind("guizeOkBtn", guizeOkBtn);
    b.Bind("guizeExitBtn", guizeExitBtn);
    b.Bind("moneyText", moneyText);
    b.Bind("cashBtn", cashBtn);
    b.Bind("noCashBtn", noCashBtn);
    b.Bind("cashFill", cashFill);
    b.Bind("levelIndex", levelIndex);
    b.Bind("TestBtn", TestBtn);
    b.BindMadeList("slotItems", slotItems);
}

void YaSuiPanel::Awake() {
    exitBtn->onClick.AddListener([this] { Hide(); });
    adGetBtn->onClick.AddListener([this] { AdGetClick(); });
    ruleBtn->onClick.AddListener([this] { OpenRulePanel(); });
    guizeOkBtn->onClick.AddListener([this] { ClosePanel(); });
    guizeExitBtn->onClick.AddListener([this] { ClosePanel(); });
    noCashBtn->onClick.AddListener([] { wd::Tip("条件未满足，完成条件即可每天领取现金"); });
    cashBtn->onClick.AddListener([] { wd::Tip("数量不足，请明天再来领取现金奖励"); });
    wd::BindTestControl(TestBtn, [this] { AddItemFill(); });
    onRefresh_ = MakeEventCallback([this](const std::any& a) {
        RefeshItem(a);
        UpdateUI();  // the day's videos left, renewed by a new day
    });
    // The callback captures this panel, so it is kept in a member for OnDestroy to cancel; a later
    // broadcast would otherwise reach a destroyed panel.
    EventSystem::Register(Const::UpdatePinPanel, onRefresh_);
    CloneItem();
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void YaSuiPanel::OnDestroy() {
    if (onRefresh_) EventSystem::Cancel(Const::UpdatePinPanel, onRefresh_);
}

// Closes rules left open last time and refreshes the texts before the panel appears. Slots are not
// redrawn here: they follow UpdatePinPanel and AddItemFill.
void YaSuiPanel::Show() {
    SetShown(guizePart, false);
    UpdateUI();
    UpdateCashPart();
    UIBase::Show();
    AdControl::Instance().UMStatistics("lhq_showu");
    AdControl::Instance().HideBanner();
}

void YaSuiPanel::Hide() {
    UIBase::Hide();
    AdControl::Instance().ShowBanner();
}

// Keys are walked from 1 upwards because RefeshItem prefers earlier rows. A gap ends the walk:
// keys 1, 2 and 4 yield two rows.
void YaSuiPanel::CloneItem() {
    const auto& dic = StaticData::Instance().pinMoneyKeyDic;
    pinMoneyKeys.clear();
    for (int key = 1; key <= static_cast<int>(dic.size()); ++key) {
        auto it = dic.find(key);
        if (it == dic.end()) {
            pb::log::Error("PinMoneyKey has no row {}; later rows are not used", key);
            break;
        }
        pinMoneyKeys.push_back(it->second);
    }
    slotItems.clear();
    for (int k = 0; k < kSlots; ++k) {
        pb::GameObject* go = pb::Resources::Instantiate(YaSuiItem::kTemplate, content);
        if (!go || !go->GetComponent<YaSuiItem>()) {
            pb::log::Error("{} cannot be made; the pocket-money slots are incomplete", YaSuiItem::kTemplate);
            break;
        }
        go->GetComponent<YaSuiItem>()->ysIndex = k + 1;
        slotItems.push_back(go->GetComponent<YaSuiItem>());
        // Three columns, filled row by row: k = 4 is column 1 of row 1, at x 210 and y -220.
        if (auto* rt = pb::RectOf(go)) rt->SetAnchoredPosition({10.f + 200.f * float(k % 3), -220.f * float(k / 3)});
    }
    RefeshItem();
}

// Picks the first unpaid row of each CashType, and that CashType is also the slot number. Rows
// without a progress record are passed over.
void YaSuiPanel::RefeshItem(const std::any&) {
    nowPinMoneyKeys.clear();
    const auto& items = wd::Record().pinMoneyItems;
    for (const auto& row : pinMoneyKeys) {
        if (nowPinMoneyKeys.count(row.CashType)) continue;
        if (row.ID < 1 || static_cast<size_t>(row.ID) > items.size() || items[static_cast<size_t>(row.ID - 1)].isGet)
            continue;
        nowPinMoneyKeys[row.CashType] = row;
    }
    auto slots = Items();
    for (int k = 1; k <= kSlots && k <= static_cast<int>(slots.size()); ++k) {
        YaSuiItem* item = slots[static_cast<size_t>(k - 1)];
        auto it = nowPinMoneyKeys.find(k);
        if (it == nowPinMoneyKeys.end()) {
            pb::log::Error("pocket-money slot {} has no unpaid row left; hidden", k);
            // Clearing the flag makes AddItemFill skip the hidden slot, whose old row is still
            // stored in it.
            item->hasRow_ = false;
            SetShown(item->gameObject(), false);
            continue;
        }
        SetShown(item->gameObject(), true);
        item->InitItem(it->second);
    }
}

// The refresh comes after the gains so that a bar that has just filled up shows its withdraw
// button.
void YaSuiPanel::AddItemFill() {
    for (YaSuiItem* item : Items())
        if (item->hasRow()) item->AddFill();
    RefeshItem();
}

void YaSuiPanel::AdGetClick() {
    GameData::Instance().SaveMai("lhq_video_click", std::to_string(wd::Record().pinVedioNum));
    if (wd::Record().pinVedioNum <= 0) {
        wd::Tip("今日视频次数已用完");
        return;
    }
    AdControl::Instance().ShowRwAd("lhq_video", alive_.Guard([this] {
        // Only the last request's video is answered, but the day may have rolled meanwhile.
        if (wd::Record().pinVedioNum <= 0) {
            wd::Tip("今日视频次数已用完");
            return;
        }
        AddItemFill();
        // The label and the second event read the count after this call: with 20 videos left, the
        // click reports 20 and the reward 19.
        GameData::Instance().UsePinVedio();
        lastTimes->text = VideosLeftText();
        GameData::Instance().SaveMai("lhq_video_get", std::to_string(wd::Record().pinVedioNum));
    }));
}

void YaSuiPanel::OpenRulePanel() {
    SetShown(guizePart, true);
    if (auto* first = wd::ChildAt(&guizePart->transform(), 0))
        if (auto* anim = first->GetComponent<pb::Animator>()) anim->Play("Open");
}

void YaSuiPanel::ClosePanel() { SetShown(guizePart, false); }

void YaSuiPanel::UpdateUI() {
    if (lastTimes) lastTimes->text = VideosLeftText();
}

// Level 2500 fills a quarter of the bar. The two button conditions are exact opposites, so one
// button is shown at a time.
void YaSuiPanel::UpdateCashPart() {
    const auto& p = wd::Record();
    moneyText->text = numtext::Shortest(p.dayRandomMoney) + "元";
    cashFill->SetFillAmount(p.Level / 10000.f);
    levelIndex->text = fmt::format("已达到{}关", p.Level);
    SetShown(cashBtn, p.Level > 10000);
    SetShown(noCashBtn, p.Level <= 10000);
}
