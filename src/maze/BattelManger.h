#pragma once
// Runs the game: the game state and its change event, starting a level (room, robot, bubbles,
// guide), the win and its reward, the next level, pausing, the back key, the one on-screen tip,
// and the start-up work of the level flow (server clock, day roll-over, WeChat profile, the
// on-line counter).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "platform/Reactive.h"
#include "platform/Resources.h"
#include "platform/UiWidgets.h"
#include "ui/UiApi.h"

enum class GameStates : int32_t { Prepare = 0, Playing = 1, Paused = 2, PreGameOver = 3, GameOver = 4, Win = 5 };
const char* GameStatesName(GameStates s);

class BattelManger : public ComponentSingleton<BattelManger>, public Bindable {
public:
    static constexpr const char* kRobotTemplate = "Perfabs/Player/Robot";
    static constexpr const char* kVictorySound = "胜利音效";
    static constexpr const char* kDefaultNike = "玩家";
    static constexpr const char* kWinBanner = "过关";
    // Seconds between the win and the reward panel: the confetti, the banner and the light.
    static constexpr float kWinBeat = 0.8f;

    pb::Sprite defaultTx{"Textures/defaultTx"};
    AvatarSprite wxAvatar;  // the WeChat picture once it arrives (defaultTx then names it)
    std::string defaulNike = kDefaultNike;
    std::string defaulAndroidID = "7096325";
    pb::GameObject* player = nullptr;
    static inline bool isRestart = false;
    bool isShow = false;
    pb::Text* tipTF = nullptr;
    pb::Image* tiBox = nullptr;

    // Listeners of (new, old); ids for removal.
    using StateListener = std::function<void(GameStates, GameStates)>;
    static int AddGameStateChanged(StateListener fn);
    static void RemoveGameStateChanged(int id);

    GameStates gameState() const { return _gameState; }
    void SetGameState(GameStates s);

    void DeclareFields(FieldBinder& b) override {
        b.Bind("tipTF", tipTF);
        b.Bind("tiBox", tiBox);
    }
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

    void InitValues();
    void LoadLevel() { StartGame(); }
    void RePlay() { StartGame(); }
    void StartGame();
    void NextLevel();
    void GameOver() { SetGameState(GameStates::GameOver); }
    void PauseGame() { SetGameState(GameStates::Paused); }
    void ResumeGame() { SetGameState(GameStates::Playing); }
    void ShowTip(const std::string& t);

    // What the dump shows: the last tip's text.
    const std::string& lastTip() const { return lastTip_; }
    bool onlineCounterRunning() const { return onlineRunning_; }
    int startCount() const { return startCount_; }    // levels started in this run
    bool inWinBeat() const { return winBeats_ > 0; }  // won, the reward panel not open yet

    static constexpr float kTipRise = 1.f, kTipFade = 0.5f, kTipDrop = 0.1f;
    static constexpr float kTipStartY = -50, kTipTopY = 50;

private:
    void ChangeGameStates(GameStates now, GameStates old);
    void TipBoxFaded();
    void OpenLevelReward(int levelIndex);

    GameStates _gameState = GameStates::Prepare;
    int selfListener_ = 0;
    bool onlineRunning_ = false;
    int startCount_ = 0;
    int winBeats_ = 0;
    std::string lastTip_;
    std::vector<pb::Subscription> wx_;
};
