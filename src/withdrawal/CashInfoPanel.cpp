/*
 * Runs a task panel with two parts, each with its own texts, buttons and counters, and a small
 * panel that shows one amount. A Mode bundles the four texts of one part, so Fill and TryCash
 * serve both parts while their callers pass the matching counters from wd::Record(). ShowPanel
 * chooses and fills a part before the panel appears, and a video answer fills it again. The cash
 * buttons change only what is displayed.
 */
#include "withdrawal/CashInfoPanel.h"

#include <algorithm>

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "ui/UiApi.h"
#include "util/UtilApi.h"
#include "withdrawal/PanelUtil.h"

using wd::SetShown;

void CashInfoPanel::DeclareFields(FieldBinder& b) {
    b.Bind("newPeoplePart", newPeoplePart);
    b.Bind("task1", task1);
    b.Bind("task2", task2);
    b.Bind("yincang", yincang);
    b.Bind("tixianChengpng", tixianChengpng);
    b.Bind("CashBtn", CashBtn);
    b.Bind("exitbtn", exitbtn);
    b.Bind("vedioBtn", vedioBtn);
    b.Bind("cashPart", cashPart);
    b.Bind("task11", task11);
    b.Bind("task21", task21);
    b.Bind("yincang1", yincang1);
    b.Bind("tixianChengpng1", tixianChengpng1);
    b.Bind("CashBtn1", CashBtn1);
    b.Bind("exitbtn1", exitbtn1);
    b.Bind("vedioBtn1", vedioBtn1);
}

// Each part has its own set of three buttons; both exit buttons close the whole panel.
void CashInfoPanel::Awake() {
    CashBtn->onClick.AddListener([this] { Cash(); });
    exitbtn->onClick.AddListener([this] { Hide(); });
    vedioBtn->onClick.AddListener([this] { Vedios(); });
    CashBtn1->onClick.AddListener([this] { CashCash(); });
    exitbtn1->onClick.AddListener([this] { Hide(); });
    vedioBtn1->onClick.AddListener([this] { CashVedios(); });
}

void CashInfoPanel::Hide() { UIBase::Hide(); }

void CashInfoPanel::ShowPanel(OpenCashInfoPanel type) {
    // Both parts go off first because the panel object is reused and may still show the part of
    // the last opening.
    SetShown(newPeoplePart, false);
    SetShown(cashPart, false);
    for (pb::Text* t : {task1, task2, yincang, tixianChengpng}) SetShown(t, false);
    if (type == OpenCashInfoPanel::NewPeopleCash) {
        SetShown(newPeoplePart, true);
        UpdateUI();
    } else {
        UpdateUI1();
        SetShown(cashPart, true);
    }
    UIManager::Instance().Show<CashInfoPanel>();
}

void CashInfoPanel::Fill(const Mode& m, int32_t videos, int32_t signs, int32_t hidden) {
    // Only the text is capped: 25 videos read as 20/20, while the counter itself keeps its value.
    m.task1->text = fmt::format("1.每天观看20个视频（{}/20）", std::min(videos, 20));
    m.task2->text = fmt::format("2.连续签到30天({}/30)，每天观看20次视频即可签到一天", signs);
    m.yincang->text = fmt::format(
        "隐藏任务连续签到90天，且游戏年龄满90天(注册时间满90天)签到：{}/ 90（观看视频一次即可签到一天", hidden);
    m.success->text = "提现成功。请联系客服人员领取奖励";
    SetShown(m.task1, true);
    SetShown(m.task2, true);
    SetShown(m.yincang, signs == 30);
    // Each refill takes the success line away and brings the task lines back, so a video watched
    // after a successful cash press returns the panel to its task view.
    SetShown(m.success, false);
}

void CashInfoPanel::UpdateUI() {
    const auto& p = wd::Record();
    Fill(NewPeopleMode(), p.dayVedio, p.daySign, p.yingcangTask);
}

void CashInfoPanel::UpdateUI1() {
    const auto& p = wd::Record();
    Fill(CashMode(), p.cashDayVedio, p.cashDaySign, p.cashYingcangTask);
}

// The video raises the counters through the ledger; the panel only redraws.
void CashInfoPanel::Vedios() {
    // The ad answers later, so the callback that uses this is wrapped by the alive token.
    AdControl::Instance().ShowRwAd("hundred_twenty_video", alive_.Guard([this] { UpdateUI(); }));
}

void CashInfoPanel::CashVedios() {
    AdControl::Instance().ShowRwAd("hundred_twenty_video", alive_.Guard([this] { UpdateUI1(); }));
}

// Needs 90 hidden-task sign-ins: 89 gives the tip, 90 goes on to the register-time check. A false
// answer there leaves the panel as it is, with no tip.
void CashInfoPanel::TryCash(const Mode& m, int32_t hidden) {
    if (hidden < 90) {
        wd::Tip("完成任务即可提现");
        return;
    }
    if (!GameData::Instance().GetRegisterTime(pb::DateTime())) return;
    SetShown(m.task1, false);
    SetShown(m.task2, false);
    SetShown(m.yincang, false);
    SetShown(m.success, true);
}

void CashInfoPanel::Cash() { TryCash(NewPeopleMode(), wd::Record().yingcangTask); }
void CashInfoPanel::CashCash() { TryCash(CashMode(), wd::Record().cashYingcangTask); }

void CashRecordPanel::DeclareFields(FieldBinder& b) {
    b.Bind("succesuffPart", succesuffPart);
    b.Bind("btn1", btn1);
    b.Bind("btn2", btn2);
    b.Bind("okBtn", okBtn);
    b.Bind("moneyNum", moneyNum);
}

void CashRecordPanel::Awake() {
    okBtn->onClick.AddListener([this] { Hide(); });
    // Neither button does more than show this tip, so one listener without captures serves both.
    for (pb::Button* b : {btn1, btn2}) b->onClick.AddListener([] { wd::Tip("该界面由第三方平台提供,本游戏无法操作"); });
}

void CashRecordPanel::ShowPanel(float num) {
    // Shortest keeps the amount as short as it reads: 0.3f becomes "0.3元", not a long binary
    // fraction.
    moneyNum->text = numtext::Shortest(num) + "元";
    UIManager::Instance().Show<CashRecordPanel>();
}
