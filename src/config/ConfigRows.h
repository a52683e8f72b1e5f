/*
 * Plain row structs for the workbook's sheets, and the maps that index them by key. The structs
 * hold no logic: ConfigSchema.h points at their fields to fill them, and ConfigValidate.cpp holds
 * the rules their values must meet. A field's name is also its column name there, so renaming a
 * field renames the column. Numbers start at 0, so a field left unfilled reads as 0.
 */
#pragma once
// The nine rows of the configuration workbook "配置", one sheet each, columns in sheet order.
// The table store fills them; StaticData indexes them (ConfigTables below).
#include <map>
#include <string>
#include <vector>

struct OnlineConfig {
    int Id = 0;
    int duration = 0;
    int reward = 0;
    int videoReward = 0;
};

struct DayTaskConfig {
    int Id = 0;
    std::string AwardType;
    std::string Describe;
    int TargetNum = 0;
    int AwardNum = 0;
};

struct DayTaskValues {
    int Id = 0;
    int Min_a = 0;
    int Max_a = 0;
    int Sign = 0;
    int Vedio = 0;
    int PassLevel = 0;
    int OnLine = 0;
    int QuickHB = 0;
    int PassLevelHB = 0;
    int LevelHb = 0;
    int Turn = 0;
    int Challenge = 0;
    int GoodChlange = 0;
};

// Min_a to Max_a is the band and Min_b to Max_b the range that belongs to it. The validator wants
// each band to start exactly where the one before ends.
struct HbConfig {
    int Id = 0;
    float Min_a = 0;
    float Max_a = 0;
    float Min_b = 0;
    float Max_b = 0;
};

struct HbFillConfig {
    int id = 0;
    int linesId = 0;
    int levels = 0;
    // Must be 0 to below 100 and rise with levels within one linesId.
    float progressAlue = 0;
    float min_a = 0;
    float max_a = 0;
    float min_b = 0;
    float max_b = 0;
};

struct NewPeopleConfig {
    int Id = 0;
    int Days = 0;
    std::string AwardType;
    std::string Describe;
    int TargetNum = 0;
    int AwardNum = 0;
    float AwardMoneyNum = 0;
};

struct PinMoneyConfig {
    int id = 0;
    float CashMoney = 0;
    int QuotaId = 0;
    int levels = 0;
    float progressAlue = 0;
    float min_a = 0;
    float max_a = 0;
    std::string withDrawKey;
};

struct PinMoneyKey {
    int ID = 0;
    int CashType = 0;
    float Withdraw = 0;
    int IsTrueWithdraw = 0;
    std::string Key;
    // Four numbers each: from, to, least gain, most gain. The validator accepts from and to in
    // either order.
    std::vector<float> SchduleInfo1;
    std::vector<float> SchduleInfo2;
    std::vector<float> SchduleInfo3;
    std::vector<float> SchduleInfo4;
};

struct UnlockLevelConfig {
    int linesId = 0;
    float fillNum = 0;
    int conditionsLevel = 0;
    int isUnlock = 0;
    std::string describe_b;
    int isTrue = 0;
    std::string withDrawKey;
};

// StaticData's nine indexes, filled once at start by LoadInfo and read-only afterwards.
struct ConfigTables {
    std::map<int, OnlineConfig> oLDic;
    std::map<int, DayTaskConfig> dayTaskDic;
    std::map<int, DayTaskValues> dayTaskValuesDic;
    std::map<int, NewPeopleConfig> newPeopleDic;
    std::map<int, std::map<int, PinMoneyConfig>> pinMoneyDic;
    std::map<int, PinMoneyKey> pinMoneyKeyDic;
    std::map<int, std::map<int, HbFillConfig>> hbFillDic;
    std::map<int, UnlockLevelConfig> unlockDic;
    std::map<int, HbConfig> hbDic;
};
