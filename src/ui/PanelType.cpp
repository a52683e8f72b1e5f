/*
 * Keeps one table that ties each panel type to its name and resource path, and answers both
 * lookups from it. PanelTypeName scans the table on each call, while BuildPanelPathTable copies
 * the rows that have a path into a new map owned by the caller. An edited row therefore reaches
 * both functions.
 */
#include "ui/PanelType.h"

namespace {
// name and path point at string literals, so they stay valid for the whole run and nobody frees
// them.
struct Row {
    PanelType type;
    const char* name;
    const char* path;  // null: none
};
// A new PanelType value needs a row here, which the compiler does not enforce. Paths cannot be
// built from the name: SignInPanel has "UIPanel/SigninPanel", and ZeroLotteryPanel has no folder.
constexpr Row kRows[] = {
    {PanelType::None, "None", nullptr},
    {PanelType::MainPanel, "MainPanel", "UIPanel/MainPanel"},
    {PanelType::OpenRedPanel, "OpenRedPanel", "UIPanel/OpenRedPanel"},
    {PanelType::RedPanel, "RedPanel", "UIPanel/RedPanel"},
    {PanelType::TipPanel, "TipPanel", "UIPanel/TipPanel"},
    {PanelType::SignInPanel, "SignInPanel", "UIPanel/SigninPanel"},
    {PanelType::WithdrawPanel, "WithdrawPanel", "UIPanel/WithdrawPanel"},
    {PanelType::LotteryPanel, "LotteryPanel", "UIPanel/LotteryPanel"},
    {PanelType::ShareBonusPanel, "ShareBonusPanel", "UIPanel/ShareBonusPanel"},
    {PanelType::GameWinPanel, "GameWinPanel", nullptr},
    {PanelType::TaskPanel, "TaskPanel", "UIPanel/TaskPanel"},
    {PanelType::PlayerInfoPanel, "PlayerInfoPanel", "UIPanel/PlayerInfoPanel"},
    {PanelType::MergeRewardPanel, "MergeRewardPanel", "UIPanel/MergeRewardPanel"},
    {PanelType::Windows_Red, "Windows_Red", "UIPanel/Windows_Red"},
    {PanelType::Windows_GetFreeBotany, "Windows_GetFreeBotany", "UIPanel/Windows_GetFreeBotany"},
    {PanelType::Windows_FreeUpgrade, "Windows_FreeUpgrade", "UIPanel/Windows_FreeUpgrade"},
    {PanelType::Windows_InfoTip, "Windows_InfoTip", "UIPanel/Windows_InfoTip"},
    {PanelType::Game_AutoMerge, "Game_AutoMerge", "UIPanel/Game_AutoMerge"},
    {PanelType::Game_FirePower, "Game_FirePower", "UIPanel/Game_FirePower"},
    {PanelType::Windows_UnlockBotany, "Windows_UnlockBotany", "UIPanel/Windows_UnlockBotany"},
    {PanelType::Windows_3_botany, "Windows_3_botany", "UIPanel/Windows_3_botany"},
    {PanelType::Guidepanel_automeger, "Guidepanel_automeger", "UIPanel/GuidePanel/Guidepanel_automeger"},
    {PanelType::ShareExplainPanel, "ShareExplainPanel", "UIPanel/ShareExplainPanel"},
    {PanelType::SharesystemWindows_Reward, "SharesystemWindows_Reward", "UIPanel/SharesystemWindows_Reward"},
    {PanelType::WinPanel, "WinPanel", "UIPanel/WinPanel"},
    {PanelType::ExitGamePanel, "ExitGamePanel", "UIPanel/ExitGamePanel"},
    {PanelType::RecycleTipPanel, "RecycleTipPanel", "UIPanel/RecycleTipPanel"},
    {PanelType::ZeroLotteryPanel, "ZeroLotteryPanel", "ZeroLotteryPanel"},
    {PanelType::ShareSystem2, "ShareSystem2", "ShareSystem2"},
    {PanelType::OffLineRewardPanel, "OffLineRewardPanel", "OffLineRes/OffLineRewardPanel"},
    {PanelType::UpLvRedPanel, "UpLvRedPanel", "UIPanel/UpLvRedPanel"},
    {PanelType::InviteFriendPanel, "InviteFriendPanel", "InviteFrends/InviteFriendPanel"},
    {PanelType::TwoyuanOrderPanel, "TwoyuanOrderPanel", "2yuanOrder/TwoyuanOrderPanel"},
};
}  // namespace

// A value without a row gives "?", so the result is never null and can be printed directly.
const char* PanelTypeName(PanelType t) {
    for (const Row& r : kRows)
        if (r.type == t) return r.name;
    return "?";
}

// Rows with a null path are left out rather than stored as empty text, so a caller must expect a
// missing key.
std::map<PanelType, std::string> BuildPanelPathTable() {
    std::map<PanelType, std::string> m;
    for (const Row& r : kRows)
        if (r.path) m[r.type] = r.path;
    return m;
}
