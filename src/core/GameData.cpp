/*
 * Applies changes to the player record as small operations: each fetches the record, edits its
 * fields and marks it for saving through MarkDirty or MarkBatched. Some operations feed others:
 * AddLevel also raises the daily and new-player counts, and the video counters lead on to sign-in
 * days and then to a last counter. RollOverToLaterDay renews the day's fields and is reached from
 * InitValues and CheckDayChange; it depends on the last day stored in the record. Panels learn of
 * changes through recordChanged and, for a few operations, EventSystem messages.
 */
#include "core/GameData.h"

#include <algorithm>
#include <cstdio>

#include <fmt/format.h>

#include "core/Const.h"
#include "core/CoreEvents.h"
#include "core/CoreImports.h"
#include "core/EventSystem.h"
#include "core/StaticData.h"
#include "platform/Log.h"
#include "platform/Random.h"

::PlayerInfo& GameData::PlayerInfo() {
    auto& sd = StaticData::Instance();
    auto p = sd.GetPlayerInfo();
    // A read before start-up makes the record here rather than dereferencing null; the log line
    // shows that some caller ran too early.
    if (!p) {
        pb::log::Error("player record read before start-up; loading or making it now");
        sd.OnInitData();
        p = sd.playerInfo;
    }
    return *p;
}

// Listeners are called at once, within the operation. An operation that uses others emits several
// times: AddLevel emits three, one for each count and one of its own.
void GameData::MarkDirty() {
    StaticData::Instance().MarkDirty();
    CoreEvents::Get().recordChanged.Emit();
}
void GameData::Save() { MarkDirty(); }
// Does not emit recordChanged itself, which keeps frequent ticks from waking the listeners each
// time.
void GameData::MarkBatched() { StaticData::Instance().MarkBatched(); }
bool GameData::Flush() { return StaticData::Instance().Flush(); }
bool GameData::SaveNow() { return StaticData::Instance().SaveNow(); }

// N is written by hand at each call and must not exceed the length of the array it guards. The
// test for a negative index comes first, because the cast to size_t would turn -1 into a huge
// number.
template <size_t N>
bool GameData::InRange(int32_t i, const char* field) {
    if (i >= 0 && static_cast<size_t>(i) < N) return true;
    pb::log::Error("{} has no entry {} (it holds {}); nothing changed", field, i, N);
    return false;
}

// Until the server time arrives the device's clock answers, so a day or time stamp taken here can
// come from either clock.
pb::DateTime GameData::ServerNow() {
    if (auto t = CoreImports::Get().serverClock()) return *t;
    pb::log::Warn("server time not known yet; using the device's clock");
    return CoreImports::Get().localClock();
}

// Month and day are not padded: 7 March 2021 gives "2021_3_7". The roll-over compares keys as
// text, so a change of format would make stored keys differ from new ones.
std::string GameData::DayKey(pb::DateTime t) { return fmt::format("{}_{}_{}", t.Year(), t.Month(), t.Day()); }

// Reads a DayKey back. The trailing %c catches extra text: "2021_3_7" fills three fields and is
// accepted, "2021_3_7x" fills four and "2021_3" two, and both are refused. An empty key gives no
// day either, and Valid turns away impossible dates such as month 13.
std::optional<pb::DateTime> GameData::DayOfKey(const std::string& key) {
    int y = 0, m = 0, d = 0;
    char tail = 0;
    if (key.size() > 16 || std::sscanf(key.c_str(), "%d_%d_%d%c", &y, &m, &d, &tail) != 3) return std::nullopt;
    if (!pb::DateTime::Valid(y, m, d)) return std::nullopt;
    return pb::DateTime::Make(y, m, d);
}

// ---- level, settings and identity ----

void GameData::AddLevel() {
    auto& p = PlayerInfo();
    p.Level += 1;
    p.levelindex += 1;
    // From 100 on, Level is replaced by a random number drawn with the bounds 40 and 100, while
    // levelindex goes on counting. Code that needs the running count must read levelindex.
    if (p.Level >= 100) p.Level = pb::random::Range(40, 100);
    AddDayTaskNum(DayTaskType::passLevelNum);
    AddNewPeopleNum(NewPeoTask::PassLevel);
    MarkDirty();
}

void GameData::SetLevelIndex(int32_t num) {
    auto& p = PlayerInfo();
    // Each num owns a block of five numbers, of which the first four are used: num 0 gives 1 to 4,
    // num 1 gives 6 to 9, num 2 gives 11 to 14.
    for (int i = 0; i < 4; ++i) p.imageIndex[i] = 5 * num + i + 1;
    MarkDirty();
}

void GameData::SetFirstPlayerGame() {
    auto& p = PlayerInfo();
    if (!p.isFirstGame) return;
    p.isFirstGame = false;
    MarkBatched();  // a display flag: lost to a kill, the first-game screen shows once more
}

void GameData::ResumeGame(bool value) {
    PlayerInfo().isResumeGame = value;
    MarkDirty();
}
void GameData::SelectPlayerid(int32_t id) {
    PlayerInfo().PlayerID = id;
    MarkDirty();
}
void GameData::SetAndroidID(const std::string& id) {
    PlayerInfo().androidID = id;
    MarkDirty();
}

// Names must match exactly, including case; an unknown one changes no flag but still marks the
// record. SetBool treats its number the same way.
void GameData::SetPanel(const std::string& which, bool on) {
    auto& p = PlayerInfo();
    if (which == "YY") p.isPlayYY = on;
    else if (which == "YX") p.isPlayYX = on;
    else if (which == "Shock") p.isShock = on;
    MarkDirty();
}

void GameData::SetBool(int32_t num, bool value) {
    auto& p = PlayerInfo();
    if (num == 1) p.isZeroRest = value;
    else if (num == 2) p.isTwelveRest = value;
    else if (num == 3) p.isEighteenRest = value;
    MarkDirty();
}

void GameData::SetWeiChatLogin() {
    PlayerInfo().isLoginWeiChat = true;
    MarkDirty();
}
void GameData::SetWeiXingLogin() {
    PlayerInfo().weXingLogin = true;
    MarkDirty();
}
void GameData::SetNewPeople() {
    PlayerInfo().isNewPeople = false;
    MarkDirty();
}

// ---- items, wheel and sign-in ----

void GameData::AddSkipPaper(int32_t n) {
    PlayerInfo().skipPaper += n;
    MarkDirty();
}
// Subtracts without a floor, as do UseTurnNum, UsePinVedio and UseNewCashMoney; checking that
// enough is left is up to the caller.
void GameData::UseSkipPaper() {
    PlayerInfo().skipPaper -= 1;
    MarkDirty();
}
void GameData::UseTurnNum() {
    PlayerInfo().turnNum -= 1;
    MarkDirty();
}
// The day roll-over sets the same 10 on its own line, so a new allowance has to be changed in both
// places.
void GameData::InitTurnNums() {
    PlayerInfo().turnNum = 10;
    MarkDirty();
}
void GameData::AddPhoneSignNum() {
    PlayerInfo().SignDay += 1;
    MarkDirty();
}
void GameData::IsSetCanSign(bool value) {
    PlayerInfo().canSign = value;
    MarkDirty();
}
void GameData::AddPhonePieceis(int32_t n) {
    PlayerInfo().phonePieces += n;
    MarkDirty();
}
void GameData::AddDaySign() {
    PlayerInfo().indexSign += 1;
    MarkDirty();
}
void GameData::IsDaySign(bool value) {
    PlayerInfo().isDaySign = value;
    MarkDirty();
}
void GameData::SaveTimeLastSign(pb::DateTime t) {
    PlayerInfo().timeLastSign = t;
    MarkDirty();
}

void GameData::GetOnlineBag() {
    auto& p = PlayerInfo();
    // Stops at 4, however often it is called; the day roll-over sets it back to 0.
    p.getOL = std::min(p.getOL + 1, 4);
    MarkDirty();
}

// One call counts a tick in three fields: onLineTime and onLineNum, which the day roll-over
// clears, and newPeopleOnline, which lasts until AddNewPeopleDays clears it. All three go through
// MarkBatched, so a tick does not emit recordChanged.
void GameData::StartLogTime() {
    PlayerInfo().onLineTime += 1;
    AddDayTaskNum(DayTaskType::onLineNum);
    AddNewPeopleNum(NewPeoTask::Online);
    MarkBatched();
}

// ---- daily tasks ----

void GameData::AddDayTaskNum(DayTaskType t) {
    auto& p = PlayerInfo();
    switch (t) {
        case DayTaskType::Sign: p.signNum += 1; break;
        case DayTaskType::Turn: p.turnTableNum += 1; break;
        case DayTaskType::Vedio: p.vedioNum += 1; break;
        case DayTaskType::passLevelNum: p.passLevelNum += 1; break;
        case DayTaskType::onLineNum: p.onLineNum += 1; break;
        case DayTaskType::QuickHBNum: p.QuickHBNum += 1; break;
        case DayTaskType::PassLevelHB: p.PassLevelHB += 1; break;
        case DayTaskType::LevelHb: p.LevelHb += 1; break;
        case DayTaskType::challengeNum: p.challengeNum += 1; break;
        case DayTaskType::goodChallengeNum: p.goodChallengeNum += 1; break;
        case DayTaskType::UseDayTask: p.UseDayTaskNums += 1; break;
    }
    // The on-line second ticks all the time; it is saved in batches, every other count at once.
    if (t == DayTaskType::onLineNum) MarkBatched();
    else MarkDirty();
    // Sent after the count has changed, since delivery is synchronous and a listener reads the
    // record straight away. The other task types send no panel message from here.
    if (t == DayTaskType::Sign || t == DayTaskType::Turn) EventSystem::Broadcast(Const::UpdateDayTaskPanel);
}

void GameData::SetDayTaskComplete(int32_t id) {
    auto& p = PlayerInfo();
    if (!InRange<20>(id, "isComplete")) return;
    p.isComplete[static_cast<size_t>(id)] = true;
    MarkDirty();
}

void GameData::AddTaskNums(int32_t n) {
    PlayerInfo().dayTaskNums += n;
    MarkDirty();
}

void GameData::IsAddDayTaskIndex() {
    auto& p = PlayerInfo();
    auto& rows = StaticData::Instance().dayTaskValuesDic;
    auto it = rows.find(p.dayTaskIndex);
    // A missing row leaves the index alone and returns without marking the record; the roll-over
    // marks it later by itself.
    if (it == rows.end()) {
        pb::log::Error("table error: DayTaskValues has no row {}; the daily-task row stays", p.dayTaskIndex);
        return;
    }
    // Moves on by one row at most per call, and only when the total is above the row's maximum:
    // with a Max_a of 50, a total of 50 stays and 51 moves. Row 7 is the last, as 6 becomes 7 and
    // 7 would become 8 but is set back to 7.
    if (p.dayTaskNums > it->second.Max_a) {
        p.dayTaskIndex += 1;
        if (p.dayTaskIndex > 6) p.dayTaskIndex = 7;
    }
    MarkDirty();
}

void GameData::SetDayCashComplete(int32_t i) {
    auto& p = PlayerInfo();
    if (!InRange<10>(i, "isGetCashNum")) return;
    p.isGetCashNum[static_cast<size_t>(i)] = true;
    MarkDirty();
}

void GameData::AddDayCashNum(float v) {
    PlayerInfo().dayCashMoney += v;
    MarkDirty();
}

// ---- new-player programme ----

void GameData::AddNewPeopleNum(NewPeoTask t) {
    auto& p = PlayerInfo();
    switch (t) {
        case NewPeoTask::vedio: p.newPeoplevedios += 1; break;
        case NewPeoTask::Turn: p.newpeopleTurns += 1; break;
        case NewPeoTask::PassLevel: p.newpassLevelNums += 1; break;
        case NewPeoTask::Online: p.newPeopleOnline += 1; break;
    }
    // The day roll-over does not touch these four counters; they start again only in
    // AddNewPeopleDays.
    if (t == NewPeoTask::Online) MarkBatched();
    else MarkDirty();
}

void GameData::SetCashSuc(int32_t i) {
    auto& p = PlayerInfo();
    if (!InRange<3>(i, "isCashSuc")) return;
    p.isCashSuc[static_cast<size_t>(i)] = true;
    MarkDirty();
}

void GameData::AddNewPeopTaskFill() {
    auto& p = PlayerInfo();
    // Capped at 28, so further calls leave the value as it is.
    p.newPeopleDayFills = std::min(p.newPeopleDayFills + 1, 28);
    MarkDirty();
}

void GameData::SetNewPeopleIsComplete(int32_t id) {
    auto& p = PlayerInfo();
    if (!InRange<29>(id, "isNewPeopleComplete")) return;
    p.isNewPeopleComplete[static_cast<size_t>(id)] = true;
    MarkDirty();
}

void GameData::IsDayTaskComplete(int32_t i) {
    auto& p = PlayerInfo();
    if (!InRange<4>(i, "dayTaskComplete")) return;
    p.dayTaskComplete[static_cast<size_t>(i)] = true;
    MarkDirty();
}

// True when all the flags set through IsDayTaskComplete are on; AddNewPeopleDays and AddDayVedio
// both rely on it.
bool GameData::isAddNextDays() {
    const auto& flags = PlayerInfo().dayTaskComplete;
    return std::all_of(flags.begin(), flags.end(), [](bool b) { return b; });
}

void GameData::AddNewPeopleDays() {
    if (!isAddNextDays()) return;
    auto& p = PlayerInfo();
    // Days 1 to 6 move on and clear the flags for the next day's tasks. On day 7 neither happens:
    // the flags stay set once complete, which AddDayVedio needs, as it counts only when days is 7
    // and all flags are on. The four counters below are cleared in both cases.
    if (p.days <= 6) {
        p.days += 1;
        p.dayTaskComplete.fill(false);
    }
    p.newpassLevelNums = 0;
    p.newPeoplevedios = 0;
    p.newPeopleOnline = 0;
    p.newpeopleTurns = 0;
    MarkDirty();
}

void GameData::AddNewCashMoney(float v) {
    PlayerInfo().cashMoney += v;
    MarkDirty();
}
void GameData::UseNewCashMoney(float v) {
    PlayerInfo().cashMoney -= v;
    MarkDirty();
}

// ---- long cash tasks ----

void GameData::AddDayVedio() {
    auto& p = PlayerInfo();
    if (p.days == 7 && isAddNextDays()) p.dayVedio += 1;
    MarkDirty();
    // The test is for exactly 20: the call that goes from 19 to 20 adds a sign-in day, and the one
    // that reaches 21 does not. The roll-over sets the count back to 0, so the next day can earn
    // another.
    if (p.dayVedio == 20) AddDaySigns();
}

void GameData::AddDaySigns() {
    auto& p = PlayerInfo();
    if (p.daySign < 30) p.daySign += 1;
    MarkDirty();
    // daySign stops at 30, so this holds for the call that reaches 30 and for each one after it.
    // Going from 29 to 30 therefore also raises yingcangTask, and later calls raise it by one
    // each, up to 90.
    if (p.daySign == 30) AddYincnagTask();
}

void GameData::AddYincnagTask() {
    auto& p = PlayerInfo();
    if (p.daySign >= 30) p.yingcangTask = std::min(p.yingcangTask + 1, 90);
    MarkDirty();
}

// Starts the same chain as AddDayVedio on separate counters, but opens it when hB is at least 100
// instead of on day 7 with all flags on.
void GameData::AddDayVedio1() {
    auto& p = PlayerInfo();
    if (p.hB >= 100) p.cashDayVedio += 1;
    MarkDirty();
    if (p.cashDayVedio == 20) AddDaySigns1();
}

void GameData::AddDaySigns1() {
    auto& p = PlayerInfo();
    if (p.cashDaySign < 30) p.cashDaySign += 1;
    MarkDirty();
    if (p.cashDaySign == 30) AddYincnagTask1();
}

void GameData::AddYincnagTask1() {
    auto& p = PlayerInfo();
    if (p.cashDaySign >= 30) p.cashYingcangTask = std::min(p.cashYingcangTask + 1, 90);
    MarkDirty();
}

bool GameData::GetRegisterTime(pb::DateTime) {
    // Measures from RegisterTime to ServerNow, not to the argument; the answer turns true at 90
    // days.
    int days = (ServerNow() - PlayerInfo().RegisterTime).Days();
    pb::log::Info("time.Days  {}", days);
    return days >= 90;
}

// ---- ice bag and quick red envelopes ----

void GameData::SetIceTime(bool value) {
    PlayerInfo().isIceTime = value;
    MarkDirty();
}

// "Add" raises the count by n, while "Reset" sets it to n rather than to zero, so "Reset" with 3
// leaves 3. Any other mode changes nothing but still marks the record.
void GameData::UseIceBagClick(const std::string& mode, int32_t n) {
    auto& p = PlayerInfo();
    if (mode == "Add") p.iceBagClickIndex += n;
    else if (mode == "Reset") p.iceBagClickIndex = n;
    MarkDirty();
}

void GameData::GetIceHB() {
    PlayerInfo().GetIcePanel += 1;
    MarkDirty();
}
void GameData::SeticeBagTotleIndex(int32_t value) {
    PlayerInfo().iceBagTotleIndex = value;
    MarkDirty();
}
void GameData::SetisShowIceTimeFill(bool value) {
    PlayerInfo().isShowIceTimeFill = value;
    MarkDirty();
}
void GameData::AddQuickTimes(int32_t n) {
    PlayerInfo().getQuickHBTimes += n;
    MarkDirty();
}
void GameData::RestQuickHBTimes() {
    PlayerInfo().getQuickHBTimes = 0;
    MarkDirty();
}
void GameData::SetTargetTimes(int32_t value) {
    PlayerInfo().targetTimes = value;
    MarkDirty();
}

// ---- limited-time activity, starter bags, pocket money ----

void GameData::SetXianshiHuoDong(const std::string& which) {
    auto& p = PlayerInfo();
    if (which == "xs") p.isGetXianshi = true;
    else if (which == "Yy") p.isYuyueXianshi = true;
    MarkDirty();
}

// The stamp comes from ServerNow, not from the argument, so it follows the same clock as the
// roll-over.
void GameData::SetYuyueTime(pb::DateTime) {
    PlayerInfo().yuYueTime = ServerNow();
    MarkDirty();
}
void GameData::AddInitBag() {
    PlayerInfo().initBags += 1;
    MarkDirty();
}

void GameData::SetInitBag(int32_t i, float amount) {
    auto& p = PlayerInfo();
    // One check covers both arrays, so isClickInit and isClickNum must each hold at least 11
    // entries. The flag and the amount at the same index belong together.
    if (!InRange<11>(i, "isClickInit")) return;
    p.isClickInit[static_cast<size_t>(i)] = true;
    p.isClickNum[static_cast<size_t>(i)] = amount;
    MarkDirty();
}

void GameData::SetGetPinMoney(int32_t i) {
    auto& p = PlayerInfo();
    if (!InRange<10>(i, "isGetPinMoney")) return;
    p.isGetPinMoney[static_cast<size_t>(i)] = true;
    MarkDirty();
}

void GameData::UsePinVedio() {
    PlayerInfo().pinVedioNum -= 1;
    MarkDirty();
}

// ---- day roll-over and once-only analytics ----

void GameData::InitValues() {
    // The result is ignored: at start-up the record is marked whether or not a new day began.
    // Unlike CheckDayChange, no panel messages are sent.
    RollOverToLaterDay();
    MarkDirty();
}

// Renews the day's fields when the current day is later than the stored one, and returns whether
// it did. With "2021_3_7" stored, 7 March returns false at the first test, 6 March returns false
// with a warning, and 8 March or any later day renews once, however many days were missed. An
// empty or unreadable stored key also renews, which covers a new record.
bool GameData::RollOverToLaterDay() {
    auto& p = PlayerInfo();
    const pb::DateTime now = ServerNow();
    const std::string key = DayKey(now);
    if (key == p.ResurgenceTime) return false;
    const auto seen = DayOfKey(p.ResurgenceTime);
    if (!seen && !p.ResurgenceTime.empty())
        pb::log::Warn("the day of the last roll-over \"{}\" is no day; rolling over to {}",
                      p.ResurgenceTime.substr(0, 40), key);
    // The stored day never moves back, so setting the clock back and then forward to the same day
    // cannot renew the rewards a second time.
    if (seen && now.Date() < *seen) {
        // Remembers the day last warned about, so repeated checks on that day log one line instead
        // of one per call.
        if (earlierDayLogged_ != key) {
            earlierDayLogged_ = key;
            pb::log::Warn(
                "the clock's day {} is earlier than the day of the last roll-over {}; days move forward only, "
                "so the day's rewards stay as they are",
                key, p.ResurgenceTime);
        }
        return false;
    }
    // Stamped before the resets because IsAddDayTaskIndex below can emit recordChanged halfway
    // through. A listener that checks the day at that point finds the key equal and does not start
    // a second roll-over.
    p.ResurgenceTime = key;
    p.turnNum = 10;
    p.canSign = true;
    p.isDaySign = true;
    p.onLineTime = 0;
    p.getOL = 0;
    // Up to 6 carries over: a missed day does not restart a seven-day cycle.
    if (p.SignDay > 6) p.SignDay = 0;
    if (p.indexSign > 6) p.indexSign = 0;
    p.vedioNum = 0;
    p.signNum = 0;
    p.turnTableNum = 0;
    p.passLevelNum = 0;
    p.onLineNum = 0;
    p.QuickHBNum = 0;
    p.PassLevelHB = 0;
    p.LevelHb = 0;
    p.challengeNum = 0;
    p.goodChallengeNum = 0;
    p.UseDayTaskNums = 0;
    p.isComplete.fill(false);
    // Run once per roll-over, so the task row advances by one at most even after several missed
    // days. It reads dayTaskNums, which is not reset here.
    IsAddDayTaskIndex();
    p.dayVedio = 0;
    p.cashDayVedio = 0;
    p.pinVedioNum = 20;
    p.dayRandomMoney = static_cast<float>(pb::random::Range(50, 150));
    earlierDayLogged_.clear();
    MarkDirty();
    // Sent after all fields are renewed and the record is marked, so listeners see the complete
    // new day.
    CoreEvents::Get().dayRolledOver.Emit();
    return true;
}

bool GameData::CheckDayChange() {
    // Panels are refreshed only after a real roll-over, when the record already holds the new
    // day's values. On an unchanged or earlier day nothing is broadcast, so this can be called
    // repeatedly while the game runs.
    if (!RollOverToLaterDay()) return false;
    pb::log::Info("a new day {} began while the game runs; the day's rewards are renewed", PlayerInfo().ResurgenceTime);
    EventSystem::Broadcast(Const::UpdateGamePanelUI);
    EventSystem::Broadcast(Const::UpdateDayTaskPanel);
    EventSystem::Broadcast(Const::UpdateDayCash);
    EventSystem::Broadcast(Const::UpdatePinPanel);
    return true;
}

// Sends an event once for each name and parameter pair and keeps the joined key in the record. The
// key is stored after the send, so if umStatistics throws, the event is not noted as sent and the
// next call tries again.
void GameData::SaveMai(const std::string& name, const std::string& parameter) {
    auto& p = PlayerInfo();
    std::string key = name + parameter;
    if (std::find(p.maiDian.begin(), p.maiDian.end(), key) != p.maiDian.end()) return;
    CoreImports::Get().umStatistics(name, parameter);
    p.maiDian.push_back(std::move(key));
    // Bookkeeping of analytics, not of money: written with the next ledger change or batch. A
    // kill in between may send the event once more after the restart, never pay anything twice.
    MarkBatched();
}

bool GameData::IsContinuouDay(pb::DateTime last, pb::DateTime now) {
    bool next = last.AddDays(1).Day() == now.Day();
    pb::log::Info("IsContinuouDay {}", next);
    return next;
}
