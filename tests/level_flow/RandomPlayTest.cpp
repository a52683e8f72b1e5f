// Random play of the whole game: touches at random places, taps on whatever button is on screen,
// drags, swipes, back presses, waits, solved levels and host answers, from fixed seeds. After
// every step the pop-up list must be exactly the pop-ups on screen, each once, and the level
// must run exactly when no pop-up covers it. A step that quits the game starts it again on the
// same data folder, as a player who comes back would.
#include <algorithm>
#include <memory>
#include <random>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "GameRun.h"
#include "core/GameData.h"
#include "maze/BattelManger.h"
#include "platform/Engine.h"
#include "platform/Host.h"
#include "platform/UiCanvas.h"
#include "platform/UiWidgets.h"
#include "rewards/HBPanel.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"
#include "ui/ScriptRunner.h"
#include "ui/UIManager.h"

using testing_support::ResetGameWorld;
using testing_support::TempDir;

namespace {

class RandomPlay {
public:
    RandomPlay(uint64_t seed, const TempDir& dir)
        : rng_(static_cast<std::mt19937::result_type>(seed)), dir_(dir), seed_(seed) {}
    ~RandomPlay() {
        run_.reset();
        ResetGameWorld();
    }

    // Starts (or starts again) and waits for the game screen.
    void Start() {
        if (run_) {
            run_.reset();
            ResetGameWorld();
        }
        GameOptions o = testing_support::HeadlessOptions(dir_.path());
        o.host = "script";
        o.seed = seed_;
        run_ = std::make_unique<GameRun>(o);
        ASSERT_TRUE(run_->Start());
        run_->engine().RunFrames(110);
        ++starts_;
    }
    // The first start plays on from this level, as a player who has come that far.
    void StartAt(int levelindex) {
        Start();
        if (levelindex <= 1) return;
        auto& p = GameData::Instance().PlayerInfo();
        p.levelindex = p.Level = levelindex;
        p.isNewPeople = false;
        GameData::Instance().Save();
        BattelManger::Instance().StartGame();
        run_->engine().RunFrames(1);
    }

    // One random step, written down as the script lines it ran.
    void Step() {
        std::vector<std::string> lines;
        int pick = Int(0, 99);
        if (pick < 12) {  // a tap anywhere
            float x = Float(0, 720), y = Float(0, 1280);
            lines = {Touch("down", x, y), "wait 1", "touch up", "wait 1"};
        } else if (pick < 47) {  // a tap on a button the player can reach
            if (auto at = SomeButton()) lines = {Touch("down", at->x, at->y), "wait 1", "touch up", "wait 1"};
            else lines = {"wait 1"};
        } else if (pick < 55) {  // a drag
            float x = Float(0, 720), y = Float(0, 1280);
            lines = {Touch("down", x, y), "wait 1", Touch("move", Float(0, 720), Float(0, 1280)), "wait 1",
                     "touch up",          "wait 1"};
        } else if (pick < 62) {
            static const char* dirs[] = {"left", "right", "up", "down"};
            lines = {std::string("swipe ") + dirs[Int(0, 3)]};
        } else if (pick < 70) {
            lines = {"key back", "wait 1"};
        } else if (pick < 78) {
            lines = {"wait " + std::to_string(Int(1, 150))};
        } else if (pick < 88) {
            lines = {"solve", "wait 2"};
        } else {
            static const char* answers[] = {"AdCompleteCallbackAdd", "AdCompleteCallbackAdd", "AdCompleteGameAwake",
                                            "CallBackAdMessage 1000#1000", "CallBackAdMessage 1#1"};
            lines = {std::string("host AndroidHelper ") + answers[Int(0, 4)], "wait 1"};
        }
        std::string text;
        for (auto& l : lines) text += l + "\n";
        log_ += text;
        ScriptRunner r;
        ASSERT_TRUE(r.Load(text)) << r.loadResult().Describe();
        ScriptResult res = r.Run();
        // A solve can find nothing to solve while a reward is open; every other line must run.
        if (!res.ok && res.error.rfind("solve", 0) != 0) FAIL() << res.Describe() << "\n" << text;
        if (run_->engine().quitRequested()) {
            log_ += "# quit; started again\n";
            Start();
        }
    }

    // Empty when the pop-up list and the game state agree with the screen.
    std::string Check() const {
        auto& m = UIManager::Instance();
        std::ostringstream why;
        std::set<std::string> listed, shown;
        for (UIBase* p : m.popUpList) {
            std::string key = m.KeyOfPanel(p);
            if (!listed.insert(key).second) why << key << " is listed twice; ";
        }
        for (auto& [key, p] : m.allUIs())
            if (p->type == UIType::PopUp && p->gameObject()->activeSelf()) shown.insert(key);
        if (listed != shown) {
            why << "listed:";
            for (auto& k : listed) why << " " << k;
            why << " shown:";
            for (auto& k : shown) why << " " << k;
            why << "; ";
        }
        GameStates s = BattelManger::Instance().gameState();
        if (shown.empty() && s == GameStates::Paused) why << "no pop-up on screen but the game is Paused; ";
        if (!shown.empty() && s == GameStates::Playing) why << "a pop-up is on screen and the level plays behind it; ";
        // A won level waits for its reward panel, which alone moves on.
        auto* hb = m.GetBase<HBPanel>();
        // (or it waits in the red-envelope panel behind another envelope, and comes back).
        bool levelReward = shown.count("SuperHbPanel") > 0;
        if (hb && shown.count("HBPanel")) {
            levelReward |= hb->closeType == HBPanel::kLevel;
            for (auto& w : hb->waiting()) levelReward |= w.source == HBPanel::kLevel;
        }
        // (In the short celebration after the win the panel is about to open.)
        if (s == GameStates::GameOver && !levelReward && !BattelManger::Instance().inWinBeat())
            why << "the level is won but no level reward is open; ";
        if (why.tellp() > 0) {
            why << "(state " << GameStatesName(s) << ", level " << GameData::Instance().PlayerInfo().levelindex
                << ", on screen:";
            for (auto& k : shown) why << " " << k;
            if (hb && shown.count("HBPanel")) why << "; HBPanel source " << hb->closeType;
            why << ")";
        }
        return why.str();
    }

    const std::string& log() const { return log_; }
    int starts() const { return starts_; }

private:
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    float Float(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng_); }
    static std::string Touch(const char* what, float x, float y) {
        return std::string("touch ") + what + " " + std::to_string(static_cast<int>(x)) + " " +
               std::to_string(static_cast<int>(y));
    }
    // The canvas centre of a random button that a touch there would reach.
    std::optional<pb::Vector2> SomeButton() {
        std::vector<pb::Button*> all;
        for (pb::Button* b : run_->engine().FindObjectsOfType<pb::Button>(false))
            if (auto* rt = b->gameObject()->GetComponent<pb::RectTransform>();
                rt && b->gameObject()->activeInHierarchy() && b->IsInteractable() &&
                pb::UiInputModule::SelectableAt(pb::ScreenCenterOf(*rt)) == b)
                all.push_back(b);
        // The exit panel's quit ends the run: taken now and then (the game starts again), not
        // as often as any other button, or few runs would get past their first levels.
        pb::GameObject* quit = ResolveUiPath("ExitPanel.sureBtn", nullptr);
        if (Int(0, 9) != 0) std::erase_if(all, [quit](pb::Button* b) { return b->gameObject() == quit; });
        // The test controls jump hundreds of levels; a player has none of them.
        std::erase_if(all, [](pb::Button* b) {
            const std::string& n = b->gameObject()->name;
            return n == "TestBtn" || n == "testBtn";
        });
        if (all.empty()) return std::nullopt;
        // A fixed order, so the seed alone decides the pick.
        std::sort(all.begin(), all.end(),
                  [](pb::Button* a, pb::Button* b) { return a->gameObject()->id() < b->gameObject()->id(); });
        pb::Button* b = all[static_cast<size_t>(Int(0, static_cast<int>(all.size()) - 1))];
        pb::Vector2 screen = pb::ScreenCenterOf(*b->gameObject()->GetComponent<pb::RectTransform>());
        pb::Canvas* c = UIManager::Instance().canvas;
        return c ? c->ScreenToCanvas(screen) : screen;
    }

    std::mt19937 rng_;
    const TempDir& dir_;
    uint64_t seed_;
    std::unique_ptr<GameRun> run_;
    std::string log_;
    int starts_ = 0;
};

}  // namespace

TEST(RandomPlay, ThePopUpListAlwaysMatchesThePanelsOnScreen) {
    // Seeds and the levels they start from: the first levels, a level-up level, the level that
    // opens the limited-time activity.
    struct Run {
        uint64_t seed;
        int level;
    };
    for (Run r : {Run{1, 1}, Run{2, 4}, Run{3, 6}, Run{4, 6}, Run{5, 9}}) {
        const uint64_t seed = r.seed;
        SCOPED_TRACE("seed " + std::to_string(seed) + " from level " + std::to_string(r.level));
        ResetGameWorld();
        TempDir dir;
        RandomPlay play(seed, dir);
        ASSERT_NO_FATAL_FAILURE(play.StartAt(r.level));
        ASSERT_EQ(play.Check(), "");
        for (int step = 0; step < 250; ++step) {
            ASSERT_NO_FATAL_FAILURE(play.Step()) << play.log();
            std::string why = play.Check();
            ASSERT_EQ(why, "") << "after step " << step << ", the steps so far:\n" << play.log();
        }
    }
}
