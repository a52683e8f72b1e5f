/*
 * Drives the screen shown during a level: it starts or resumes play, mirrors the player record
 * into texts, bars and red dots, and turns button presses into panels, skips and replays. State
 * flows one way, from GameData's record to the widgets, through UpdateUI and UpdateHBfillBar,
 * which run on direct calls and on broadcast events. BattelManger's game state decides which
 * actions are allowed, so the pause, skip and restart paths test it first. Awake must register the
 * event listeners before Start broadcasts, because the panel answers its own broadcast.
 */
#include "rewards/GamePanel.h"

#include <fmt/format.h>

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "maze/MazeApi.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "rewards/MainPanel.h"
#include "rewards/RewardsImports.h"
#include "rewards/WinPanel.h"
#include "time/TimeApi.h"
#include "ui/UiApi.h"

using namespace pb;

// Each string equals its member's name, odd spellings included, and is the key the binder works
// with, so renaming a member does not mean the string may change too. A widget can still be null
// after binding, which is why the methods below test pointers before using them.
void GamePanel::DeclareFields(FieldBinder& b) {
    b.Bind("stopBtn", stopBtn);
    b.Bind("signBtn", signBtn);
    b.Bind("turnBtn", turnBtn);
    b.Bind("newPeopleBtn", newPeopleBtn);
    b.Bind("dayTaskBtn", dayTaskBtn);
    b.Bind("iconBtn", iconBtn);
    b.Bind("cashBtn", cashBtn);
    b.Bind("pinMoneyBtn", pinMoneyBtn);
    b.Bind("passBtn", passBtn);
    b.Bind("limitBtn", limitBtn);
    b.Bind("refrishBtn", refrishBtn);
    b.Bind("icon", icon);
    b.Bind("levelIndex", levelIndex);
    b.Bind("quickHbPanel", quickHbPanel);
    b.Bind("cashText", cashText);
    b.Bind("cashImage", cashImage);
    b.Bind("pinText", pinText);
    b.Bind("hbLevle", hbLevle);
    b.Bind("hbLevleObj", hbLevleObj);
    b.Bind("lightBg", lightBg);
    b.Bind("signRed", signRed);
    b.Bind("turnRed", turnRed);
    b.Bind("newRed", newRed);
    b.Bind("dayTaskRed", dayTaskRed);
    b.Bind("roomArea", roomArea);
    b.Bind("tilesLeftText", tilesLeftText);
}

// The callbacks are kept in members because OnDestroy has to hand the same objects back to Cancel.
// Each captures this, so none may stay registered once the panel is gone.
void GamePanel::Awake() {
    onUpdateUI_ = MakeEventCallback([this](const std::any& o) { UpdateUI(o); });
    onUpdateBar_ = MakeEventCallback([this](const std::any& o) { UpdateHBfillBar(o); });
    onButtonMusic_ = MakeEventCallback([this](const std::any& o) { AddButtonMusic(o); });
    EventSystem::Register(Const::UpdateGamePanelUI, onUpdateUI_);
    EventSystem::Register(Const::UpdateGamePanelBar, onUpdateBar_);
    EventSystem::Register(Const::AddButtonMusic, onButtonMusic_);
}

void GamePanel::OnDestroy() {
    // The listeners point at this panel; a panel that goes takes them along.
    if (onUpdateUI_) EventSystem::Cancel(Const::UpdateGamePanelUI, onUpdateUI_);
    if (onUpdateBar_) EventSystem::Cancel(Const::UpdateGamePanelBar, onUpdateBar_);
    if (onButtonMusic_) EventSystem::Cancel(Const::AddButtonMusic, onButtonMusic_);
    cashCount_.Finish();
    pinCount_.Finish();
}

// A null statistics name opens the panel without reporting anything, as the task, settings and
// cash buttons do.
void GamePanel::Open(const std::string& panelClass, const char* statistics) {
    RewardsImports::Get().showPanel(panelClass);
    if (statistics) AdControl::Instance().UMStatistics(statistics);
}

// The helper skips buttons that are not bound, so a layout may leave some out. Listeners are
// added, not replaced: running this twice would make one press act twice.
void GamePanel::Start() {
    auto on = [](Button* b, std::function<void()> fn) {
        if (b) b->onClick.AddListener(std::move(fn));
    };
    on(signBtn, [this] { Open("SignPanel", "daily_iconu"); });
    on(turnBtn, [this] { Open("LottryPanel", "lottery_iconu"); });
    on(newPeopleBtn, [this] { Open("NewPeopleCashPanel", "new_iconp"); });
    on(dayTaskBtn, [this] { Open("DayTaskPanel", nullptr); });
    on(iconBtn, [this] { Open("SetPanel", nullptr); });
    on(cashBtn, [this] { Open("CashPanel", nullptr); });
    on(pinMoneyBtn, [this] { Open("YaSuiPanel", nullptr); });
    on(limitBtn, [this] { Open("LimitPanel", "xshd_showu"); });
    on(passBtn, [this] { Skip(); });
    on(refrishBtn, [this] { Restart(); });
    // The payload has to be exactly a Transform*, since AddButtonMusic casts to that type and
    // ignores anything else.
    EventSystem::Broadcast(Const::AddButtonMusic, &transform());
}

// The pointer form of any_cast gives null for an empty or differently typed payload instead of
// throwing; the second test covers a null Transform* inside a payload of the right type.
void GamePanel::AddButtonMusic(const std::any& o) {
    if (auto* t = std::any_cast<Transform*>(&o); t && *t) UIManager::Instance().ButtonAddSound(*t);
}

// A paused level is continued and any other state loads a level, so coming back after Back() keeps
// the level in progress.
void GamePanel::Show() {
    auto& bm = BattelManger::Instance();
    if (bm.gameState() == GameStates::Paused) {
        log::Info("恢复游戏");
        bm.ResumeGame();
    } else {
        log::Info("开始游戏");
        bm.LoadLevel();
    }
    // The task captures nothing, so it does not depend on this panel still existing when it fires.
    // isFirstGame is read before SetFirstPlayerGame is called, so the order of these two matters.
    // With initBags at 9 and the first game over the bag panel opens; at 10 it does not.
    TimerSystem::Instance().AddTimeTask(
        [] {
            auto& p = GameData::Instance().PlayerInfo();
            if (p.initBags <= 9 && !p.isFirstGame) RewardsImports::Get().showInitBagPanel();
            GameData::Instance().SetFirstPlayerGame();
        },
        0.5f);
    UpdateUI();
    UIBase::Show();
}

std::string GamePanel::TilesLeftText(int remaining) {
    return remaining < 0 ? std::string() : fmt::format("还剩{}格", remaining);
}

// Polled every frame, but the text is formatted only when the number changes. Without a levelInfo
// hook, or when its file is not above 0, left stays -1, which TilesLeftText turns into an empty
// text.
void GamePanel::Update() {
    auto& room = MazeImports::Get().room;
    int left = -1;
    if (room.levelInfo) {
        FlowLevelInfo info = room.levelInfo();
        if (info.file > 0) left = info.remaining;
    }
    if (left == shownTilesLeft_ || !tilesLeftText) return;
    shownTilesLeft_ = left;
    tilesLeftText->text = TilesLeftText(left);
}

// Returns false when the panel, its area or the output pointer is missing, and also for an area
// without width or height; in that last case the output has already been written, so callers must
// go by the result.
bool GamePanel::RoomArea(RoomScreenArea* area) {
    auto* gp = dynamic_cast<GamePanel*>(UIManager::Instance().Find(UIManager::KeyOf<GamePanel>()));
    const pb::RectTransform* rt = gp && gp->roomArea ? pb::RectOf(gp->roomArea) : nullptr;
    if (!rt || !area) return false;
    // World corners of a widget are screen pixels with the origin bottom-left.
    auto c = rt->GetWorldCorners();
    pb::Vector2 screen = pb::engine().input().screenSize();
    area->screen = screen;
    area->left = c[0].x;
    area->right = c[2].x;
    // Flips y to a top-left origin. On a screen 1920 high, an area from y 300 to 1500 gets top 420
    // and bottom 1620.
    area->top = screen.y - c[2].y;
    area->bottom = screen.y - c[0].y;
    return area->right > area->left && area->bottom > area->top;
}

// Only a level being played is paused, so a won level keeps its GameOver state, which Skip and
// Restart rely on.
void GamePanel::OnPause() {
    auto& bm = BattelManger::Instance();
    if (bm.gameState() == GameStates::Playing) bm.PauseGame();
}

void GamePanel::OnResume() {
    auto& bm = BattelManger::Instance();
    if (bm.gameState() == GameStates::Paused) bm.ResumeGame();
}

// Pausing here is what makes the next Show resume the level instead of loading one.
void GamePanel::Back() {
    auto& bm = BattelManger::Instance();
    if (bm.gameState() == GameStates::Playing) bm.PauseGame();
    UIManager::Instance().Show<MainPanel>();
    Hide();
}

// The ticket count is the button's fourth child, found by position: reordering the children in the
// layout breaks this lookup. Null when there are fewer than four.
Text* GamePanel::ticketText() const {
    if (!passBtn || passBtn->transform().childCount() <= 3) return nullptr;
    return passBtn->transform().GetChild(3)->gameObject()->GetComponent<Text>();
}

// Full refresh from the player record. The event payload is ignored, so it can be called directly
// at any time.
void GamePanel::UpdateUI(const std::any&) {
    auto& p = GameData::Instance().PlayerInfo();
    // HasInstance comes first so that a refresh without a running BattelManger leaves the icon
    // alone. An icon that already has a valid sprite keeps it.
    if (icon && !icon->sprite.valid() && BattelManger::HasInstance()) icon->sprite = BattelManger::Instance().defaultTx;
    RewardsImports::Get().updateQuickIceBag();
    UpdateHBfillBar();
    if (hbLevle) hbLevle->SetFillAmount(p.hbLevlFill);
    if (p.hbLevlFill >= 1) {
        // The flag lets one pulse loop run at a time; without it every refresh at a full bar would
        // start another on the same object.
        if (!iconAnimating_) {
            iconAnimating_ = true;
            PulseIcon();
        }
        if (lightBg) uianim::ScaleTo(lightBg->transform(), {1, 1, 1}, 1.5f, uianim::Linear);
    } else {
        // Cleared along with the animations, because PulseIcon checks the flag before each half of
        // its cycle. The scale is reset after KillAll, so a running animation cannot overwrite it.
        iconAnimating_ = false;
        if (hbLevleObj) {
            uianim::KillAll(hbLevleObj);
            hbLevleObj->transform().SetLocalScale({1, 1, 1});
        }
        if (lightBg) {
            uianim::KillAll(lightBg->gameObject());
            lightBg->transform().SetLocalScale({0, 0, 0});
        }
    }
    if (limitBtn) limitBtn->gameObject()->SetActive(!p.isGetXianshi);
    if (Text* t = ticketText()) t->text = fmt::format("X{}", p.skipPaper);
    if (levelIndex) levelIndex->UpdateLevelImage();
    if (passBtn) {
        passBtn->gameObject()->SetActive(false);
        Button* b = passBtn;
        // The delayed task can outlive the button, so it looks the object up by id and touches the
        // raw pointer only if that object still exists.
        uint64_t id = passBtn->gameObject()->id();
        TimerSystem::Instance().AddTimeTask(
            [b, id] {
                if (pb::engine().FindById(id)) b->gameObject()->SetActive(true);
            },
            kSkipHiddenSeconds);
    }
    UodateRed();
}

// One cycle is half a second up to 1.15 and half a second back to 1, then the last callback starts
// the next. The loop ends when iconAnimating_ is false or the object is unset.
void GamePanel::PulseIcon() {
    if (!hbLevleObj || !iconAnimating_) return;
    uianim::ScaleTo(hbLevleObj->transform(), {1.15f, 1.15f, 1}, 0.5f, uianim::Linear, [this] {
        if (!hbLevleObj || !iconAnimating_) return;
        uianim::ScaleTo(hbLevleObj->transform(), {1, 1, 1}, 0.5f, uianim::Linear, [this] { PulseIcon(); });
    });
}

void GamePanel::UpdateHBfillBar(const std::any&) {
    auto& p = GameData::Instance().PlayerInfo();
    // The counter is attached again only when it is not yet tied to this text widget, so repeated
    // refreshes keep the existing attachment.
    if (cashCount_.text() != cashText) cashCount_.Attach(cashText, [](float v) { return fmt::format("{:.2f}%", v); });
    if (pinCount_.text() != pinText) pinCount_.Attach(pinText, [](float v) { return fmt::format("{:.2f}元", v); });
    cashCount_.Set(p.hBFill);
    // hBFill is a percentage while the image takes a fraction: 45.5 is written as 45.50% and fills
    // 0.455 of the bar.
    if (cashImage) cashImage->SetFillAmount(p.hBFill * 0.01f);
    pinCount_.Set(p.dayRandomMoney);
}

// Animates from the fill now on the bar to the recorded one. UpdateUI sets that fill at once, so
// calling it first leaves no distance to animate.
void GamePanel::UpdateHBLevelbar() {
    if (!hbLevle) return;
    Image* bar = hbLevle;
    float to = GameData::Instance().PlayerInfo().hbLevlFill;
    uianim::Float(bar->gameObject(), bar->fillAmount(), to, 0.5f, uianim::Linear,
                  [bar](float v) { bar->SetFillAmount(v); });
}

// ---- skip and restart ----

void GamePanel::Skip() {
    auto& bm = BattelManger::Instance();
    // A won level moves on through its reward; skipping it as well would pass two levels.
    if (bm.gameState() == GameStates::GameOver) {
        log::Info("skip ignored: the level is won and its reward is open");
        return;
    }
    auto& p = GameData::Instance().PlayerInfo();
    if (p.skipPaper <= 0) {
        // Copied by value, because the record is shared and may show another level by the time the
        // video ends. If 7 was asked and the record then says 8, the callback skips nothing.
        int asked = p.levelindex;
        AdControl::Instance().ShowRwAd(kSkipVideo, [asked] {
            if (!BattelManger::HasInstance()) return;
            auto& b = BattelManger::Instance();
            // A video that ends after the level changed (won, skipped, ...) skips nothing more.
            if (GameData::Instance().PlayerInfo().levelindex != asked || b.gameState() == GameStates::GameOver) {
                log::Info("skip video of level {} ended after the level changed; nothing skipped", asked);
                return;
            }
            b.NextLevel();
        });
    } else {
        log::Info("跳过关卡");
        bm.NextLevel();
        GameData::Instance().UseSkipPaper();
        // p refers to the live record, so this shows the count as it stands after UseSkipPaper.
        if (Text* t = ticketText()) t->text = fmt::format("X{}", p.skipPaper);
    }
    // Saved on both the ticket and the video path, without depending on the video's callback
    // having run. A press ignored because the level is won saves nothing.
    GameData::Instance().SaveMai("skip", std::to_string(p.levelindex));
}

void GamePanel::Restart() {
    auto& bm = BattelManger::Instance();
    if (bm.gameState() == GameStates::GameOver) {
        log::Info("restart ignored: the level is won and its reward is open");
        return;
    }
    // The replay follows directly and does not depend on any result from this call.
    AdControl::Instance().Parameter(kRefreshAd);
    bm.RePlay();
    GameData::Instance().SaveMai("refresh", std::to_string(GameData::Instance().PlayerInfo().levelindex));
}

// ---- red dots ----

void GamePanel::UodateRed() {
    auto& p = GameData::Instance().PlayerInfo();
    if (signRed) signRed->SetActive(p.isDaySign);
    if (turnRed) turnRed->SetActive(p.turnNum > 0);
    if (dayTaskRed) dayTaskRed->SetActive(ShowDayRed());
    if (newRed) newRed->SetActive(ShowNewRed());
}

bool GamePanel::ShowDayRed() const {
    auto& p = GameData::Instance().PlayerInfo();
    const auto& dic = StaticData::Instance().dayTaskDic;
    int last = static_cast<int>(dic.size()) - 2;
    int position = 0;
    for (int key = 1; key <= last; ++key) {
        auto it = dic.find(key);
        if (it == dic.end()) continue;
        const DayTaskConfig& row = it->second;
        const std::string& k = row.AwardType;
        const int32_t* counter = k == "Turn"          ? &p.turnTableNum
                                 : k == "Sign"        ? &p.signNum
                                 : k == "Vedio"       ? &p.vedioNum
                                 : k == "PassLevel"   ? &p.passLevelNum
                                 : k == "OnLine"      ? &p.onLineNum
                                 : k == "QuickHB"     ? &p.QuickHBNum
                                 : k == "PassLevelHB" ? &p.PassLevelHB
                                 : k == "LevelHb"     ? &p.LevelHb
                                                      : nullptr;
        if (counter) {
            size_t flag = static_cast<size_t>(position + 1);
            bool claimed = flag < p.isComplete.size() && p.isComplete[flag];
            return *counter >= row.TargetNum && !claimed;
        }
        ++position;
    }
    return false;
}

// The dot follows the player's current stage: it shows while any task of that stage (rows with
// days == the record's days) has reached its target and is not claimed yet, by the same rule as
// the task's own claim button (on-line time in seconds against a target in minutes).
bool GamePanel::ShowNewRed() const {
    auto& p = GameData::Instance().PlayerInfo();
    const auto& dic = StaticData::Instance().newPeopleDic;
    int count = static_cast<int>(dic.size());
    for (int key = 1; key <= count; ++key) {
        auto it = dic.find(key);
        // Keys run from 1 to the table's size: a missing key is passed over, and a row with a key
        // above the size is not looked at.
        if (it == dic.end() || it->second.Days != p.days) continue;
        const NewPeopleConfig& row = it->second;
        const std::string& k = row.AwardType;
        // Points at the record's counter for this kind of task. An unknown AwardType gives null
        // and the row is skipped.
        const int32_t* counter = k == "Turn"         ? &p.newpeopleTurns
                                 : k == "OnLineTime" ? &p.newPeopleOnline
                                 : k == "Vedio"      ? &p.newPeoplevedios
                                 : k == "Passlevel"  ? &p.newpassLevelNums
                                                     : nullptr;
        if (!counter) continue;
        // Claims are indexed by the row's Id, not by its key. An Id outside the claim list counts
        // as not claimed, and a negative one becomes a huge index that fails the size test.
        size_t flag = static_cast<size_t>(row.Id);
        bool claimed = flag < p.isNewPeopleComplete.size() && p.isNewPeopleComplete[flag];
        // A target of 5 minutes becomes 300, so 299 seconds on line shows no dot. The
        // multiplication is done in 64 bits so a large target cannot overflow.
        int64_t target = k == "OnLineTime" ? int64_t{row.TargetNum} * 60 : int64_t{row.TargetNum};
        if (!claimed && *counter >= target) return true;
    }
    return false;
}

// ---- registration ----

void RegisterGameScreenComponents() {
    UiComponents::Register<GamePanel>();
    UiComponents::Register<MainPanel>();
    UiComponents::Register<WinPanel>();
    UiComponents::Register<levelNum>();
    UiComponents::Register<LevelIndex>();
    UiComponents::Register<FifLevel>();
    UiComponents::Register<BattelManger>();
    UiComponents::Register<Guide>();
    // The names come from LevelIndex's own constants, so a changed value there is picked up here,
    // while a newly added sprite constant has to be added to this list.
    for (const char* s : {LevelIndex::kLater, LevelIndex::kNow, LevelIndex::kBefore}) Resources::RegisterSprite(s);
}
