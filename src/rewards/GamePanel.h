#pragma once
// The game screen around the room: avatar, withdrawal progress, today's pocket money, the level
// red-envelope bar, the level bar, the red dots and the entry buttons; skip and restart of the
// level. Showing it starts (or resumes) the level; a pop-up over it pauses the level.
#include <any>
#include <string>

#include "core/CoreApi.h"
#include "maze/MazeApi.h"
#include "rewards/RewardCalls.h"
#include "ui/UiApi.h"

class GamePanel : public UIBase {
public:
    static constexpr const char* kSkipVideo = "skip_video";
    static constexpr const char* kRefreshAd = "refresh_half";
    static constexpr float kSkipHiddenSeconds = 7.f;

    pb::Button *stopBtn = nullptr, *signBtn = nullptr, *turnBtn = nullptr, *newPeopleBtn = nullptr,
               *dayTaskBtn = nullptr, *iconBtn = nullptr, *cashBtn = nullptr, *pinMoneyBtn = nullptr,
               *passBtn = nullptr, *limitBtn = nullptr, *refrishBtn = nullptr;
    pb::Image* icon = nullptr;
    levelNum* levelIndex = nullptr;
    pb::GameObject* quickHbPanel = nullptr;  // where the quick red-envelope widget sits
    pb::Text* cashText = nullptr;
    pb::Image* cashImage = nullptr;
    pb::Text* pinText = nullptr;
    pb::Image* hbLevle = nullptr;
    pb::GameObject* hbLevleObj = nullptr;
    pb::Image* lightBg = nullptr;
    pb::GameObject *signRed = nullptr, *turnRed = nullptr, *newRed = nullptr, *dayTaskRed = nullptr;
    // The free part of the screen the room is shown in (clear of every widget), and the count of
    // tiles still to paint.
    pb::GameObject* roomArea = nullptr;
    pb::Text* tilesLeftText = nullptr;

    void DeclareFields(FieldBinder& b) override;
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void Update() override;
    void Show() override;
    void OnPause() override;
    void OnResume() override;

    void UpdateUI(const std::any& o = {});
    void UpdateHBfillBar(const std::any& o = {});
    void AddButtonMusic(const std::any& o);
    void UpdateHBLevelbar();
    void Back();
    bool ShowDayRed() const;
    bool ShowNewRed() const;

    // The button actions.
    void Skip();
    void Restart();

    // The level-up icon's looping pulse is playing.
    bool iconAnimating() const { return iconAnimating_; }
    // The room area on the screen now (pixels, top-left origin); false without the game screen.
    static bool RoomArea(RoomScreenArea* area);
    // "还剩{0}格" with the tiles left to paint, or empty while no room is built.
    static std::string TilesLeftText(int remaining);

    // The labels that count the withdrawal percentage and the pocket money up (drawing only).
    const rewards::CountingLabel& cashCount() const { return cashCount_; }
    const rewards::CountingLabel& pinCount() const { return pinCount_; }

    // The skip button's ticket text (its child at index 3).
    pb::Text* ticketText() const;

private:
    void UodateRed();
    void PulseIcon();
    void Open(const std::string& panelClass, const char* statistics);

    EventCallback onUpdateUI_, onUpdateBar_, onButtonMusic_;
    bool iconAnimating_ = false;
    int shownTilesLeft_ = -2;
    // The withdrawal percentage and today's pocket money count up to a new amount.
    rewards::CountingLabel cashCount_, pinCount_;
};

// Registers the game screen's panels and widgets with the layouts, the level flow's overlays
// (tip, guide) and the badge sprites. Idempotent.
void RegisterGameScreenComponents();
