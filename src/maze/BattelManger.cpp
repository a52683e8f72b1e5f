#include "maze/BattelManger.h"

#include <map>

#include "core/CoreApi.h"
#include "host/HostApi.h"
#include "maze/Guide.h"
#include "maze/LevelPaidMark.h"
#include "maze/MazeImports.h"
#include "platform/Log.h"
#include "platform/Particles.h"
#include "platform/UiRect.h"
#include "time/TimeApi.h"
#include "ui/UiApi.h"

using namespace pb;

const char* GameStatesName(GameStates s) {
    switch (s) {
        case GameStates::Prepare: return "Prepare";
        case GameStates::Playing: return "Playing";
        case GameStates::Paused: return "Paused";
        case GameStates::PreGameOver: return "PreGameOver";
        case GameStates::GameOver: return "GameOver";
        case GameStates::Win: return "Win";
    }
    return "?";
}

namespace {
// GameStateChangeds: kept per game world so a test's listeners do not outlive it.
struct StateEvent {
    std::map<int, BattelManger::StateListener> listeners;
    int next = 1;
};
StateEvent& Event() { return LazyInstance<StateEvent>::Instance(); }
}  // namespace

int BattelManger::AddGameStateChanged(StateListener fn) {
    auto& e = Event();
    e.listeners[e.next] = std::move(fn);
    return e.next++;
}

void BattelManger::RemoveGameStateChanged(int id) {
    if (LazyInstance<StateEvent>::HasInstance()) Event().listeners.erase(id);
}

void BattelManger::SetGameState(GameStates s) {
    if (s == _gameState) return;
    GameStates old = _gameState;
    _gameState = s;
    // A copy: a listener may add or remove listeners.
    auto copy = Event().listeners;
    for (auto& [id, fn] : copy) {
        if (!fn) continue;
        try {
            fn(s, old);
        } catch (const std::exception& ex) {
            log::Error("game state listener failed: {}", ex.what());
        }
    }
}

void BattelManger::Awake() {
    // The tip box starts below its resting place, hidden.
    if (tiBox) tiBox->gameObject()->SetActive(false);
}

void BattelManger::OnEnable() {
    if (!selfListener_)
        selfListener_ = AddGameStateChanged([this](GameStates now, GameStates old) { ChangeGameStates(now, old); });
}

void BattelManger::OnDisable() {
    RemoveGameStateChanged(selfListener_);
    selfListener_ = 0;
}

void BattelManger::OnDestroy() {
    for (auto& s : wx_) s.Dispose();
    wx_.clear();
}

void BattelManger::Update() {
    if (!engine().input().GetKeyDown(Key::Back)) return;
    if (UIManager::Instance().Find("ExitPanel")) UIManager::Instance().Show("ExitPanel");
    else log::Warn("back key: no exit panel in this scene");
}

// ---- levels ----

void BattelManger::StartGame() {
    // A level that starts under an open pop-up (the closing reward panel, one a host answer
    // opened meanwhile) waits paused; the game screen resumes it when the last pop-up closes.
    SetGameState(UIManager::Instance().popUpList.empty() ? GameStates::Playing : GameStates::Paused);
    auto& p = GameData::Instance().PlayerInfo();
    MazeImports::Get().room.loadLevel(p.Level);
    FlowLevelInfo info = MazeImports::Get().room.levelInfo();
    if (player && engine().IsAlive(player)) engine().Destroy(player);
    player = MazeImports::Get().room.spawnRobot(kRobotTemplate + std::to_string(p.PlayerID), info.playerPosition,
                                                info.playerRotation);
    MazeImports::Get().rewardPanels.openQipao();
    GameData::Instance().SaveMai("level_start", std::to_string(p.levelindex));
    ++startCount_;
    TimerSystem::Instance().AddTimeTask(
        [] {
            int li = GameData::Instance().PlayerInfo().levelindex;
            if (li > 2) Guide::Instance().DesOBJ();
            else Guide::Instance().ChangeAni(li);
        },
        0.1f);
}

void BattelManger::ChangeGameStates(GameStates now, GameStates) {
    if (now != GameStates::GameOver) return;
    MazeImports::Get().playSound(kVictorySound);
    MazeImports::Get().rewardPanels.closeQiPao();
    int li = GameData::Instance().PlayerInfo().levelindex;
    GameData::Instance().SaveMai("level_win", std::to_string(li));
    // The celebration: confetti from the top edge, the banner, a wave of light over the floor.
    auto& fx = pb::fx::Effects();
    Vector2 screen = engine().input().screenSize();
    fx.Start(pb::fx::presets::Confetti(), {screen.x * 0.5f, screen.y + 20 * pb::fx::ScreenScale(), 0},
             pb::fx::ScreenScale());
    fx.ShowBanner(kWinBanner, kWinBeat + 0.2f);  // it fades as the panel pops in
    fx.Note("level_won", 0, kWinBeat + 0.4f);
    // The reward panel opens when the beat is over, for the level that was won. A level started
    // meanwhile (the refresh button, a skip) has left the win behind: nothing opens then, and
    // nothing was credited yet.
    int started = startCount_;
    ++winBeats_;
    TimerSystem::Instance().AddTimeTask(
        [self = this, started, li] {
            if (!HasInstance() || &Instance() != self) return;  // another game world by now
            BattelManger& b = *self;
            --b.winBeats_;
            if (b.startCount_ != started || b._gameState != GameStates::GameOver) return;
            b.OpenLevelReward(li);
        },
        kWinBeat);
}

void BattelManger::OpenLevelReward(int li) {
    if (li % 5 != 0) {
        MazeImports::Get().rewardPanels.showHBPanel(OpenHBPanelType::OnePanel, "现金红包", "过关");
    } else {
        MazeImports::Get().rewardPanels.showSuperHb();
        GameData::Instance().HbLevelFill(1);
    }
}

void BattelManger::NextLevel() {
    GameData::Instance().AddLevel();
    StartGame();
    EventSystem::Broadcast(Const::UpdateGamePanelUI);
    auto& p = GameData::Instance().PlayerInfo();
    if (p.levelindex == 7 && !p.isYuyueXianshi) MazeImports::Get().rewardPanels.showLimitPanel();
}

// ---- tip ----

void BattelManger::ShowTip(const std::string& t) {
    if (isShow) return;
    isShow = true;
    lastTip_ = t;
    log::Info("tip: {}", t);
    if (!tipTF || !tiBox) {
        // No tip widgets (a scene without the interface): keep the timing alone.
        WaitSeconds(kTipRise + kTipFade, [this] { isShow = false; });
        return;
    }
    tipTF->text = t;
    tiBox->gameObject()->SetActive(true);
    RectTransform* rt = RectOf(&tiBox->transform());
    if (!rt) {
        WaitSeconds(kTipRise + kTipFade, [this] { isShow = false; });
        return;
    }
    Vector2 at = rt->anchoredPosition();
    uianim::AnchorPosTo(*rt, {at.x, kTipTopY}, kTipRise, uianim::Linear, [this] {
        if (!tiBox || !tipTF) return;
        uianim::FadeTo(*tiBox, 0, kTipFade, [this] { TipBoxFaded(); });
        Text* text = tipTF;
        uianim::Float(
            text->gameObject(), 1, 0, kTipFade, uianim::Linear, [text](float a) { text->color.a = a; },
            [text] {
                uianim::Float(text->gameObject(), 0, 1, kTipFade, uianim::Linear,
                              [text](float a) { text->color.a = a; });
            });
    });
}

void BattelManger::TipBoxFaded() {
    if (RectTransform* rt = RectOf(&tiBox->transform())) {
        Vector2 at = rt->anchoredPosition();
        uianim::AnchorPosTo(*rt, {at.x, kTipStartY}, kTipDrop, uianim::Linear);
    }
    tiBox->gameObject()->SetActive(false);
    uianim::FadeTo(*tiBox, 1, kTipFade);
    isShow = false;
}

// ---- start-up ----

void BattelManger::InitValues() {
    // A level paid before the game last stopped is not played again (see LevelPaidMark.h).
    level_paid::ResumeAtStart();
    MazeImports::Get().startServerClockAndRollOver();

    auto& wx = WeChatContral::Instance();
    wx.Init();
    wx_.push_back(wx.UserUrl_sprite.Subscribe([this](const AvatarSprite& s) {
        log::Debug(">>>>{}", s.valid() ? fmt::format("picture {}x{}", s.width, s.height) : std::string());
        if (!s.valid()) return;
        wxAvatar = s;
        defaultTx = Sprite{"WeChat/avatar"};
    }));
    wx_.push_back(wx.UserName.Subscribe([this](const std::string& n) {
        log::Debug(">>>>{}", n);
        if (!n.empty()) defaulNike = n;
    }));
    wx_.push_back(wx.AndroidID.Subscribe([](const std::string& id) {
        log::Debug(">>>>{}", id);
        if (id.empty()) return;
        GameData::Instance().SetAndroidID(id);
        log::Info("Androidid{}", id);
    }));
    TimerSystem::Instance().AddTimeTask(
        [] { WeChatContral::Instance().NiMing([](const std::string&) { log::Debug("执行匿名登录"); }); }, 0.5f);

    // The decision uses the on-line time as found at start, before the roll-over resets it.
    if (onlineRunning_) return;
    auto& ol = StaticData::Instance().oLDic;
    auto last = ol.find(static_cast<int>(ol.size()));
    if (last == ol.end()) {
        log::Warn("on-line rewards table has no last row; the on-line counter stays off");
        return;
    }
    if (GameData::Instance().PlayerInfo().onLineTime >= static_cast<float>(last->second.duration)) return;
    log::Debug("3333");
    onlineRunning_ = true;
    GameData::Instance().StartLogTime();
    InvokeRepeating("StartLogTime", 1.f, 1.f, [] { GameData::Instance().StartLogTime(); });
}
