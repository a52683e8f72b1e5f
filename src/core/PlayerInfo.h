/*
 * Holds the player's stored state as plain public fields and lists them once, by file key, in
 * ForEachField. The writer, the reader and the set of known keys in SaveFile.cpp work from that
 * one list, so a new field must be added to both the struct and the list. A field missing from the
 * list would be neither written nor read back, though operator== would still compare it. The
 * initial values matter as well, because reading starts from a default record and leaves a field
 * alone when its key is absent.
 */
#pragma once
// The player's whole progress and wallet: one record, saved as one JSON file (core/SaveFile.h).
// A record read from a file starts all zero; NewRecord gives the start values of a new player.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/DateTime.h"

// Progress of one pocket-money slot.
struct PinMoneyItem {
    bool isGet = false;
    float fill = 0;
    // Starts at 1 rather than 0, so a stored slot without this key reads as level 1.
    int32_t level = 1;
    // PlayerInfo's own defaulted comparison needs this one, because it compares pinMoneyItems
    // element by element.
    bool operator==(const PinMoneyItem&) const = default;
};

struct PlayerInfo {
    int32_t Level = 0;
    int32_t levelindex = 0;
    int32_t PlayerID = 0;
    // A file without this key reads as 0, which differs from kFileVersion.
    float FileVersion = 0;
    // NewRecord leaves this empty, so a new player starts with no day recorded.
    std::string ResurgenceTime;
    pb::DateTime RegisterTime;
    bool isResumeGame = false;
    bool isFirstGame = false;
    int32_t timeNum = 0;
    int32_t initDownTime = 0;
    int32_t indexSign = 0;
    pb::DateTime timeLastSign;
    bool isDaySign = false;
    std::array<int32_t, 4> imageIndex{};
    std::string androidID;
    bool isPlayYY = false;
    bool isPlayYX = false;
    bool isShock = false;
    // Has no fixed size, unlike the arrays in this record; Write reserves room for its text by
    // entry count.
    std::vector<std::string> maiDian;
    int32_t skipPaper = 0;
    int32_t turnNum = 0;
    bool canSign = false;
    int32_t phonePieces = 0;
    int32_t SignDay = 0;
    bool isZeroRest = false;
    bool isTwelveRest = false;
    bool isEighteenRest = false;
    float onLineTime = 0;
    int32_t getOL = 0;
    int32_t vedioNum = 0;
    int32_t signNum = 0;
    int32_t turnTableNum = 0;
    int32_t passLevelNum = 0;
    int32_t onLineNum = 0;
    int32_t QuickHBNum = 0;
    int32_t PassLevelHB = 0;
    int32_t LevelHb = 0;
    int32_t challengeNum = 0;
    int32_t goodChallengeNum = 0;
    int32_t UseDayTaskNums = 0;
    // The length of an array is part of the file layout. Making it longer is harmless to older
    // files, whose missing entries stay at their defaults; making it shorter drops the surplus
    // entries on reading and reports a field error.
    std::array<bool, 20> isComplete{};
    int32_t dayTaskNums = 0;
    std::array<bool, 10> isGetCashNum{};
    float dayCashMoney = 0;
    int32_t dayTaskIndex = 0;
    int32_t newpassLevelNums = 0;
    int32_t newPeoplevedios = 0;
    int32_t newPeopleOnline = 0;
    int32_t newpeopleTurns = 0;
    int32_t newPeopleDayFills = 0;
    std::array<bool, 29> isNewPeopleComplete{};
    int32_t days = 0;
    std::array<bool, 4> dayTaskComplete{};
    float cashMoney = 0;
    std::array<bool, 3> isCashSuc{};
    int32_t dayVedio = 0;
    int32_t daySign = 0;
    int32_t yingcangTask = 0;
    int32_t cashDayVedio = 0;
    int32_t cashDaySign = 0;
    int32_t cashYingcangTask = 0;
    bool isIceTime = false;
    int32_t GetIcePanel = 0;
    int32_t iceBagClickIndex = 0;
    int32_t iceBagTotleIndex = 0;
    bool isShowIceTimeFill = false;
    int32_t getQuickHBTimes = 0;
    int32_t targetTimes = 0;
    bool isGetXianshi = false;
    bool isYuyueXianshi = false;
    pb::DateTime yuYueTime;
    int32_t initBags = 0;
    std::array<bool, 11> isClickInit{};
    std::array<float, 11> isClickNum{};
    std::array<bool, 10> isGetPinMoney{};
    std::array<PinMoneyItem, 20> pinMoneyItems{};
    int32_t pinVedioNum = 0;
    float dayRandomMoney = 0;
    // Kept at 0 or above: AddHB refuses negative amounts and savefile::Repair raises a negative
    // balance to 0.
    float hB = 0;
    // Runs from 0 to 100. AddHBfill caps it, SetCashSuccess empties it and savefile::Repair brings
    // a stray value back inside.
    float hBFill = 0;
    // Line of the withdrawal table, counted from 1. A record read without it holds 0, which
    // RandomHbFill raises to 1.
    int32_t cashFillIndex = 0;
    // Step within the current line, also counted from 1; SetCashSuccess returns it to 1 when the
    // line changes.
    int32_t progressIndex = 0;
    // Indexed from 0 by the line number given to SetCashSuccess, so valid indices are 0 to 39.
    std::array<bool, 40> isCashSuccess{};
    // This and the next two count down the withdrawals left for the amounts 0.3, 0.4 and 0.5.
    // NewRecord gives 10 of each.
    int32_t cash3 = 0;
    int32_t cash4 = 0;
    int32_t cash5 = 0;
    // Red-envelope band, counted from 1. RanomHB moves it forward with the balance and puts an
    // out-of-range value back to 1.
    int32_t cashlHbIndex = 0;
    float hbLevlFill = 0;
    bool showSplash = false;
    bool isLoginWeiChat = false;
    bool isNewPeople = false;
    bool weXingLogin = false;

    // Compares field by field, so a record holding a float that is not a number is unequal even to
    // itself.
    bool operator==(const PlayerInfo&) const = default;

    // Layout version this build writes and accepts.
    static constexpr float kFileVersion = 1.4f;

    // A new player's record made at `now` (device time, kept to whole seconds as the file keeps
    // it), with the day's pocket-money figure already drawn.
    static PlayerInfo NewRecord(pb::DateTime now, float dayRandomMoney);

    // Calls f(name, field) for every stored field, in the save file's order.
    template <typename Self, typename F>
    static void ForEachField(Self& p, F&& f);
};

// Self is deduced, so the same list serves a const record for writing and a mutable one for
// reading; f must accept every field type, usually as a generic lambda. The names are the keys in
// saved files: after a rename, the old key counts as unknown and its value is not read under the
// new name. Reading goes by name, so the order affects only the written text. Names are written
// without escaping and must not need any.
template <typename Self, typename F>
void PlayerInfo::ForEachField(Self& p, F&& f) {
    f("Level", p.Level);
    f("levelindex", p.levelindex);
    f("PlayerID", p.PlayerID);
    f("FileVersion", p.FileVersion);
    f("ResurgenceTime", p.ResurgenceTime);
    f("RegisterTime", p.RegisterTime);
    f("isResumeGame", p.isResumeGame);
    f("isFirstGame", p.isFirstGame);
    f("timeNum", p.timeNum);
    f("initDownTime", p.initDownTime);
    f("indexSign", p.indexSign);
    f("timeLastSign", p.timeLastSign);
    f("isDaySign", p.isDaySign);
    f("imageIndex", p.imageIndex);
    f("androidID", p.androidID);
    f("isPlayYY", p.isPlayYY);
    f("isPlayYX", p.isPlayYX);
    f("isShock", p.isShock);
    f("maiDian", p.maiDian);
    f("skipPaper", p.skipPaper);
    f("turnNum", p.turnNum);
    f("canSign", p.canSign);
    f("phonePieces", p.phonePieces);
    f("SignDay", p.SignDay);
    f("isZeroRest", p.isZeroRest);
    f("isTwelveRest", p.isTwelveRest);
    f("isEighteenRest", p.isEighteenRest);
    f("onLineTime", p.onLineTime);
    f("getOL", p.getOL);
    f("vedioNum", p.vedioNum);
    f("signNum", p.signNum);
    f("turnTableNum", p.turnTableNum);
    f("passLevelNum", p.passLevelNum);
    f("onLineNum", p.onLineNum);
    f("QuickHBNum", p.QuickHBNum);
    f("PassLevelHB", p.PassLevelHB);
    f("LevelHb", p.LevelHb);
    f("challengeNum", p.challengeNum);
    f("goodChallengeNum", p.goodChallengeNum);
    f("UseDayTaskNums", p.UseDayTaskNums);
    f("isComplete", p.isComplete);
    f("dayTaskNums", p.dayTaskNums);
    f("isGetCashNum", p.isGetCashNum);
    f("dayCashMoney", p.dayCashMoney);
    f("dayTaskIndex", p.dayTaskIndex);
    f("newpassLevelNums", p.newpassLevelNums);
    f("newPeoplevedios", p.newPeoplevedios);
    f("newPeopleOnline", p.newPeopleOnline);
    f("newpeopleTurns", p.newpeopleTurns);
    f("newPeopleDayFills", p.newPeopleDayFills);
    f("isNewPeopleComplete", p.isNewPeopleComplete);
    f("days", p.days);
    f("dayTaskComplete", p.dayTaskComplete);
    f("cashMoney", p.cashMoney);
    f("isCashSuc", p.isCashSuc);
    f("dayVedio", p.dayVedio);
    f("daySign", p.daySign);
    f("yingcangTask", p.yingcangTask);
    f("cashDayVedio", p.cashDayVedio);
    f("cashDaySign", p.cashDaySign);
    f("cashYingcangTask", p.cashYingcangTask);
    f("isIceTime", p.isIceTime);
    f("GetIcePanel", p.GetIcePanel);
    f("iceBagClickIndex", p.iceBagClickIndex);
    f("iceBagTotleIndex", p.iceBagTotleIndex);
    f("isShowIceTimeFill", p.isShowIceTimeFill);
    f("getQuickHBTimes", p.getQuickHBTimes);
    f("targetTimes", p.targetTimes);
    f("isGetXianshi", p.isGetXianshi);
    f("isYuyueXianshi", p.isYuyueXianshi);
    f("yuYueTime", p.yuYueTime);
    f("initBags", p.initBags);
    f("isClickInit", p.isClickInit);
    f("isClickNum", p.isClickNum);
    f("isGetPinMoney", p.isGetPinMoney);
    f("pinMoneyItems", p.pinMoneyItems);
    f("pinVedioNum", p.pinVedioNum);
    f("dayRandomMoney", p.dayRandomMoney);
    f("hB", p.hB);
    f("hBFill", p.hBFill);
    f("cashFillIndex", p.cashFillIndex);
    f("progressIndex", p.progressIndex);
    f("isCashSuccess", p.isCashSuccess);
    f("cash3", p.cash3);
    f("cash4", p.cash4);
    f("cash5", p.cash5);
    f("cashlHbIndex", p.cashlHbIndex);
    f("hbLevlFill", p.hbLevlFill);
    f("showSplash", p.showSplash);
    f("isLoginWeiChat", p.isLoginWeiChat);
    f("isNewPeople", p.isNewPeople);
    f("weXingLogin", p.weXingLogin);
}
