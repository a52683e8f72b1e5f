#pragma once
// The panels of the panel-stack framework and the resource path each is loaded from.
#include <cstdint>
#include <map>
#include <string>

enum class PanelType : int32_t {
    None = 0,
    MainPanel = 1,
    OpenRedPanel = 2,
    RedPanel = 3,
    TipPanel = 4,
    SignInPanel = 5,
    WithdrawPanel = 6,
    LotteryPanel = 7,
    ShareBonusPanel = 8,
    GameWinPanel = 9,
    TaskPanel = 10,
    PlayerInfoPanel = 11,
    MergeRewardPanel = 12,
    Windows_Red = 13,
    Windows_GetFreeBotany = 14,
    Windows_FreeUpgrade = 15,
    Windows_InfoTip = 16,
    Game_AutoMerge = 17,
    Game_FirePower = 18,
    Windows_UnlockBotany = 19,
    Windows_3_botany = 20,
    Guidepanel_automeger = 21,
    ShareExplainPanel = 22,
    SharesystemWindows_Reward = 23,
    WinPanel = 24,
    ExitGamePanel = 25,
    RecycleTipPanel = 26,
    ZeroLotteryPanel = 27,
    ShareSystem2 = 28,
    OffLineRewardPanel = 29,
    UpLvRedPanel = 30,
    InviteFriendPanel = 31,
    TwoyuanOrderPanel = 32,
};

const char* PanelTypeName(PanelType t);
// Every type that has a path (None and GameWinPanel have none).
std::map<PanelType, std::string> BuildPanelPathTable();
