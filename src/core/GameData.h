#pragma once
// The ledger of the player record: every change of a counter, flag or balance goes through one
// of these operations, and each marks the record for the next save (one write per frame, see
// Flush). Also the day roll-over, the long cash-task chains, the once-only analytics list and
// the red-envelope amount rules.
#include <cstdint>
#include <optional>
#include <string>

#include "core/PlayerInfo.h"
#include "core/Singletons.h"
#include "platform/DateTime.h"

// Daily-task counters.
enum class DayTaskType : int32_t {
    Sign = 0,
    Turn = 1,
    Vedio = 2,
    passLevelNum = 3,
    onLineNum = 4,
    QuickHBNum = 5,
    PassLevelHB = 6,
    LevelHb = 7,
    challengeNum = 8,
    goodChallengeNum = 9,
    UseDayTask = 10,
};

// New-player counters.
enum class NewPeoTask : int32_t {
    vedio = 0,
    Turn = 1,
    PassLevel = 2,
    Online = 3,
};

class GameData : public Singleton2<GameData> {
public:
    // The shared record (made at once, with an error line, if something reads it before start-up).
    ::PlayerInfo& PlayerInfo();

    // Marks the record changed (CoreEvents::recordChanged); the frame loop's flush writes it at
    // the end of this frame. Every ledger operation ends with it.
    void MarkDirty();
    // The same, under the name the panels call after writing a field of the record directly.
    void Save();
    // Marks a change that pays nothing (the on-line seconds, the once-only analytics list, the
    // first-game flag): written with the next ledger change, or within StaticData::kBatchSeconds.
    void MarkBatched();
    // Writes the record if anything changed since the last write. Once per frame and at quit.
    bool Flush();
    // Writes the record at once.
    bool SaveNow();

    // Level, settings and identity.
    void AddLevel();
    void SetLevelIndex(int32_t num);
    void SetFirstPlayerGame();
    void ResumeGame(bool value);
    void SelectPlayerid(int32_t id);
    void SetAndroidID(const std::string& id);
    void SetPanel(const std::string& which, bool on);
    void SetBool(int32_t num, bool value);
    void SetWeiChatLogin();
    void SetWeiXingLogin();
    void SetNewPeople();

    // Items, wheel and sign-in.
    void AddSkipPaper(int32_t n);
    void UseSkipPaper();
    void UseTurnNum();
    void InitTurnNums();
    void AddPhoneSignNum();
    void IsSetCanSign(bool value);
    void AddPhonePieceis(int32_t n);
    void AddDaySign();
    void IsDaySign(bool value);
    void SaveTimeLastSign(pb::DateTime t);
    void GetOnlineBag();
    void StartLogTime();

    // Daily tasks.
    void AddDayTaskNum(DayTaskType t);
    void SetDayTaskComplete(int32_t id);
    void AddTaskNums(int32_t n);
    void IsAddDayTaskIndex();
    void SetDayCashComplete(int32_t i);
    void AddDayCashNum(float v);

    // New-player programme.
    void AddNewPeopleNum(NewPeoTask t);
    void SetCashSuc(int32_t i);
    void AddNewPeopTaskFill();
    void SetNewPeopleIsComplete(int32_t id);
    void IsDayTaskComplete(int32_t i);
    bool isAddNextDays();
    void AddNewPeopleDays();
    void AddNewCashMoney(float v);
    void UseNewCashMoney(float v);

    // Long cash tasks.
    void AddDayVedio();
    void AddDaySigns();
    void AddYincnagTask();
    void AddDayVedio1();
    void AddDaySigns1();
    void AddYincnagTask1();
    bool GetRegisterTime(pb::DateTime unused);

    // Ice bag and quick red envelopes.
    void SetIceTime(bool value);
    void UseIceBagClick(const std::string& mode, int32_t n);
    void GetIceHB();
    void SeticeBagTotleIndex(int32_t value);
    void SetisShowIceTimeFill(bool value);
    void AddQuickTimes(int32_t n);
    void RestQuickHBTimes();
    void SetTargetTimes(int32_t value);

    // Limited-time activity, starter bags, pocket money.
    void SetXianshiHuoDong(const std::string& which);
    void SetYuyueTime(pb::DateTime unused);
    void AddInitBag();
    void SetInitBag(int32_t i, float amount);
    void SetGetPinMoney(int32_t i);
    void UsePinVedio();

    // Red-envelope amounts, withdrawal progress and the level bar.
    // An amount from the current band, or -1 (logged) when the balance lies below it.
    float RanomHB();
    // The small-balance rule: 0.8 to 1.2 while hB < 76.66, else RanomHB().
    float RandomSmallHB();
    float RandomHbFill();
    void AddHB(float amount);
    void AddHBfill(float gain);
    void SetCashSuccess(int32_t line);
    void UseCashNUms(float amount);
    void HbLevelFill(float v);
    void InitPassLevelHB();

    // The day roll-over at start: RollOverToLaterDay, then a save whatever it found.
    void InitValues();
    // Days move forward only. When the day of the server clock (the device's while the server's
    // time is not known) is later than the day of the last roll-over (ResurgenceTime), renews the
    // day's counters, tells CoreEvents::dayRolledOver and gives true. The same day, or an earlier
    // one (a clock set back, or a server day behind a day the record has already seen), changes
    // nothing: the record's day never moves backwards. An empty or unreadable ResurgenceTime counts as no day seen.
    bool RollOverToLaterDay();
    // Once a second while the game runs: the roll-over when the day has moved on since the last
    // one, then the refresh of the panels that show the day's state. True when it rolled over.
    bool CheckDayChange();
    // Sends an analytics event the first time name followed by parameter is seen.
    void SaveMai(const std::string& name, const std::string& parameter);
    static bool IsContinuouDay(pb::DateTime last, pb::DateTime now);

    // "year_month_day" without leading zeros.
    static std::string DayKey(pb::DateTime t);
    // The day (at 00:00) a day key names; nothing when the text is not a key of a real date.
    static std::optional<pb::DateTime> DayOfKey(const std::string& key);
    static constexpr double kSmallBalanceLimit = 76.66;

private:
    // The server clock, or the device's when the server time is not known yet.
    static pb::DateTime ServerNow();
    template <size_t N>
    bool InRange(int32_t i, const char* field);
    // The earlier day last reported by RollOverToLaterDay, so that a clock left behind is logged
    // once and not every second.
    std::string earlierDayLogged_;
};
