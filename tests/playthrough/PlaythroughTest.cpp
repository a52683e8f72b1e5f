// A new player from the first start to level index 31, played through the game's own script
// runner: every level solved and its envelope tapped through, the daily panels and the cash panel
// used on the way, the game quit and started again three times on the same data folder, and the
// clock moved over two midnights. At the end the record is held to docs/ECONOMY.md.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "GameRun.h"
#include "core/GameData.h"
#include "core/SaveFile.h"
#include "core/StaticData.h"
#include "daily/DayTaskPanel.h"
#include "host/WeChat_AndroidHelps.h"
#include "maze/BattelManger.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/UiCanvas.h"
#include "rewards/HBPanel.h"
#include "support/GameFixture.h"
#include "support/GameOptionsFor.h"
#include "support/TempDir.h"
#include "time/TimeServices.h"
#include "ui/PopPanel.h"
#include "ui/ScriptRunner.h"
#include "ui/UIManager.h"
#include "withdrawal/NewPeopleCashPanel.h"
#include "withdrawal/YaSuiPanel.h"

using testing_support::ResetGameWorld;
using testing_support::TempDir;

namespace {

// Balance bands of docs/ECONOMY.md ("Bands"): from, to, amount per envelope.
struct Band {
    double from, to, lo, hi;
};
constexpr Band kBands[] = {{0, 5, 1.20, 2.00},    {5, 15, 0.80, 1.40},    {15, 35, 0.50, 0.90},  {35, 65, 0.30, 0.60},
                           {65, 100, 0.15, 0.30}, {100, 200, 0.05, 0.12}, {200, 1e6, 0.01, 0.03}};
const Band& BandOf(double balance) {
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
    int line = 1;  // withdrawal line the progress went to
    double fillBefore = 0, fillGain = 0;
};

class Playthrough : public ::testing::Test {
protected:
    void SetUp() override { ResetGameWorld(); }
    void TearDown() override {
        run.reset();
        ResetGameWorld();
    }

    static pb::DateTime Day(int d, int h, int m = 0) { return pb::DateTime::Make(2026, 3, 1, h, m, 0).AddDays(d); }

    // One start of the game on the data folder, up to its first frame.
    void Boot(pb::DateTime now) {
        GameOptions o = testing_support::HeadlessOptions(dir.path(), now);
        o.host = "script";
        o.seed = 7;
        run = std::make_unique<GameRun>(o);
        ASSERT_TRUE(run->Start());
        for (const char* cls :
             {"HBPanel", "SuperHbPanel", "SignPanel", "DayTaskPanel", "LottryPanel", "CashPanel", "YaSuiPanel"})
            ASSERT_NE(UIManager::Instance().Find(cls), nullptr) << cls << " is not in the game";
    }
    // The loading panel, the server clock's verdict and the day roll-over, then the game screen.
    void Loaded() {
        ASSERT_EQ(Do("wait 110\nwait 4s\n"), "");
        ASSERT_EQ(UIManager::Instance().currentNormalUI, UIManager::Instance().Find("GamePanel"));
        ASSERT_NO_FATAL_FAILURE(ClearPopUps());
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
        ExpectNoErrors();
        ASSERT_EQ(Do("quit\n"), "");
        videosBefore += Host().CallsOf("showRwAd").size();
        interstitialsBefore += Host().CallsOf("showIntAd").size();
        run.reset();
        ResetGameWorld();
        const std::string written = RecordBytes();
        ASSERT_FALSE(written.empty());
        ASSERT_NO_FATAL_FAILURE(Boot(now));
        auto info = StaticData::Instance().playerInfo;
        ASSERT_TRUE(info);
        EXPECT_EQ(savefile::Write(*info) + "\n", written) << "the record read back differs from the one written";
        EXPECT_EQ(RecordBytes(), written) << "the start rewrote the record before its first frame";
        ASSERT_NO_FATAL_FAILURE(Loaded());
    }

    // Runs script text through the game's script runner; empty when every line passed.
    // The run logged no error but the refused taps that Do went on from.
    static void ExpectNoErrors() {
        std::string errors;
        for (const auto& l : pb::log::Captured())
            if (l.level == pb::log::Level::Error && l.text.find("covered by qiPaoBtn") == std::string::npos)
                errors += l.text + "\n";
        EXPECT_EQ(errors, "");
    }

    // A floating bubble drifting over a button takes its tap; the player waits for it to pass
    // and taps again (at most 10 s), going on from the line that was refused.
    std::string Do(const std::string& text) {
        std::string rest = text;
        for (int tries = 0;; ++tries) {
            ScriptRunner r;
            if (!r.Load(rest)) return r.loadResult().Describe();
            ScriptResult res = r.Run();
            if (res.ok) return {};
            if (res.error.find("covered by qiPaoBtn") == std::string::npos || tries == 20)
                return res.Describe() + "\n--- script:\n" + rest;
            ScriptRunner pause;
            pause.Load("wait 0.5s\n");
            pause.Run();
            size_t at = 0;
            for (int line = 1; line < res.line; ++line) at = rest.find('\n', at) + 1;
            rest = rest.substr(at);
        }
    }
    // A touch at the centre of a widget the script paths cannot name (items made at run time).
    std::string TouchScript(const pb::Component* c) {
        auto* rt = c ? pb::RectOf(c->gameObject()) : nullptr;
        auto* canvas = UIManager::Instance().canvas;
        if (!rt || !canvas) return "touch-missing-widget\n";  // fails the step that uses it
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
        const double before = P().hB, fill = P().hBFill;
        const int line = P().cashFillIndex;
        ASSERT_EQ(Do(script), "") << what;
        credits.push_back({what, pairs, level, before, P().hB - before, line, fill, P().hBFill - fill});
    }

    // The picture the game's own loopback server serves, as the profile's avatar.
    static std::string AvatarUrl() {
        std::string url = TimeServerTimestampUrl();
        auto host = url.find("//");
        auto path = url.find('/', host == std::string::npos ? 0 : host + 2);
        return url.substr(0, path) + "/avatar.png";
    }

    // The host answers every WeChat call waiting, one at a time as each goes out, as a host that
    // says yes would: progress pushes, the login (profile, then the withdrawal history) and payouts.
    void SettleWeChat() {
        for (int guard = 0; guard < 64 && !WeChat_AndroidHelps::Pending().empty(); ++guard) {
            if (!WeChat_AndroidHelps::InFlight()) {
                ASSERT_EQ(Do("wait 0.6s\n"), "");  // the line's quiet time after the last answer
                continue;
            }
            const std::string method = WeChat_AndroidHelps::InFlight()->method;
            std::string text = "0";
            if (method == "wxLogin") text = "玩家#" + AvatarUrl() + "#";
            else if (method == "wxTixianHistory") text = "{}";
            else if (method == "wxTixian") text = "1";
            ASSERT_EQ(Do("host WeChat_AndroidHelps OnCompleteCallback " + text + "\n"), "") << method;
        }
        ASSERT_TRUE(WeChat_AndroidHelps::Pending().empty());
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
                const bool fragments = pop->phonePieceTrans->gameObject()->activeInHierarchy();
                ASSERT_EQ(Do(fragments ? "tap PopPanel.phoneokBtn\nwait 2\n" : "tap PopPanel.skipokBtn\nwait 2\n"), "");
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
        ASSERT_NO_FATAL_FAILURE(SettleWeChat());
    }

    // One level: the solution swiped, then its envelope through its buttons. Ordinary envelopes
    // are opened through the video and doubled every other level (the casual player of the
    // economy document); every fifth level pays the level-up envelope.
    void PlayLevel() {
        const int li = P().levelindex;
        SCOPED_TRACE("level " + std::to_string(li));
        ASSERT_EQ(BattelManger::Instance().gameState(), GameStates::Playing);
        ++rooms;
        if (li % 5 == 0) {
            // Credited at once as the panel opens; its video only opens the second page.
            ASSERT_NO_FATAL_FAILURE(Paying("level-up " + std::to_string(li), "solve\nwait 1s\n", true, 2));
            ASSERT_TRUE(Shown("SuperHbPanel"));
            ASSERT_EQ(Do("tap SuperHbPanel.openBtn\nhost AndroidHelper AdCompleteCallbackAdd\nwait 1s\n"), "");
            ASSERT_EQ(Do("tap SuperHbPanel.goOnBtn\nwait 2\n"), "");
            ++panels;
            ASSERT_NO_FATAL_FAILURE(ClearPopUps());
            ASSERT_EQ(P().levelindex, li + 1);
            return;
        }
        ASSERT_EQ(Do("solve\nwait 1s\n"), "");
        ++panels;
        if (li == 1) {
            ASSERT_TRUE(Shown("HBPanel"));
            ASSERT_NO_FATAL_FAILURE(Paying("level 1", "tap HBPanel.openBtn\nwait 0.5s\n", true));
            ASSERT_EQ(Do("tap HBPanel.goOnBtn1\nwait 2\n"), "");
        } else {
            ASSERT_TRUE(Shown("HBPanel"));
            ASSERT_NO_FATAL_FAILURE(Paying("level " + std::to_string(li),
                                           "tap HBPanel.openBtn\nhost AndroidHelper AdCompleteCallbackAdd\nwait 0.5s\n",
                                           true));
            if (li % 2 == 0) {
                ASSERT_NO_FATAL_FAILURE(Paying(
                    "double " + std::to_string(li),
                    "tap HBPanel.doubleBtn1\nhost AndroidHelper CallBackAdMessage 1000#1000\nwait 0.5s\n", true));
                ASSERT_EQ(Do("tap HBPanel.goOnBtn1\nwait 2\n"), "");
            } else {
                ASSERT_EQ(Do("tap HBPanel.getBtn1\nwait 2\n"), "");
            }
        }
        ASSERT_NO_FATAL_FAILURE(SettleWeChat());
        ASSERT_NO_FATAL_FAILURE(ClearPopUps());
        ASSERT_EQ(P().levelindex, li + 1);
    }
    void PlayTo(int levelindex) {
        while (P().levelindex < levelindex && !HasFatalFailure()) PlayLevel();
    }

    // ---- the daily panels and the cash panels, one function each ----

    // Today's sign-in through its video; its envelope taken.
    void SignIn() {
        ASSERT_TRUE(P().isDaySign);
        const int slot = P().indexSign;
        ASSERT_NO_FATAL_FAILURE(Paying("sign-in",
                                       "tap GamePanel.signBtn\nwait 2\ntap SignPanel.btnSign\nhost AndroidHelper "
                                       "AdCompleteCallbackAdd\nwait 0.5s\n",
                                       false));
        EXPECT_EQ(P().indexSign, slot + 1);
        EXPECT_FALSE(P().isDaySign);
        ASSERT_NO_FATAL_FAILURE(TakeEnvelope());
        ASSERT_EQ(Do("tap SignPanel.closeBt\nwait 2\n"), "");
    }

    // The player stays in the game until today's on-line time passes `minutes`.
    void StayOnLine(int minutes) {
        const float missing = minutes * 60.f + 1.f - P().onLineTime;
        if (missing > 0) {
            ASSERT_EQ(Do(fmt::format("wait {:.0f}s\n", std::ceil(missing))), "");
        }
        ASSERT_GE(P().onLineTime, minutes * 60.f);
    }

    // The next on-line reward of today, through its video on the sign-in panel.
    void OnLineReward() {
        const int taken = P().getOL;
        ASSERT_NO_FATAL_FAILURE(Paying(
            "on-line",
            "tap GamePanel.signBtn\nwait 2\ntap SignPanel.zaiBt\nhost AndroidHelper AdCompleteCallbackAdd\nwait 0.5s\n",
            false));
        EXPECT_EQ(P().getOL, taken + 1);
        ASSERT_NO_FATAL_FAILURE(TakeEnvelope());
        ASSERT_EQ(Do("tap SignPanel.closeBt\nwait 2\n"), "");
    }

    // n spins of the wheel, each behind its video; what it pays is taken.
    void Spins(int n) {
        ASSERT_EQ(Do("tap GamePanel.turnBtn\nwait 2\n"), "");
        for (int i = 0; i < n; ++i) {
            const int left = P().turnNum;
            ASSERT_NO_FATAL_FAILURE(Paying(
                "spin", "tap LottryPanel.turnBtn\nhost AndroidHelper AdCompleteCallbackAdd\nwait 2.5s\n", false));
            EXPECT_EQ(P().turnNum, left - 1);
            if (Shown("HBPanel")) {
                ASSERT_NO_FATAL_FAILURE(TakeEnvelope());
            } else {
                credits.back().pairs = 0;  // tickets or fragments
            }
            ASSERT_NO_FATAL_FAILURE(ClearPopUps());
        }
        ASSERT_EQ(Do("tap LottryPanel.closeBtn\nwait 2\n"), "");
    }

    // Pocket money: videos feed the bars until the first slot is full, and it is withdrawn.
    void PocketMoney() {
        ASSERT_EQ(Do("tap GamePanel.pinMoneyBtn\nwait 2\n"), "");
        auto& slot1 = P().pinMoneyItems[0];
        while (slot1.fill < 100 && pocketVideos < 20) {
            ASSERT_EQ(Do("tap YaSuiPanel.adGetBtn\nhost AndroidHelper AdCompleteCallbackAdd\nwait 2\n"), "");
            ++pocketVideos;
        }
        ASSERT_GE(slot1.fill, 100.f);
        const size_t payouts = Host().CallsOf("wxTixian").size();
        ASSERT_EQ(Do("tap YaSuiPanel.slotItems[0].cashBtn\n"), "");
        ASSERT_NO_FATAL_FAILURE(SettleWeChat());
        ASSERT_EQ(Host().CallsOf("wxTixian").size(), payouts + 1) << "the pocket money asked for no payout";
        ASSERT_EQ(Do("wait 2\n"), "");
        EXPECT_TRUE(slot1.isGet);
        ASSERT_NO_FATAL_FAILURE(ClearCashRecord());
        ASSERT_EQ(Do("tap YaSuiPanel.exitBtn\nwait 2\n"), "");
    }
    // The record panel a payout shows.
    void ClearCashRecord() {
        if (Shown("CashRecordPanel")) {
            ASSERT_EQ(Do("tap CashRecordPanel.okBtn\nwait 2\n"), "");
        }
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
            // A task's envelope pays when it is taken, on its second page.
            ASSERT_NO_FATAL_FAILURE(Paying("task " + ready->dayTaskConfig.AwardType,
                                           TouchScript(ready->getBtn) + "tap HBPanel.getBtn\nwait 2\n", false));
            EXPECT_GT(P().dayTaskNums, before);
            ASSERT_FALSE(Shown("HBPanel"));
            ASSERT_NO_FATAL_FAILURE(SettleWeChat());
            ++tasksClaimed;
        }
        // The activity milestones reached: each pays its amount to the day's cash once.
        for (int k = 0; k < DayTaskPanel::kMilestones; ++k) {
            pb::Button* m = panel->Milestone(k);
            if (!On(m)) continue;
            const size_t i = static_cast<size_t>(k);
            EXPECT_GE(P().dayTaskNums, panel->taskNums[i]);
            const float before = P().dayCashMoney;
            ASSERT_EQ(Do(TouchScript(m) + "wait 2\n"), "");
            EXPECT_TRUE(P().isGetCashNum[i]);
            EXPECT_NEAR(P().dayCashMoney, before + panel->moneyNums[i], 1e-3);
            EXPECT_FALSE(On(m));
            ++milestones;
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
            const int stage = P().days;
            ASSERT_EQ(
                Do(fmt::format(
                    "tap NewPeopleCashPanel.content[{}].getBtn\nhost AndroidHelper AdCompleteCallbackAdd\nwait 2\n",
                    ready)),
                "");
            newClaims.push_back({stage, P().cashMoney - before});
        }
        ASSERT_EQ(Do("tap NewPeopleCashPanel.exitBtn\nwait 2\n"), "");
    }

    // Levels until the bar of the current line is full.
    void PlayUntilPayable() {
        while (P().hBFill < 100.f && P().levelindex < 40 && !HasFatalFailure()) PlayLevel();
    }

    // The first withdrawal line through the cash panel: WeChat login, then the payout.
    void Withdraw() {
        ASSERT_GE(P().hBFill, 100.f);
        const float balance = P().hB;
        ASSERT_EQ(Do("tap GamePanel.cashBtn\nwait 2\ntap CashPanel.weiChatBtn\n"), "");
        ASSERT_NO_FATAL_FAILURE(SettleWeChat());
        ASSERT_EQ(Host().CallsOf("wxLogin").size(), 1u);
        ASSERT_EQ(Host().CallsOf("wxTixian").size(), 1u);
        ASSERT_EQ(Do("wait 2\n"), "");
        EXPECT_TRUE(P().isCashSuccess[1]);
        EXPECT_EQ(P().cashFillIndex, 2);
        EXPECT_FLOAT_EQ(P().hBFill, 0);
        EXPECT_FLOAT_EQ(P().hB, balance) << "a line pays from its progress, not from the balance";
        ASSERT_NO_FATAL_FAILURE(ClearCashRecord());
        if (Shown("CashPanel")) {
            ASSERT_EQ(Do("tap CashPanel.exitBtn\nwait 2\n"), "");
        }
        paidAtLevel = P().levelindex;
        paidAtMinutes = ModelMinutes();
    }

    // The economy document's time model: 40 s a room, 30 s a rewarded video, 10 s an
    // interstitial, 5 s an envelope panel.
    double ModelMinutes() {
        return (rooms * 40.0 + (videosBefore + Host().CallsOf("showRwAd").size()) * 30.0 +
                (interstitialsBefore + Host().CallsOf("showIntAd").size()) * 10.0 + panels * 5.0) /
               60.0;
    }

    TempDir dir;
    std::unique_ptr<GameRun> run;
    std::vector<Credit> credits;
    int tasksClaimed = 0, milestones = 0, pocketVideos = 0, rooms = 0, panels = 0, paidAtLevel = 0;
    size_t videosBefore = 0, interstitialsBefore = 0;  // host calls of the runs before this one
    double paidAtMinutes = 0;
    std::vector<std::pair<int, float>> newClaims;  // stage, amount
};

// The day's counters the roll-over resets, as the record holds them.
struct DayCounters {
    std::string key;
    int passLevelNum, turnNum, pinVedioNum, vedioNum;
    bool isDaySign;
    float dayRandomMoney;
};
DayCounters Counters(const PlayerInfo& p) {
    return {p.ResurgenceTime, p.passLevelNum, p.turnNum, p.pinVedioNum, p.vedioNum, p.isDaySign, p.dayRandomMoney};
}

// Progress gain per pair of line 1 by the bar before it (docs/ECONOMY.md, "Withdrawal lines");
// line k divides it by f(k) = 1 + 0.4 (k-1) + 0.02 (k-1)^2.
std::pair<double, double> StepGain(double bar, int line) {
    const double k = line - 1, f = 1 + 0.4 * k + 0.02 * k * k;
    if (bar > 95) return {1 / f, 1.5 / f};
    if (bar > 85) return {2 / f, 3 / f};
    if (bar > 60) return {4 / f, 6 / f};
    return {8 / f, 12 / f};
}

TEST_F(Playthrough, ANewPlayerToLevelThirtyOneOverThreeDaysAndFourStarts) {
    const auto t0 = std::chrono::steady_clock::now();

    // ---- day 1, the first start ----
    ASSERT_NO_FATAL_FAILURE(Boot(Day(0, 9)));
    ASSERT_NO_FATAL_FAILURE(Loaded());
    const DayCounters day1 = Counters(P());
    EXPECT_EQ(day1.key, GameData::DayKey(Day(0, 9)));
    EXPECT_EQ(day1.turnNum, 10);
    EXPECT_EQ(day1.pinVedioNum, 20);
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(PlayTo(6));
    ASSERT_NO_FATAL_FAILURE(Spins(5));
    ASSERT_NO_FATAL_FAILURE(PlayTo(10));
    ASSERT_NO_FATAL_FAILURE(PlayUntilPayable());
    ASSERT_NO_FATAL_FAILURE(Withdraw());
    ASSERT_NO_FATAL_FAILURE(ClaimNewPlayerTasks());
    ASSERT_NO_FATAL_FAILURE(PocketMoney());
    ASSERT_NO_FATAL_FAILURE(ClaimDayTasks());
    ASSERT_NO_FATAL_FAILURE(PlayTo(13));
    ASSERT_NO_FATAL_FAILURE(StayOnLine(3));
    ASSERT_NO_FATAL_FAILURE(OnLineReward());
    ASSERT_NO_FATAL_FAILURE(ClaimNewPlayerTasks());

    // ---- a restart the same day: the record carries over, no roll-over ----
    const DayCounters beforeQuit1 = Counters(P());
    ASSERT_NO_FATAL_FAILURE(Restart(Day(0, 9, 50)));
    {
        const DayCounters c = Counters(P());
        EXPECT_EQ(c.key, beforeQuit1.key);
        EXPECT_EQ(c.passLevelNum, beforeQuit1.passLevelNum);
        EXPECT_EQ(c.turnNum, beforeQuit1.turnNum);
        EXPECT_EQ(c.pinVedioNum, beforeQuit1.pinVedioNum);
        EXPECT_FLOAT_EQ(c.dayRandomMoney, beforeQuit1.dayRandomMoney);
        EXPECT_FALSE(c.isDaySign);
    }
    ASSERT_NO_FATAL_FAILURE(PlayTo(21));
    ASSERT_NO_FATAL_FAILURE(ClaimDayTasks());  // twenty levels today
    ASSERT_NO_FATAL_FAILURE(ClaimNewPlayerTasks());

    // ---- the next day: one roll-over ----
    ASSERT_NO_FATAL_FAILURE(Restart(Day(1, 9)));
    {
        const DayCounters c = Counters(P());
        EXPECT_EQ(c.key, GameData::DayKey(Day(1, 9)));
        EXPECT_EQ(c.passLevelNum, 0);
        EXPECT_EQ(c.turnNum, 10);
        EXPECT_EQ(c.pinVedioNum, 20);
        EXPECT_EQ(c.vedioNum, 0);
        EXPECT_TRUE(c.isDaySign);
    }
    ASSERT_NO_FATAL_FAILURE(SignIn());
    ASSERT_NO_FATAL_FAILURE(PlayTo(26));
    EXPECT_EQ(P().passLevelNum, 5) << "the day's count restarted once and then counted on";
    ASSERT_NO_FATAL_FAILURE(Spins(5));
    ASSERT_NO_FATAL_FAILURE(ClaimDayTasks());
    ASSERT_NO_FATAL_FAILURE(ClaimNewPlayerTasks());

    // ---- the day after: one roll-over again ----
    const int signedBefore = P().indexSign;
    ASSERT_NO_FATAL_FAILURE(Restart(Day(2, 9)));
    EXPECT_EQ(P().ResurgenceTime, GameData::DayKey(Day(2, 9)));
    EXPECT_EQ(P().passLevelNum, 0);
    EXPECT_EQ(P().turnNum, 10);
    ASSERT_NO_FATAL_FAILURE(SignIn());
    EXPECT_EQ(P().indexSign, signedBefore + 1);
    ASSERT_NO_FATAL_FAILURE(PlayTo(31));
    ASSERT_NO_FATAL_FAILURE(ClaimDayTasks());
    ASSERT_NO_FATAL_FAILURE(ClaimNewPlayerTasks());
    ASSERT_EQ(P().levelindex, 31);
    ExpectNoErrors();
    EXPECT_GE(milestones, 1);

    // ---- the record against docs/ECONOMY.md ----
    // Every amount lies in the band of the balance it was added to ("Bands"); other sources pay
    // 0.8 to 1.2 below 76.66. A two-pair credit may cross into the next band.
    double sum = 0;
    int levelPairs = 0, otherPairs = 0;
    for (const Credit& c : credits) {
        SCOPED_TRACE(c.what);
        sum += c.gain;
        if (c.pairs == 0) {
            EXPECT_EQ(c.gain, 0);
            continue;
        }
        (c.level ? levelPairs : otherPairs) += c.pairs;
        double lo, hi;
        if (c.level) {
            lo = c.pairs * std::min(BandOf(c.before).lo, BandOf(c.before + c.gain).lo);
            hi = c.pairs * BandOf(c.before).hi;
        } else {
            ASSERT_LT(c.before, kSmallLimit);
            lo = 0.8 * c.pairs;
            hi = 1.2 * c.pairs;
        }
        EXPECT_GE(c.gain, lo - 1e-4) << "at a balance of " << c.before;
        EXPECT_LE(c.gain, hi + 1e-4) << "at a balance of " << c.before;
        // Progress: the step of the bar before the envelope (both gains of a level-up envelope
        // are drawn at once), capped at a full bar.
        const auto [gLo, gHi] = StepGain(c.fillBefore, c.line);
        const double barLo = std::min(100.0, c.fillBefore + c.pairs * gLo),
                     barHi = std::min(100.0, c.fillBefore + c.pairs * gHi);
        EXPECT_GE(c.fillBefore + c.fillGain, barLo - 1e-3) << "line " << c.line << " from " << c.fillBefore;
        EXPECT_LE(c.fillBefore + c.fillGain, barHi + 1e-3) << "line " << c.line << " from " << c.fillBefore;
    }
    EXPECT_NEAR(P().hB, sum, 1e-3) << "the balance moved only by the envelopes";
    // "The balance races to 35 yuan in the first minutes": about 41 pairs reach 35 (3 + 9 + 29),
    // and the fourth band (35 to 65) holds the next 67.
    EXPECT_GE(levelPairs + otherPairs, 41);
    EXPECT_GE(P().hB, 35.f);
    EXPECT_LT(P().hB, 65.f);
    // Line 2 pays after 28 levels for the casual player alone; the sign-in, wheel, on-line and
    // task envelopes only add progress, so its bar is full by level 31.
    EXPECT_EQ(P().cashFillIndex, 2);
    EXPECT_GE(P().hBFill, 100.f);
    // The first payout: "casual day with sign-in, on-line and tasks", 10 (9, 11) levels, and
    // promise 1, within the first quarter of an hour of the time model.
    EXPECT_GE(paidAtLevel - 1, 9);
    EXPECT_LE(paidAtLevel - 1, 11);
    EXPECT_LE(paidAtMinutes, 15.0);
    // Pocket money: "the first day pays 0.3 yuan (slot 1, video 10)"; the gain ranges put the
    // tenth video at the median, so 8 to 13 videos.
    EXPECT_GE(pocketVideos, 8);
    EXPECT_LE(pocketVideos, 13);
    // New-player claims: 0.50 yuan each in stage 1, and stages 1 and 2 hold 3.40 (0.35 each in 2).
    ASSERT_FALSE(newClaims.empty());
    for (auto [stage, amount] : newClaims) {
        SCOPED_TRACE(stage);
        if (stage == 1) {
            EXPECT_NEAR(amount, 0.50, 1e-4);
        } else if (stage == 2) {
            EXPECT_NEAR(amount, 0.35, 1e-4);
        }
    }

    const auto secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (HasFailure())
        for (auto& c : credits)
            std::printf("%-16s pairs %d level %d  hB %7.2f +%5.2f  line %d fill %6.2f +%5.2f\n", c.what.c_str(),
                        c.pairs, c.level, c.before, c.gain, c.line, c.fillBefore, c.fillGain);
    std::printf(
        "playthrough: %.1f s; %d level pairs, %d others; first payout at level %d after %.1f model minutes; "
        "hB %.2f; pocket videos %d; tasks %d, milestones %d, activity %d; new-player claims %zu\n",
        secs, levelPairs, otherPairs, paidAtLevel, paidAtMinutes, P().hB, pocketVideos, tasksClaimed, milestones,
        P().dayTaskNums, newClaims.size());
}

// The program itself, started four times on one data folder as a player would: each start
// dumps the record it read before its first frame, which must be the file the last run left.
TEST(PlaythroughProgram, FourRunsOfTheProgramCarryTheRecordOverAndRollTheDayOnceADay) {
    TempDir dir;
    const std::filesystem::path exe = std::filesystem::path(PAINTBOT_BINARY_DIR) / "app/paintbot/paintbot";
    ASSERT_TRUE(std::filesystem::exists(exe)) << exe;
    auto slurp = [](const std::filesystem::path& f) {
        std::ifstream in(f, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    };
    const std::string level1 = "solve\nwait 1s\ntap HBPanel.openBtn\nwait 0.5s\ntap HBPanel.goOnBtn1\nwait 2\n";
    const std::string level =
        "solve\nwait 1s\ntap HBPanel.openBtn\nhost AndroidHelper AdCompleteCallbackAdd\nwait 0.5s\n"
        "tap HBPanel.getBtn1\nwait 2\n";
    const std::string bags = "tap InitBagPanel.skipBtn\nwait 2\n";  // offered at every later start
    const std::vector<std::pair<std::string, std::string>> runs = {
        {"2026-03-01 09:00:00", level1},        // first start
        {"2026-03-01 09:30:00", bags + level},  // same day
        {"2026-03-02 09:00:00", bags + level},  // the next day
        {"2026-03-03 09:00:00", bags + level},  // the day after
    };
    const std::vector<std::string> keys = {"2026_3_1", "2026_3_1", "2026_3_2", "2026_3_3"};
    const std::vector<int> passedToday = {1, 2, 1, 1};
    std::string written;
    for (size_t r = 0; r < runs.size(); ++r) {
        SCOPED_TRACE("run " + std::to_string(r + 1));
        const auto script = dir.path() / ("run" + std::to_string(r) + ".txt");
        const auto start = dir.path() / ("start" + std::to_string(r) + ".json");
        const auto end = dir.path() / ("end" + std::to_string(r) + ".json");
        std::ofstream(script) << "dump " << start.string() << "\nwait 110\nwait 4s\n" << runs[r].second << "quit\n";
        const std::string cmd = fmt::format(
            "'{}' --headless --host script --seed 7 --script '{}' --data-dir '{}' --assets '{}' "
            "--now '{}' --dump-state '{}' > '{}' 2>&1",
            exe.string(), script.string(), (dir.path() / "data").string(), PAINTBOT_TEST_ASSETS, runs[r].first,
            end.string(), (dir.path() / "out.txt").string());
        ASSERT_EQ(std::system(cmd.c_str()), 0) << slurp(dir.path() / "out.txt");
        auto first = nlohmann::json::parse(slurp(start), nullptr, false);
        auto last = nlohmann::json::parse(slurp(end), nullptr, false);
        ASSERT_TRUE(first.is_object() && last.is_object());
        if (r > 0) {
            // The record as this run read it, written out again, is the previous run's file.
            auto read = savefile::Parse(first["record"].dump());
            ASSERT_EQ(read.status, savefile::ParseStatus::Ok);
            EXPECT_EQ(savefile::Write(read.record) + "\n", written);
        }
        EXPECT_EQ(last["record"]["levelindex"], static_cast<int>(r) + 2);
        EXPECT_EQ(last["record"]["ResurgenceTime"], keys[r]);
        EXPECT_EQ(last["record"]["passLevelNum"], passedToday[r])
            << "the day's count: kept the same day, restarted once a day";
        EXPECT_EQ(last["logErrors"], 0);
        written = slurp(dir.path() / "data" / StaticData::kArchiveFileName);
        ASSERT_FALSE(written.empty());
    }
}

}  // namespace
