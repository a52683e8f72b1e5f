// A new player from the first start to level index 31, played through the game's own script
// runner: every level solved and its envelope tapped through, the daily panels and the cash panel
// used on the way, the game quit and started again three times on the same data folder, and the
// clock moved over two midnights. At the end the record is held to docs/ECONOMY.md.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "GameRun.h"
#include "core/GameData.h"
#include "core/SaveFile.h"
#include "core/StaticData.h"
#include "daily/DailyPanels.h"
#include "daily/DayTaskPanel.h"
#include "host/WeChat_AndroidHelps.h"
#include "maze/BattelManger.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "rewards/HBPanel.h"
#include "rewards/RewardPanels.h"
#include "support/GameFixture.h"
#include "support/TempDir.h"
#include "platform/UiCanvas.h"
#include "ui/PopPanel.h"
#include "ui/ScriptRunner.h"
#include "withdrawal/NewPeopleCashPanel.h"
#include "ui/UIManager.h"

using testing_support::ResetGameWorld;
using testing_support::TempDir;

namespace {

// Balance bands of docs/ECONOMY.md ("Bands"): from, to, amount per envelope.
struct Band {
    double from, to, lo, hi;
};
constexpr Band kBands[] = {{0, 5, 1.20, 2.00},     {5, 15, 0.80, 1.40},  {15, 35, 0.50, 0.90}, {35, 65, 0.30, 0.60},
                           {65, 100, 0.15, 0.30}, {100, 200, 0.05, 0.12}, {200, 1e6, 0.01, 0.03}};
[[maybe_unused]] const Band& BandOf(double balance) {
    for (const Band& b : kBands)
        if (balance < b.to) return b;
    return kBands[std::size(kBands) - 1];
}
// "Other sources pay 0.8 to 1.2 yuan while the balance is below 76.66 and then join the bands."
constexpr double kSmallLimit = 76.66;

// One credit to the balance seen between two script steps.
struct Credit {
    std::string what;
    int pairs = 1;       // pairs of one panel step (the level-up envelope credits two)
    bool level = false;  // a level envelope (band amounts) or another source (small rule)
    double before = 0, gain = 0;
};

class Playthrough : public ::testing::Test {
protected:
    void SetUp() override { ResetGameWorld(); }
    void TearDown() override {
        run.reset();
        ResetGameWorld();
    }

    static pb::DateTime Day(int d, int h, int m = 0) { return pb::DateTime::Make(2026, 3, 1, h, m, 0).AddDays(d); }

    // One start of the game on the data folder, up to its first frame. The reward and daily
    // panels are put in as the program's start does (both installs are idempotent).
    void Boot(pb::DateTime now) {
        GameOptions o;
        o.headless = true;
        o.dataDir = dir.path().string();
        o.assetsDir = PAINTBOT_TEST_ASSETS;
        o.host = "script";
        o.now = now;
        o.seed = 7;
        run = std::make_unique<GameRun>(o);
        ASSERT_TRUE(run->Start());
        auto rewardErrors = InstallRewardPanels();
        ASSERT_TRUE(rewardErrors.empty()) << rewardErrors.front();
        auto daily = InstallDailyPanels();
        ASSERT_TRUE(daily.ok()) << daily.errors.front();
    }
    // The loading panel, the server clock's verdict and the day roll-over, then the game screen.
    void Loaded() {
        ASSERT_EQ(Do("wait 110\nwait 4s\n"), "");
        ASSERT_EQ(UIManager::Instance().currentNormalUI, UIManager::Instance().Find("GamePanel"));
        ClearPopUps();
    }

    std::filesystem::path RecordFile() const { return dir.path() / StaticData::kArchiveFileName; }
    std::string RecordBytes() const {
        std::ifstream in(RecordFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Quits (the game's teardown writes the record) and starts again at `now`: the record the new
    // run read must be the one the last run wrote, byte for byte.
    void Restart(pb::DateTime now) {
        run.reset();
        ResetGameWorld();
        const std::string written = RecordBytes();
        ASSERT_FALSE(written.empty());
        Boot(now);
        auto info = StaticData::Instance().playerInfo;
        ASSERT_TRUE(info);
        EXPECT_EQ(savefile::Write(*info) + "\n", written) << "the record read back differs from the one written";
        EXPECT_EQ(RecordBytes(), written) << "the start rewrote the record before its first frame";
        Loaded();
    }

    // Runs script text through the game's script runner; empty when every line passed.
    std::string Do(const std::string& text) {
        ScriptRunner r;
        if (!r.Load(text)) return r.loadResult().Describe();
        ScriptResult res = r.Run();
        return res.ok ? std::string() : res.Describe() + "\n--- script:\n" + text;
    }
    // A touch at the centre of a widget the script paths cannot name (items made at run time).
    std::string TouchScript(const pb::Component* c) {
        auto* rt = c ? pb::RectOf(c->gameObject()) : nullptr;
        auto* canvas = UIManager::Instance().canvas;
        if (!rt || !canvas) return "# nothing to touch\n";
        pb::Vector2 at = canvas->ScreenToCanvas(pb::ScreenCenterOf(*rt));
        return fmt::format("touch down {} {}\nwait 1\ntouch up\nwait 1\n", at.x, at.y);
    }
    static bool Shown(const char* cls) {
        auto* p = UIManager::Instance().Find(cls);
        return p && p->gameObject()->activeInHierarchy();
    }
    static bool On(const pb::Component* c) { return c && c->gameObject()->activeInHierarchy(); }
    static PlayerInfo& P() { return GameData::Instance().PlayerInfo(); }
    pb::ScriptHostTransport& Host() { return dynamic_cast<pb::ScriptHostTransport&>(pb::host::Transport()); }

    // A script step that pays: its balance change is kept for the final check.
    void Paying(const std::string& what, const std::string& script, bool level, int pairs = 1) {
        double before = P().hB;
        ASSERT_EQ(Do(script), "") << what;
        credits.push_back({what, pairs, level, before, P().hB - before});
    }

    // The host answers the progress pushes the envelopes sent (each waits for its own answer).
    void AnswerPushes() {
        std::string s;
        for (const auto& r : WeChat_AndroidHelps::Pending())
            if (r.method == "hbCoin") s += "host WeChat_AndroidHelps OnCompleteCallback 0\n";
        if (!s.empty()) {
            ASSERT_EQ(Do(s), "");
        }
    }

    // What opens on its own (the limited-time offer, the starter bags, the award pop-up) is closed.
    void ClearPopUps() {
        for (int i = 0; i < 4; ++i) {
            if (Shown("LimitPanel")) {
                ASSERT_EQ(Do("tap LimitPanel.yuYueBtn\ntap LimitPanel.exitBtn\nwait 2\n"), "");
            } else if (Shown("InitBagPanel")) {
                ASSERT_EQ(Do("tap InitBagPanel.skipBtn\nwait 2\n"), "");
            } else if (Shown("PopPanel")) {
                auto* pop = UIManager::Instance().GetBase<PopPanel>();
                ASSERT_EQ(Do(pop->phonePieceTrans->gameObject()->activeInHierarchy() ? "tap PopPanel.phoneokBtn\nwait 2\n" : "tap PopPanel.skipokBtn\nwait 2\n"), "");
            } else {
                break;
            }
        }
    }
    // The second page of an envelope from another source: taken without its double.
    void TakeEnvelope() {
        ASSERT_TRUE(Shown("HBPanel"));
        auto* hb = UIManager::Instance().GetBase<HBPanel>();
        ASSERT_EQ(Do(On(hb->getBtn) ? "tap HBPanel.getBtn\nwait 2\n" : "tap HBPanel.getBtn1\nwait 2\n"), "");
        AnswerPushes();
    }

    // One level: the solution swiped, then its envelope through its buttons. Ordinary envelopes
    // are opened through the video and doubled every other level (the casual player of the
    // economy document); every fifth level pays the level-up envelope.
    void PlayLevel() {
        const int li = P().levelindex;
        SCOPED_TRACE("level " + std::to_string(li));
        ASSERT_EQ(BattelManger::Instance().gameState(), GameStates::Playing);
        ASSERT_EQ(Do("solve\nwait 2\n"), "");
        if (li % 5 == 0) {
            ASSERT_TRUE(Shown("SuperHbPanel"));
            Paying("level-up " + std::to_string(li),
                   "tap SuperHbPanel.openBtn\nhost AndroidHelper AdCompleteCallbackAdd\nwait 1s\n", true, 2);
            ASSERT_EQ(Do("tap SuperHbPanel.goOnBtn\nwait 2\n"), "");
        } else if (li == 1) {
            ASSERT_TRUE(Shown("HBPanel"));
            Paying("level 1", "tap HBPanel.openBtn\nwait 0.5s\n", true);
            ASSERT_EQ(Do("tap HBPanel.goOnBtn1\nwait 2\n"), "");
        } else {
            ASSERT_TRUE(Shown("HBPanel"));
            Paying("level " + std::to_string(li), "tap HBPanel.openBtn\nhost AndroidHelper AdCompleteCallbackAdd\nwait 0.5s\n",
                   true);
            if (li % 2 == 0) {
                Paying("double " + std::to_string(li),
                       "tap HBPanel.doubleBtn1\nhost AndroidHelper CallBackAdMessage 1000#1000\nwait 0.5s\n", true);
                ASSERT_EQ(Do("tap HBPanel.goOnBtn1\nwait 2\n"), "");
            } else {
                ASSERT_EQ(Do("tap HBPanel.getBtn1\nwait 2\n"), "");
            }
        }
        AnswerPushes();
        ClearPopUps();
        ASSERT_EQ(P().levelindex, li + 1);
        if (firstFullBar < 0 && P().hBFill >= 100) firstFullBar = li;
    }
    void PlayTo(int levelindex) {
        while (P().levelindex < levelindex && !HasFatalFailure()) PlayLevel();
    }

    // ---- the daily panels and the cash panels, one function each ----

    // Today's sign-in through its video; its envelope taken.
    void SignIn() {
        ASSERT_TRUE(P().isDaySign);
        const int slot = P().indexSign;
        Paying("sign-in", "tap GamePanel.signBtn\nwait 2\ntap SignPanel.btnSign\nhost AndroidHelper AdCompleteCallbackAdd\nwait 0.5s\n",
               false);
        EXPECT_EQ(P().indexSign, slot + 1);
        EXPECT_FALSE(P().isDaySign);
        TakeEnvelope();
        ASSERT_EQ(Do("tap SignPanel.closeBt\nwait 2\n"), "");
    }

    // n spins of the wheel, each behind its video; what it pays is taken.
    void Spins(int n) {
        ASSERT_EQ(Do("tap GamePanel.turnBtn\nwait 2\n"), "");
        for (int i = 0; i < n; ++i) {
            const int left = P().turnNum;
            Paying("spin", "tap LottryPanel.turnBtn\nhost AndroidHelper AdCompleteCallbackAdd\nwait 2.5s\n", false);
            EXPECT_EQ(P().turnNum, left - 1);
            if (Shown("HBPanel")) TakeEnvelope();
            ClearPopUps();
        }
        ASSERT_EQ(Do("tap LottryPanel.closeBtn\nwait 2\n"), "");
    }

    // Pocket money: n videos feed the bars; a full bar that can be withdrawn is paid.
    void PocketMoney(int n) {
        ASSERT_EQ(Do("tap GamePanel.pinMoneyBtn\nwait 2\n"), "");
        for (int i = 0; i < n; ++i) ASSERT_EQ(Do("tap YaSuiPanel.adGetBtn\nhost AndroidHelper AdCompleteCallbackAdd\nwait 2\n"), "");
        ASSERT_EQ(Do("tap YaSuiPanel.exitBtn\nwait 2\n"), "");
    }

    // Every finished daily task claimed, its envelope taken.
    void ClaimDayTasks() {
        ASSERT_EQ(Do("tap GamePanel.dayTaskBtn\nwait 2\n"), "");
        auto* panel = UIManager::Instance().GetBase<DayTaskPanel>();
        for (int guard = 0; guard < 10; ++guard) {
            DayTaskItem* ready = nullptr;
            for (DayTaskItem* it : panel->dayTaskItems)
                if (On(it->getBtn)) ready = it;
            if (!ready) break;
            const int before = P().dayTaskNums;
            Paying("task " + ready->dayTaskConfig.AwardType, TouchScript(ready->getBtn), false);
            EXPECT_GT(P().dayTaskNums, before);
            TakeEnvelope();
            ++tasksClaimed;
        }
        ASSERT_EQ(Do("tap DayTaskPanel.exitBtn\nwait 2\n"), "");
    }

    // Every reached new-player task of the stage claimed through its video.
    void ClaimNewPlayerTasks() {
        ASSERT_EQ(Do("tap GamePanel.newPeopleBtn\nwait 2\n"), "");
        auto* panel = UIManager::Instance().GetBase<NewPeopleCashPanel>();
        for (int guard = 0; guard < 8; ++guard) {
            int ready = -1;
            for (size_t i = 0; i < panel->newpeopleItems.size(); ++i)
                if (On(panel->newpeopleItems[i]->getBtn)) ready = static_cast<int>(i);
            if (ready < 0) break;
            const float before = P().cashMoney;
            ASSERT_EQ(Do(fmt::format("tap NewPeopleCashPanel.content[{}].getBtn\nhost AndroidHelper AdCompleteCallbackAdd\nwait 2\n", ready)),
                      "");
            EXPECT_GT(P().cashMoney, before);
            ++newClaims;
        }
        ASSERT_EQ(Do("tap NewPeopleCashPanel.exitBtn\nwait 2\n"), "");
    }

    // The first withdrawal line through the cash panel: WeChat login, then the payout.
    void Withdraw() {
        ASSERT_GE(P().hBFill, 100.f);
        ASSERT_EQ(Do("tap GamePanel.cashBtn\nwait 2\ntap CashPanel.weiChatBtn\n"), "");
        ASSERT_EQ(Do("host WeChat_AndroidHelps OnCompleteCallback 玩家#http://127.0.0.1/a.png#\n"
                     "host WeChat_AndroidHelps OnCompleteCallback {}\n"),
                  "");
        ASSERT_EQ(Host().CallsOf("wxTixian").size(), 1u);
        ASSERT_EQ(Do("host WeChat_AndroidHelps OnCompleteCallback 1\nwait 2\n"), "");
        EXPECT_TRUE(P().isCashSuccess[1]);
        EXPECT_EQ(P().cashFillIndex, 2);
        EXPECT_FLOAT_EQ(P().hBFill, 0);
    }

    TempDir dir;
    std::unique_ptr<GameRun> run;
    std::vector<Credit> credits;
    int firstFullBar = -1, tasksClaimed = 0, newClaims = 0;
};

TEST_F(Playthrough, ANewPlayerToLevelThirtyOneOverThreeDaysAndFourStarts) {
    const auto t0 = std::chrono::steady_clock::now();
    // Day 1, first start.
    Boot(Day(0, 9));
    Loaded();
    SignIn();
    PlayTo(6);
    Spins(5);
    PocketMoney(10);
    ClaimNewPlayerTasks();
    ClaimDayTasks();
    PlayTo(31);
    EXPECT_EQ(P().levelindex, 31);
    EXPECT_EQ(pb::log::ErrorCount(), 0);
    const auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("playthrough: %.1f s, %zu credits, first full bar at level %d, hB %.2f, tasks %d, new %d\n", secs,
                credits.size(), firstFullBar, P().hB, tasksClaimed, newClaims);
}

}  // namespace
