// A reward flow killed at each of its moments and started again on what the kill left on disk.
// The kill is a copy of the data folder taken at that moment (the files as a killed process
// leaves them: no shutdown save, nothing in memory); the game then boots on the copy. What the
// player holds afterwards must be exactly what the flow had credited before the kill (a level
// pays once; a paid spin keeps its prize), and a level not yet paid is played again and pays
// one pass.
#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "GameRun.h"
#include "core/GameData.h"
#include "maze/BattelManger.h"
#include "platform/Engine.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"
#include "ui/ScriptRunner.h"
#include "ui/UIManager.h"

using testing_support::ResetGameWorld;
using testing_support::TempDir;

namespace {

// Where in a step the game dies.
enum class Kill {
    After,    // after the step, its last frame written
    InFrame,  // inside the step's first frame, after its work and before that frame's writes
    AtWin,    // inside the frame of the win, after the win's work, before its writes
};

struct Step {
    const char* what;
    const char* script;
};

struct Holdings {
    float hB = 0, hBFill = 0;
    int turnNum = 0, skipPaper = 0, phonePieces = 0, levelindex = 0;
    bool operator==(const Holdings&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Holdings& h) {
    return o << "hB " << h.hB << " hBFill " << h.hBFill << " turns " << h.turnNum << " tickets " << h.skipPaper
             << " fragments " << h.phonePieces << " level " << h.levelindex;
}
Holdings Now() {
    const auto& p = GameData::Instance().PlayerInfo();
    return {p.hB, p.hBFill, p.turnNum, p.skipPaper, p.phonePieces, p.levelindex};
}

class RestartMoments : public ::testing::Test {
protected:
    void SetUp() override { ResetGameWorld(); }
    void TearDown() override {
        run.reset();
        ResetGameWorld();
    }

    void Boot(const std::filesystem::path& dir) {
        GameOptions o = testing_support::HeadlessOptions(dir);
        o.host = "script";
        o.seed = 11;
        run = std::make_unique<GameRun>(o);
        ASSERT_TRUE(run->Start());
        ASSERT_EQ(Do("wait 110\nwait 4s\n"), "");
        for (int i = 0; i < 3; ++i) {
            if (Shown("LimitPanel")) {
                ASSERT_EQ(Do("tap LimitPanel.yuYueBtn\ntap LimitPanel.exitBtn\nwait 2\n"), "");
            }
            if (Shown("InitBagPanel")) {
                ASSERT_EQ(Do("tap InitBagPanel.skipBtn\nwait 2\n"), "");
            }
        }
    }
    void Stop() {
        run.reset();
        ResetGameWorld();
    }
    static bool Shown(const char* cls) {
        auto* p = UIManager::Instance().Find(cls);
        return p && p->gameObject()->activeInHierarchy();
    }
    // Line by line; a floating bubble over a button is waited out as a player would.
    static std::string Do(const std::string& text) {
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at + 1);
            at = end == std::string::npos ? text.size() : end + 1;
            for (int tries = 0;; ++tries) {
                ScriptRunner r;
                if (!r.Load(line)) return r.loadResult().Describe();
                ScriptResult res = r.Run();
                if (res.ok) break;
                if (res.error.find("covered by qiPaoBtn") == std::string::npos || tries == 20) return res.Describe();
                ScriptRunner pause;
                pause.Load("wait 0.5s\n");
                pause.Run();
            }
        }
        return {};
    }

    // A data folder whose player stands at `levelindex`, past the new player's first envelope.
    void Prepare(int levelindex) {
        ASSERT_NO_FATAL_FAILURE(Boot(base.path()));
        auto& p = GameData::Instance().PlayerInfo();
        p.Level = p.levelindex = levelindex;
        p.isNewPeople = false;
        GameData::Instance().Save();
        Stop();  // the teardown writes the record
    }

    // The data folder as the kill leaves it.
    void Snapshot(const std::filesystem::path& from, const std::filesystem::path& to) {
        std::filesystem::copy(
            from, to, std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
        atKill = Now();
        killed = true;
    }

    // Runs the flow on a copy of the prepared folder up to the kill, then boots on what the kill
    // left. `before` is what the player held when the killed step began.
    void RunUntilKill(const std::vector<Step>& steps, size_t k, Kill how, TempDir& dead) {
        TempDir live;
        std::filesystem::copy(base.path(), live.path(), std::filesystem::copy_options::recursive);
        ASSERT_NO_FATAL_FAILURE(Boot(live.path()));
        start = Now();
        killed = false;
        int listener = 0;
        for (size_t i = 0; i <= k; ++i) {
            if (i == k) {
                before = Now();
                if (how == Kill::InFrame) {
                    run->engine().AddTimer(
                        0, 0,
                        [&] {
                            if (!killed) Snapshot(live.path(), dead.path());
                        },
                        true);
                } else if (how == Kill::AtWin) {
                    listener = BattelManger::AddGameStateChanged([&](GameStates now, GameStates) {
                        if (now == GameStates::GameOver && !killed) Snapshot(live.path(), dead.path());
                    });
                }
            }
            ASSERT_EQ(Do(steps[i].script), "") << steps[i].what;
        }
        if (listener) BattelManger::RemoveGameStateChanged(listener);
        if (!killed) Snapshot(live.path(), dead.path());
        Stop();
        ASSERT_NO_FATAL_FAILURE(Boot(dead.path()));
    }

    // The whole table of one flow: every step, killed after it and (where asked) inside it.
    struct Moment {
        size_t step;
        Kill how;
    };
    void LevelFlow(int levelindex, const std::vector<Step>& steps, const std::vector<Moment>& moments) {
        ASSERT_NO_FATAL_FAILURE(Prepare(levelindex));
        for (const Moment& m : moments) {
            SCOPED_TRACE(testing::Message() << "killed " << (m.how == Kill::After ? "after" : "inside") << " step "
                                            << m.step << " (" << steps[m.step].what << ")");
            TempDir dead;
            ASSERT_NO_FATAL_FAILURE(RunUntilKill(steps, m.step, m.how, dead));
            const Holdings after = Now();
            const bool paid = atKill.hB > start.hB;
            // What was credited before the kill stays credited, once; nothing new is drawn.
            EXPECT_EQ(after.hB, atKill.hB) << "at the kill: " << atKill << "; after: " << after;
            EXPECT_EQ(after.hBFill, atKill.hBFill);
            // Paid: the next level, with no envelope open. Not paid: the won level again.
            EXPECT_EQ(after.levelindex, paid ? levelindex + 1 : levelindex);
            EXPECT_EQ(BattelManger::Instance().gameState(), GameStates::Playing);
            EXPECT_FALSE(Shown("HBPanel") || Shown("SuperHbPanel"));
            if (!paid) {
                // The replay is one whole pass, and it pays.
                for (const Step& s : steps) ASSERT_EQ(Do(s.script), "") << s.what;
                EXPECT_EQ(Now().levelindex, levelindex + 1);
                EXPECT_GT(Now().hB, start.hB);
            }
            Stop();
        }
    }

    TempDir base;
    std::unique_ptr<GameRun> run;
    Holdings start, before, atKill;
    bool killed = false;
};

}  // namespace

TEST_F(RestartMoments, AnOrdinaryLevelEnvelopeAndItsDoublePayOnce) {
    const std::vector<Step> steps = {
        {"won: the celebration", "solve\nwait 2\n"},
        {"the envelope shown", "wait 1s\n"},
        {"open: video requested", "tap HBPanel.openBtn\n"},
        {"video answered: credited", "host AndroidHelper AdCompleteCallbackAdd\n"},
        {"counting up", "wait 0.3s\n"},
        {"double: decision requested", "tap HBPanel.doubleBtn1\n"},
        {"double answered: credited", "host AndroidHelper CallBackAdMessage 1000#1000\n"},
        {"counting up again", "wait 0.5s\n"},
        {"closed: next level", "tap HBPanel.goOnBtn1\n"},
        {"next level playing", "wait 2\n"},
    };
    LevelFlow(2, steps,
              {{0, Kill::After},
               {1, Kill::After},
               {2, Kill::After},
               {3, Kill::InFrame},
               {3, Kill::After},
               {4, Kill::After},
               {5, Kill::After},
               {6, Kill::InFrame},
               {6, Kill::After},
               {7, Kill::After},
               {8, Kill::InFrame},
               {8, Kill::After},
               {9, Kill::After}});
}

TEST_F(RestartMoments, TheLevelUpEnvelopePaysOnce) {
    const std::vector<Step> steps = {
        {"won: the celebration", "solve\nwait 2\n"},
        {"credited as the panel shows", "wait 1s\n"},
        {"open: video requested", "tap SuperHbPanel.openBtn\n"},
        {"video answered: page two", "host AndroidHelper AdCompleteCallbackAdd\n"},
        {"counting up", "wait 1s\n"},
        {"continued: next level", "tap SuperHbPanel.goOnBtn\n"},
        {"next level playing", "wait 2\n"},
    };
    LevelFlow(5, steps,
              {{0, Kill::AtWin},
               {0, Kill::After},
               {1, Kill::After},
               {2, Kill::After},
               {3, Kill::InFrame},
               {3, Kill::After},
               {4, Kill::After},
               {5, Kill::InFrame},
               {5, Kill::After},
               {6, Kill::After}});
}

// Ten restarts in a row at the level-up envelope's second page: it pays once, not ten times.
TEST_F(RestartMoments, RestartsAtTheLevelUpEnvelopeDoNotAddUp) {
    ASSERT_NO_FATAL_FAILURE(Prepare(5));
    ASSERT_NO_FATAL_FAILURE(Boot(base.path()));
    ASSERT_EQ(Do("solve\nwait 1s\n"), "");
    ASSERT_TRUE(Shown("SuperHbPanel"));
    const Holdings paid = Now();
    for (int i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        Stop();  // a quit: the teardown writes the record
        ASSERT_NO_FATAL_FAILURE(Boot(base.path()));
        EXPECT_EQ(Now().hB, paid.hB);
        EXPECT_EQ(Now().hBFill, paid.hBFill);
        EXPECT_EQ(Now().levelindex, 6);
        EXPECT_FALSE(Shown("SuperHbPanel"));
    }
}

TEST_F(RestartMoments, APaidSpinKeepsItsPrize) {
    const std::vector<Step> steps = {
        {"wheel open", "tap GamePanel.turnBtn\nwait 2\n"},
        {"spin: video requested", "tap LottryPanel.turnBtn\n"},
        {"video answered: spin spent, prize decided", "host AndroidHelper AdCompleteCallbackAdd\n"},
        {"wheel turning", "wait 1s\n"},
        {"wheel stopped: prize shown", "wait 1.5s\n"},
    };
    ASSERT_NO_FATAL_FAILURE(Prepare(3));
    for (Moment m : std::vector<Moment>{{0, Kill::After},
                                        {1, Kill::After},
                                        {2, Kill::InFrame},
                                        {2, Kill::After},
                                        {3, Kill::After},
                                        {4, Kill::After}}) {
        SCOPED_TRACE(testing::Message() << "killed " << (m.how == Kill::After ? "after" : "inside") << " step "
                                        << m.step << " (" << steps[m.step].what << ")");
        TempDir dead;
        ASSERT_NO_FATAL_FAILURE(RunUntilKill(steps, m.step, m.how, dead));
        const Holdings after = Now();
        if (m.how == Kill::InFrame) {
            // The answer's frame never reached the disk: no spin spent, no prize.
            EXPECT_EQ(after, before);
        } else {
            // Everything of the spin reached the record together: the spent spin and its prize.
            EXPECT_EQ(after, atKill);
            if (m.step >= 2) {
                EXPECT_EQ(after.turnNum, start.turnNum - 1);
                const bool prize =
                    after.hB > start.hB || after.skipPaper > start.skipPaper || after.phonePieces > start.phonePieces;
                EXPECT_TRUE(prize) << after;
            }
        }
        Stop();
    }
}
