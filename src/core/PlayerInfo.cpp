/*
 * Builds a new player's record by setting start values over the defaults in the struct, so a field
 * not named here begins at zero, false or empty.
 */
#include "core/PlayerInfo.h"

PlayerInfo PlayerInfo::NewRecord(pb::DateTime now, float dayRandomMoney) {
    // The file keeps whole seconds; the record in memory should not differ from the one read back.
    now = pb::DateTime::FromTicks(now.Ticks() - now.Ticks() % pb::TimeSpan::kTicksPerSecond);
    PlayerInfo p;
    p.Level = 1;
    p.levelindex = 1;
    p.PlayerID = 0;
    p.FileVersion = kFileVersion;
    p.RegisterTime = now;
    p.isResumeGame = true;
    p.isFirstGame = true;
    p.initDownTime = 30;
    // One day before registration, so a comparison of days does not find a sign-in already made
    // today.
    p.timeLastSign = now.AddDays(-1);
    p.isDaySign = true;
    p.isPlayYY = true;
    p.isPlayYX = true;
    p.isShock = true;
    p.turnNum = 10;
    p.canSign = true;
    p.dayTaskIndex = 1;
    p.days = 1;
    p.iceBagTotleIndex = 7;
    p.targetTimes = 4;
    p.yuYueTime = pb::DateTime();
    p.pinMoneyItems.fill(PinMoneyItem{});
    p.pinVedioNum = 200;
    p.dayRandomMoney = dayRandomMoney;
    p.cashFillIndex = 1;
    p.progressIndex = 1;
    p.cash3 = 10;
    p.cash4 = 10;
    p.cash5 = 10;
    p.cashlHbIndex = 1;
    p.showSplash = false;
    p.isNewPeople = true;
    return p;
}
