/*
 * Shows the withdrawal choices and carries a cash press from the button to the ledger. The current
 * tier line is looked up by cashFillIndex and decides which small option is open. The choice
 * buttons only set cashType and indexSign, which WeiChatCash reads to tell a large amount from the
 * current tier. Only a tier press can start a payout: it passes the gate, logs in, withdraws, and
 * then RecordPaid updates the record before the panel is redrawn.
 */
#include "withdrawal/CashPanel.h"

#include "core/CoreApi.h"
#include "daily/DailyApi.h"
#include "host/HostApi.h"
#include "platform/Log.h"
#include "ui/UiApi.h"
#include "util/UtilApi.h"
#include "withdrawal/CashInfoPanel.h"
#include "withdrawal/WithdrawalImports.h"

using wd::SetShown;

namespace {
// Taken from the array type, so the bounds check below follows when the number of flags changes.
constexpr size_t kPaidFlags = std::tuple_size_v<decltype(PlayerInfo::isCashSuccess)>;

bool RowPaid(const UnlockLevelConfig& row) {
    // The negative test must come before the cast, which would turn -1 into a huge index.
    if (row.linesId < 0 || static_cast<size_t>(row.linesId) >= kPaidFlags) {
        pb::log::Error("UnlockLevelConfig line {} has no paid flag (0 to {}); treated as paid", row.linesId,
                       kPaidFlags - 1);
        return true;  // never pay a line whose payout cannot be recorded
    }
    return wd::Record().isCashSuccess[static_cast<size_t>(row.linesId)];
}

// Exact float comparison works here because cashType is set from the same literals in
// CashPanel::DeclareFields. Any other amount has 0 times left.
int32_t RemainingOf(float amount) {
    const auto& p = wd::Record();
    if (amount == 0.3f) return p.cash3;
    if (amount == 0.4f) return p.cash4;
    if (amount == 0.5f) return p.cash5;
    return 0;
}
}  // namespace

// ---- CashItem ----

void CashItem::DeclareFields(FieldBinder& b) {
    b.Bind("noUnlockBtn", noUnlockBtn);
    b.Bind("noClickBtn", noClickBtn);
    b.Bind("clickBtn", clickBtn);
    b.Bind("lastTimes", lastTimes);
}

// Strictly greater: with conditionsLevel 10 the line opens at levelindex 11.
bool CashItem::IsUnlockLevel() const { return wd::Record().levelindex > unlockLevelConfig.conditionsLevel; }

// Only turns buttons on; CashPanel::UpdateDownPart does the hiding before it calls this. With no
// current line the option is left untouched.
void CashItem::RefrishUI() {
    if (!CashPanel::CurrentRow(unlockLevelConfig)) return;
    // With the current line at 0.4, the 0.3 option shows noClickBtn, the 0.5 option shows
    // noUnlockBtn, and the 0.4 option shows clickBtn or noUnlockBtn depending on the level.
    if (cashType == unlockLevelConfig.fillNum) SetShown(IsUnlockLevel() ? clickBtn : noUnlockBtn, true);
    else if (cashType < unlockLevelConfig.fillNum) SetShown(noClickBtn, true);
    else SetShown(noUnlockBtn, true);
    if (lastTimes) lastTimes->text = fmt::format("剩余{}次", RemainingOf(cashType));
}

// ---- CashPanel ----

void CashPanel::DeclareFields(FieldBinder& b) {
    b.Bind("exitBtn", exitBtn);
    b.Bind("hbPaper", hbPaper);
    b.Bind("hbMoney", hbMoney);
    b.Bind("cashRecordBtn", cashRecordBtn);
    b.Bind("clickBtn100_Button", clickBtn100_Button);
    b.Bind("clickBtn150", clickBtn150);
    b.Bind("clickBtn200", clickBtn200);
    b.Bind("NoclickBtn100", NoclickBtn100);
    b.Bind("NoclickBtn150", NoclickBtn150);
    b.Bind("NoclickBtn200", NoclickBtn200);
    b.Bind("cashInfo", cashInfo);
    b.Bind("cashNum", cashNum);
    b.Bind("weiChatBtn", weiChatBtn);
    b.Bind("One", One);
    b.Bind("Two", Two);
    b.Bind("three", three);
    b.Bind("condition", condition);
    b.Bind("fill", fill);
    b.Bind("fillText", fillText);
    b.Bind("ysxyBtn", ysxyBtn);
    b.Bind("yszcBtn", yszcBtn);
    b.Bind("testBtn", testBtn);
    b.Bind("rollInfo", rollInfo);
    // The amount each option stands for belongs to its place in the layout.
    const std::pair<pb::Transform*, float> amounts[] = {{One, 0.3f}, {Two, 0.4f}, {three, 0.5f}};
    // Each item gets its amount here, before any refresh compares it with the current line. Awake
    // and NoButtonClicks repeat the same pairing, so a changed amount must be changed in all three
    // places and in RemainingOf.
    for (auto [option, amount] : amounts) {
        if (!option) continue;
        if (CashItem* item = option->gameObject()->GetComponent<CashItem>()) item->cashType = amount;
        else b.Fail("tier option '" + option->gameObject()->name + "' of CashPanel carries no CashItem");
        // Child 2 carries the button that Awake listens to and child 3 the selection mark, hence
        // the need for four children.
        if (option->childCount() < 4) b.Fail("tier option '" + option->gameObject()->name + "' needs children 0 to 3");
        else if (!option->GetChild(2)->gameObject()->GetComponent<pb::Button>())
            b.Fail("child 2 of tier option '" + option->gameObject()->name + "' is no button");
    }
}

void CashPanel::Awake() {
    exitBtn->onClick.AddListener([this] { Hide(); });
    weiChatBtn->onClick.AddListener([this] { WeiChatCash(); });
    gate_.ShowOn(weiChatBtn);
    NoclickBtn100->onClick.AddListener([this] { NoclickBtn(100); });
    NoclickBtn150->onClick.AddListener([this] { NoclickBtn(150); });
    NoclickBtn200->onClick.AddListener([this] { NoclickBtn(200); });
    const std::pair<pb::Transform*, float> options[] = {{One, 0.3f}, {Two, 0.4f}, {three, 0.5f}};
    for (auto [option, amount] : options)
        if (auto* go = wd::ChildAt(option, 2))
            if (auto* btn = go->GetComponent<pb::Button>())
                btn->onClick.AddListener([this, a = amount] { NoButtonClicks(a); });
    wd::BindTestControl(testBtn, [this] { TestClick(); });
    ysxyBtn->onClick.AddListener([] { WithdrawalImports::Get().showPrivacy(0); });
    yszcBtn->onClick.AddListener([] { WithdrawalImports::Get().showPrivacy(1); });
    // Other players' withdrawal notices scroll in their slot.
    if (rollInfo && rollInfo->transform().childCount() == 0) RollInfo::Make(&rollInfo->transform(), 7, 30.f);
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

void CashPanel::Show() {
    // Texts and buttons are brought up to date before the panel becomes visible.
    UpdateUI();
    UIBase::Show();
    AdControl::Instance().UMStatistics("withdraw_showu");
}

void CashPanel::Hide() {
    AdControl::Instance().Parameter("tx_half");
    UIBase::Hide();
}

// On false, out keeps its old content, so callers must check the result before using the row.
bool CashPanel::CurrentRow(UnlockLevelConfig& out) {
    const auto& dic = StaticData::Instance().unlockDic;
    auto it = dic.find(wd::Record().cashFillIndex);
    if (it == dic.end()) {
        pb::log::Error("UnlockLevelConfig has no line {}; the withdrawal tiers cannot be shown",
                       wd::Record().cashFillIndex);
        return false;
    }
    out = it->second;
    return true;
}

std::string CashPanel::RowParameter(const UnlockLevelConfig& row, int32_t levelindex) {
    return fmt::format("{}_{}_{}", row.linesId, numtext::Shortest(row.fillNum), levelindex);
}

bool CashPanel::IsUnlockLevel() const { return wd::Record().levelindex > unlockLevelConfig.conditionsLevel; }

CashItem* CashPanel::ItemOf(pb::Transform* option) const {
    return option ? option->gameObject()->GetComponent<CashItem>() : nullptr;
}

void CashPanel::UpdateUI() {
    // hasRow_ guards the later uses of unlockLevelConfig, which would otherwise hold an earlier or
    // default line.
    hasRow_ = CurrentRow(unlockLevelConfig);
    // Back to tier mode, so a large amount chosen earlier does not affect the next cash press.
    cashType = 0;
    UpdateMiddlePart();
    UpdateDownPart();
    // Reported on each refresh while the current line is unpaid, whether or not its conditions are
    // met.
    if (hasRow_ && !RowPaid(unlockLevelConfig))
        GameData::Instance().SaveMai("withdraw_achieve", RowParameter(unlockLevelConfig, wd::Record().levelindex));
}

void CashPanel::UpdateMiddlePart() {
    SetShown(clickBtn100_Button, false);
    SetShown(clickBtn150, false);
    SetShown(clickBtn200, false);
    cashNum->text = wd::F2(wd::Record().hB) + "元";
}

void CashPanel::UpdateDownPart() {
    // Clears the first button found under each option; the RefrishUI calls at the end then turn on
    // the one that fits.
    for (pb::Transform* option : {One, Two, three})
        if (option)
            if (auto* btn = option->gameObject()->GetComponentInChildren<pb::Button>()) SetShown(btn, false);
    SetShown(wd::ChildAt(&condition->transform(), 0), hasRow_ && IsUnlockLevel());
    if (hasRow_)
        condition->text = fmt::format("{}.通过{}关", unlockLevelConfig.linesId, unlockLevelConfig.conditionsLevel);
    float progress = wd::Record().hBFill;
    // hBFill counts in percent while the bar takes a fraction: 45 becomes 0.45.
    fill->SetFillAmount(progress * 0.01f);
    fillText->text = wd::F2(progress) + "%";
    for (pb::Transform* option : {One, Two, three})
        if (CashItem* item = ItemOf(option)) item->RefrishUI();
}

// Drops the tier selection when a large amount is chosen. It stops at the first active mark
// because NoButtonClicks leaves at most one on.
void CashPanel::InitDpwnPart() {
    for (pb::Transform* option : {One, Two, three}) {
        pb::GameObject* mark = wd::ChildAt(option, 3);
        if (mark && mark->activeSelf()) {
            mark->SetActive(false);
            SetShown(wd::ChildAt(option, 2), true);
            return;
        }
    }
}

void CashPanel::NoclickBtn(int index) {
    // An unknown index keeps the previous highlight and indexSign, but the rest of the method
    // still runs.
    if (index == 100 || index == 150 || index == 200) {
        SetShown(clickBtn100_Button, index == 100);
        SetShown(clickBtn150, index == 150);
        SetShown(clickBtn200, index == 200);
        indexSign = index;
    }
    UpdateDownPart();
    InitDpwnPart();
    // From here WeiChatCash judges the press by indexSign and hB; UpdateUI or a tap on a tier
    // option sets it back to 0.
    cashType = 1;
}

// Selects a small tier. The amount itself is not stored: a later cash press uses the current tier
// line, whichever option is marked.
void CashPanel::NoButtonClicks(float num) {
    cashType = 0;
    const struct {
        float amount;
        int32_t left;
        pb::Transform* option;
    } options[] = {{0.3f, wd::Record().cash3, One}, {0.4f, wd::Record().cash4, Two}, {0.5f, wd::Record().cash5, three}};
    bool known = false;
    for (const auto& o : options) {
        if (num != o.amount) continue;
        known = true;
        // Returns before the marks are touched, so a used-up option leaves the earlier mark in
        // place.
        if (o.left == 0) {
            wd::Tip("该额度已提现完毕");
            UpdateMiddlePart();
            return;
        }
        // Sets all three marks in one pass, so only the chosen option ends up marked.
        for (const auto& other : options) SetShown(wd::ChildAt(other.option, 3), other.option == o.option);
    }
    if (!known)
        for (const auto& o : options) SetShown(wd::ChildAt(o.option, 2), true);
    UpdateMiddlePart();
}

// Large amounts end in a tip or the task panel. A tier press must pass these checks in order: a
// line exists, it is unpaid, progress is at 100, and the level is reached.
void CashPanel::WeiChatCash() {
    const auto& p = wd::Record();
    if (cashType == 1) {
        // With hB 160, choosing 100 opens the task panel, choosing 150 asks for the earlier tier
        // first, and choosing 200 reports too little cash.
        if (p.hB >= 100 && indexSign == 100) {
            if (auto* info = UIManager::Instance().GetBase<CashInfoPanel>())
                info->ShowPanel(OpenCashInfoPanel::CashPanel);
            return;
        }
        if ((p.hB >= 150 && indexSign == 150) || (p.hB >= 200 && indexSign == 200)) wd::Tip("请先完成前一档提现任务");
        else wd::Tip("现金金额不足，请继续赚取");
        return;
    }
    if (!hasRow_) {
        pb::log::Error("withdraw button: no current tier line; nothing requested");
        return;
    }
    // A copy, because UpdateUI may replace unlockLevelConfig while the login and payout are
    // pending; key, amount and line number must stay together.
    const UnlockLevelConfig row = unlockLevelConfig;
    if (RowPaid(row)) {
        wd::Tip("已提现所有额度");
        return;
    }
    if (p.hBFill >= 100 && IsUnlockLevel()) {
        // When the gate gives no press, nothing is requested.
        auto press = gate_.Begin();
        if (!press) return;
        // Still the current, unpaid line with full progress when the login answers.
        auto stillDue = [row] {
            // Reads the record afresh, since progress, level or the current line may have changed
            // since the press.
            const auto& r = wd::Record();
            return r.cashFillIndex == row.linesId && !RowPaid(row) && r.hBFill >= 100 &&
                   r.levelindex > row.conditionsLevel;
        };
        payout::LoginThenWithdraw(press, row.withDrawKey, stillDue, [this, row, alive = alive_.Weak()] {
            // The ledger comes first so that the redraw and the broadcast see the new values; an
            // answer that was not counted triggers neither.
            if (!RecordPaid(row)) return;
            // Only UpdateUI touches the panel's own members, so only it depends on the token; the
            // broadcast goes out either way.
            if (alive.lock()) UpdateUI();
            EventSystem::Broadcast(Const::UpdateGamePanelUI);
        });
        return;
    }
    // Progress is checked first, so a player who lacks both progress and level sees the progress
    // tip.
    if (p.hBFill < 100) wd::Tip("进度不足，无法提现");
    else wd::Tip("未解锁关卡");
}

// The ledger's part of a payout; it stands even when the panel is gone by the time the host answers.
bool CashPanel::RecordPaid(const UnlockLevelConfig& row) {
    auto& gd = GameData::Instance();
    // Marking a paid line again would move the record past a line nobody was paid for.
    if (RowPaid(row)) {
        pb::log::Warn("tier line {} is paid already; this answer is not counted again", row.linesId);
        return false;
    }
    // Built before the ledger calls below, so the report carries the state at the time of payment.
    gd.SaveMai("withdraw_get", RowParameter(row, wd::Record().levelindex));
    wd::ShowRecord(row.fillNum);
    // RowPaid returns true for a linesId without a flag, so only an index within the array gets
    // this far.
    gd.SetCashSuccess(row.linesId);
    gd.UseCashNUms(row.fillNum);
    return true;
}

// Test control: adds random progress and 200 levels, saves, and redraws the lower part only, so
// cash amount and highlights stay as they were.
void CashPanel::TestClick() {
    auto& gd = GameData::Instance();
    gd.AddHBfill(gd.RandomHbFill());
    wd::Record().levelindex += 200;
    gd.Save();
    UpdateDownPart();
}
