// The interface: panels from assets/ui, what they need from the ledger, the ad layer and the level flow.
#include "GameRun.h"
#include "GameWiring.h"
#include "Wire.h"
#include "core/CoreApi.h"
#include "daily/DailyApi.h"
#include "host/HostApi.h"
#include "maze/MazeApi.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/Stores.h"
#include "rewards/RewardsApi.h"
#include "time/TimeApi.h"
#include "ui/UiApi.h"

void WireUi(GameRun& run) {
    RegisterUiFramework();
    RegisterGameScreenComponents();
    auto& h = Boot::Hooks();
    h.sceneObjects.push_back({"UI", [](pb::GameObject* go) {
                                  go->hidden = true;
                                  // The game's scene: the framework's panels and the game screen's.
                                  UiSceneResult r = BuildUiScene("ui/game_scene.json");
                                  for (auto& e : r.errors) pb::log::Error("interface: {}", e);
                                  // The red-envelope panels, and the seams of the level flow pointed at them.
                                  for (auto& e : InstallRewardPanels()) pb::log::Error("interface: {}", e);
                                  InstallDailyPanels();
                                  money_motion::Start([] { return GameData::Instance().PlayerInfo().hB; });
                              }});
    h.sceneObjects.push_back({"MUIRoot", [](pb::GameObject* go) { go->AddComponent<MUIRoot>(); }});
    auto& u = UiImports::Get();
    auto& gd = GameData::Instance();
    u.androidID = [] { return GameData::Instance().PlayerInfo().androidID; };
    u.isPlayYX = [] { return GameData::Instance().PlayerInfo().isPlayYX; };
    u.isPlayYY = [] { return GameData::Instance().PlayerInfo().isPlayYY; };
    u.isShock = [] { return GameData::Instance().PlayerInfo().isShock; };
    // The switch is stored in the record first; the audio follows what the record now says.
    u.setPanel = [&gd](const std::string& key, bool on) {
        gd.SetPanel(key, on);
        if (key == "YX" || key == "YY") ApplySoundSettings();
    };
    u.addSkipPaper = [&gd](int n) { gd.AddSkipPaper(n); };
    u.addPhonePieces = [&gd](int n) { gd.AddPhonePieceis(n); };
    u.getAndroidID = [](std::function<void()> ok) { AdControl::Instance().GetAndroidID(std::move(ok)); };
    u.showIntAd = [](const std::string& pos) { AdControl::Instance().ShowIntAd(pos); };
    u.hideBanner = [] { AdControl::Instance().HideBanner(); };
    u.showBanner = [] { AdControl::Instance().ShowBanner(); };
    u.hideMessageAd = [] { AdControl::Instance().HideMessageAd(); };
    u.showMessageAdWithDP = [](const std::string& pos) { AdControl::Instance().ShowMessageAdWithDP(pos, {}, 0, 0); };
    u.defaultAvatar = [] { return BattelManger::Instance().defaultTx; };
    u.defaultNickname = [] { return BattelManger::Instance().defaulNike; };
}
